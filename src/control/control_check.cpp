/*
 * Finds likely mistakes in a control file and words each as one line of text. lookAtControl
 * gathers what only the raw bytes show: the lines, the LFs that end none and the byte order mark.
 * controlWarnings joins that with the settings in force and calls the code page and directory
 * checks, which return an empty text when they have nothing to say. Without settings it stops
 * after the code page check, as the later ones need the values in force.
 */
#include "control/control_check.h"

#include <algorithm>
#include <string>

#include "base/conversions.h"
#include "base/files.h"
#include "text/line_ends.h"
#include "text/code_pages.h"
#include "text/line_reader.h"
#include "text/utf8_look.h"
#include "base/visible.h"

namespace dvisitor {

namespace {

// Counts spaces only, not tabs. "out/ " gives 5 - 3 - 1 = 1; a text of nothing but blanks counts
// whole, and an empty one gives 0.
std::size_t trailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? text.size() : text.size() - last - 1;
}

std::string blanks(std::size_t n) { return std::to_string(n) + (n == 1 ? " blank" : " blanks"); }

}  // namespace

ControlLook lookAtControl(std::string_view bytes) {
  ControlLook look;
  // The mark is a view of a literal, not of bytes, so the look may outlive the bytes it was made
  // from.
  look.mark = byteOrderMark(bytes);
  StringSource source(bytes);
  // The added 1 keeps the size above zero for an empty file. Unlike readControlFile, this loop
  // leaves the mark's bytes in the first line.
  LineReader reader(source, std::min(bytes.size() + 1, LineReader::kBlockSize));  // no more room than they take
  while (!reader.atEnd()) look.lines.push_back(reader.readLine());
  const std::string_view text = line_ends::withinFile(bytes);
  // "a\r\nb\nc\r\n" counts one: only the LF after b has no CR right before it.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == line_ends::kLf && (i == 0 || text[i - 1] != line_ends::kCr)) ++look.lfAlone;
  return look;
}

Text codePageLineWarning(std::size_t number, std::string_view value) {
  const ControlLine& line = kControlLines[(number - 1) % kGroupLines];
  if (line.number == 1 || !line.setting) return {};
  Utf8Look utf8;
  utf8.add(value);
  const std::string save = "save " + std::string(kControlFileName) + " as code page 866";
  const std::string head = "line " + std::to_string(number) + " reads as ";
  if (line.colour) {
    if (!utf8.looksLikeUtf8()) return {};
    return head + "UTF-8, but the bulletin is code page 866 text, and the BBS shows the colour "
                  "string's letters as others; " + save;
  }
  if (utf8.looksLikeUtf8Letters())
    return head + "UTF-8, but the log is code page 866 text, so this name in UTF-8 matches no "
                  "name in it and the caller is not left out; " + save;
  // Reached only when the name does not read as UTF-8 letters, so a name gets one verdict at most.
  const CodePage page = nameCodePage(value);
  if (page == CodePage::Cp866) return {};
  // Whatever is not KOI8-R is treated as Windows-1251 in the advice below, so another code page
  // from nameCodePage would need a case of its own.
  return head + std::string(codePageName(page)) + " text (\"" +
         visible(convertLetters(value, page, CodePage::Cp866)) +
         "\" there), but the log is code page 866 text, so this name matches no name in it and "
         "the caller is not left out; " + save + " " +
         convertsIt(page == CodePage::Koi8R ? Conversion::FromKoi8R : Conversion::FromWindows1251,
                    kControlFileName);
}

namespace {
/// The number in the file of a line of the group in force.
std::size_t inForce(const ControlLine& line, std::size_t lines) {
  return groupInForce(lines) + static_cast<std::size_t>(line.number) - 1;
}
}  // namespace

Text colourCodePageWarning(const ControlSettings& settings, std::size_t lines) {
  for (const ControlLine& line : kControlLines) {
    if (!line.colour) continue;
    if (Text w = codePageLineWarning(inForce(line, lines), settings.*line.setting); !w.empty())
      return w;
  }
  return {};
}

Text nameCodePageWarning(const ControlSettings& settings, std::size_t lines) {
  return codePageLineWarning(inForce(kControlLines[1], lines), settings.excludedUser);
}

