#include "control/control_check.h"

#include <algorithm>
#include <string>

#include "base/files.h"
#include "text/line_reader.h"
#include "text/utf8_look.h"
#include "base/visible.h"

namespace dvisitor {

namespace {

std::size_t trailingBlanks(std::string_view s) {
  const std::size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? s.size() : s.size() - last - 1;
}

std::string blanks(std::size_t n) { return std::to_string(n) + (n == 1 ? " blank" : " blanks"); }

}  // namespace

ControlLook lookAtControl(std::string_view bytes) {
  ControlLook look;
  look.mark = byteOrderMark(bytes);
  StringSource source(bytes);
  LineReader reader(source, std::min(bytes.size() + 1, LineReader::kBlockSize));  // no more room than they take
  while (!reader.atEnd()) look.lines.push_back(reader.readLine());
  const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++look.lfAlone;
  Utf8Look utf8;
  utf8.add(look.mark == "EF BB BF" ? text.substr(3) : text);
  look.utf8 = utf8.looksLikeUtf8();
  return look;
}

Text reportDirWarning(const Text& dir, bool backslashPaths) {
  if (dir.empty()) return {};
  std::vector<std::string> what;
  if (!backslashPaths && dir.find('\\') != Text::npos)
    what.push_back("holds a \\, which separates no directories on this system");
  const char last = dir.back();
  if (const std::size_t n = trailingBlanks(dir); n > 0)
    what.push_back("ends in " + blanks(n) + (n == 1 ? ", which is" : ", which are") +
                   " part of the report's path");
  else if (last != '/' && !(backslashPaths && last == '\\'))
    what.push_back(backslashPaths ? "does not end in \\ or /" : "does not end in /");
  if (what.empty()) return {};
  Text warning = "line 1 " + what[0];
  for (std::size_t i = 1; i < what.size(); ++i) warning += ", and " + what[i];
  return warning + ", so the report is written as \"" + visible(dir + "dvisitor.txt") + "\"";
}

std::vector<Text> controlWarnings(const ControlLook& look, const ControlSettings* s,
                                  bool backslashPaths) {
  std::vector<Text> warnings;
  if (!look.mark.empty()) warnings.push_back(byteOrderMarkHint(look.mark));
  if (look.lfAlone > 0 && look.lines.size() <= 1) {
    warnings.push_back("its lines end in LF alone, so that all of it is one line; " +
                       std::string(kControlFileName) + " needs CR LF line ends");
  } else if (look.lfAlone > 0) {
    warnings.push_back(std::to_string(look.lfAlone) +
                       (look.lfAlone == 1 ? " line end is" : " line ends are") +
                       " LF alone, which ends no line; " + std::string(kControlFileName) +
                       " needs CR LF line ends");
  }
  if (look.utf8)
    warnings.push_back("its text reads as UTF-8, but " + std::string(kControlFileName) +
                       " is code page 866 text: a name in UTF-8 matches no name in the log");
  if (!s) return warnings;
  if (Text w = reportDirWarning(s->reportDir, backslashPaths); !w.empty()) warnings.push_back(w);
  if (std::size_t n = trailingBlanks(s->excludedUser); n > 0)
    warnings.push_back("line 2 ends in " + blanks(n) + ": a name in the log is left out only "
                       "when it ends in " + (n == 1 ? "one" : "them") + " too");
  std::string odd;
  std::size_t odds = 0;
  std::size_t oddSize = 0;
  for (const ControlLine& line : kControlLines) {
    if (!line.colour) continue;
    const Text* colour = &(s->*line.setting);
    if (colour->size() == 3) continue;
    ++odds;
    oddSize = colour->size();
    odd += (odd.empty() ? "" : ", ") + std::to_string(line.number) + " (" +
           std::to_string(colour->size()) + (colour->size() == 1 ? " character)" : " characters)");
  }
  const std::string why = ": the table's bars line up on the caller's screen only when every "
                          "colour string is three characters long";
  if (odds == 1)
    warnings.push_back("the colour string of line " + odd.substr(0, odd.find(' ')) + " is " +
                       std::to_string(oddSize) + (oddSize == 1 ? " character" : " characters") +
                       " long, not three" + why);
  else if (odds > 1)
    warnings.push_back("the colour strings of lines " + odd + " are not three characters long" + why);
  return warnings;
}

}  // namespace dvisitor