Text reportDirWarning(const Text& dir, bool backslashPaths) {
  // With no directory the path is the bare report name, and the early return also keeps back()
  // below off an empty text.
  if (dir.empty()) return {};
  std::vector<std::string> what;
  if (!backslashPaths && dir.find('\\') != Text::npos)
    what.push_back("holds a \\, which separates no directories on this system");
  const char last = dir.back();
  // Blanks are tested first: after "txt/ " the last character is a blank, and the separator test
  // would add a second, misleading complaint.
  if (const std::size_t n = trailingBlanks(dir); n > 0)
    what.push_back("ends in " + blanks(n) + (n == 1 ? ", which is" : ", which are") +
                   " part of the report's path");
  else if (last != '/' && !(backslashPaths && last == '\\'))
    what.push_back(backslashPaths ? "does not end in \\ or /" : "does not end in /");
  if (what.empty()) return {};
  // Joins at most two findings, the backslash first, into one sentence.
  Text warning = "line 1 " + what[0];
  for (std::size_t i = 1; i < what.size(); ++i) warning += ", and " + what[i];
  return warning + ", so the report is written as \"" + visiblePath(dir + Text(kReportFileName), backslashPaths) + "\"";
}

std::vector<Text> controlWarnings(const ControlLook& look, const ControlSettings* settings,
                                  bool nameSeen, bool backslashPaths) {
  std::vector<Text> warnings;
  if (!look.mark.empty()) warnings.push_back(byteOrderMarkHint(look.mark));
  // By the line rules an LF ends no line, so a file saved with LF throughout comes out as a single
  // line; with more lines, the stray LFs are counted instead.
  if (look.lfAlone > 0 && look.lines.size() <= 1) {
    warnings.push_back("its lines end in LF alone, so that all of it is one line; " +
                       std::string(kControlFileName) + " needs CR LF line ends");
  } else if (look.lfAlone > 0) {
    warnings.push_back(std::to_string(look.lfAlone) +
                       (look.lfAlone == 1 ? " line end is" : " line ends are") +
                       " LF alone, which ends no line; " + std::string(kControlFileName) +
                       " needs CR LF line ends");
  }
  // The values in force, as the run warns of them; else the first of the
  // lines as read.
  if (settings) {
    // A name seen in the log needs no code page warning, whatever its bytes resemble.
    if (Text w = nameSeen ? Text() : nameCodePageWarning(*settings, look.lines.size()); !w.empty())
      warnings.push_back(w);
    if (Text w = colourCodePageWarning(*settings, look.lines.size()); !w.empty()) warnings.push_back(w);
  }
  for (std::size_t i = 0; !settings && i < look.lines.size(); ++i) {
    if (Text w = codePageLineWarning(i + 1, look.lines[i]); !w.empty()) {
      warnings.push_back(w);
      break;
    }
  }
  // Everything below reads through settings, so this return must stay ahead of it.
  if (!settings) return warnings;
  if (Text w = reportDirWarning(settings->reportDir, backslashPaths); !w.empty()) warnings.push_back(w);
  if (std::size_t n = trailingBlanks(settings->excludedUser); n > 0)
    warnings.push_back("line 2 ends in " + blanks(n) + ": a name in the log is left out only "
                       "when it ends in " + (n == 1 ? "one" : "them") + " too");
  std::string odd;
  std::size_t odds = 0;
  std::size_t oddSize = 0;
  // An empty file counts as zero whole groups and still has settings, so all its colour strings
  // are listed here with 0 characters.
  for (const ControlLine& line : kControlLines) {
    if (!line.colour) continue;
    const Text* colour = &(settings->*line.setting);
    // The size is in bytes: "|0Я" takes 3 in code page 866 but 4 in UTF-8, and then gets this
    // warning beside the code page one.
    if (colour->size() == kColourSize) continue;
    ++odds;
    // Holds the size of the last odd string, which is the right one where it is used, with odds at
    // 1.
    oddSize = colour->size();
    odd += (odd.empty() ? "" : ", ") + std::to_string(line.number) + " (" +
           std::to_string(colour->size()) + (colour->size() == 1 ? " character)" : " characters)");
  }
  const std::string size = countWord(kColourSize);
  const std::string why = ": the table's bars line up on the caller's screen only when every "
                          "colour string is " + size + " characters long";
  // With one entry odd is like "4 (4 characters)", and the part before the first blank is the line
  // number.
  if (odds == 1)
    warnings.push_back("the colour string of line " + odd.substr(0, odd.find(' ')) + " is " +
                       std::to_string(oddSize) + (oddSize == 1 ? " character" : " characters") +
                       " long, not " + size + why);
  else if (odds > 1)
    warnings.push_back("the colour strings of lines " + odd + " are not " + size +
                       " characters long" + why);
  return warnings;
}

}  // namespace dvisitor
