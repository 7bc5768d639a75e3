#include "control/control.h"

#include "base/failure.h"

namespace dvisitor {

namespace {

/// The failure of a file that ends after lines, inside a group.
Failure shortGroup(long lines, bool lfEnds, bool blankTail) {
  std::string why = std::string(kControlFileName) + ": " + std::to_string(lines) +
                    (lines == 1 ? " line" : " lines") + ", but it must hold groups of " + countWord(kGroupLines);
  if (lines == 1 && lfEnds)
    why += "; its lines end in LF alone; " + std::string(kControlFileName) +
           " needs CR LF line ends";
  const long group = static_cast<long>(kGroupLines);
  const long whole = lines / group * group;
  if (whole > 0 && blankTail) {
    const std::string first = std::to_string(whole + 1);
    why += lines == whole + 1
               ? "; line " + first + " is blank: delete it"
               : "; lines " + first + " to " + std::to_string(lines) + " are blank: delete them";
  }
  return Failure(FailureKind::PastEnd, why);
}

}  // namespace

ControlSettings readControlFile(LineReader& file, std::size_t* lineCount) {
  ControlSettings settings;
  long lines = 0;
  // A file saved with LF line ends is one line by the CR rule, and an
  // editor ends it with an LF.
  bool lfEnds = false;
  // Whether the lines of the group being read are all blank so far: a
  // blank line after the tenth is the usual cause of a short group.
  bool blankGroup = true;
  while (!file.atEnd()) {
    blankGroup = true;
    for (const ControlLine& field : kControlLines) {
      if (file.atEnd()) throw shortGroup(lines, lfEnds, blankGroup);
      Text line = file.readLine();
      if (lines == 0) {
        // An editor's byte order mark is no part of a DOS path or name.
        line.erase(0, byteOrderMarkSize(byteOrderMark(line)));
        lfEnds = !line.empty() && line.back() == '\n';
      }
      blankGroup = blankGroup && line.find_first_not_of(' ') == Text::npos;
      ++lines;
      if (field.setting) settings.*field.setting = std::move(line);
    }
  }
  if (lineCount) *lineCount = static_cast<std::size_t>(lines);
  return settings;
}

std::string_view byteOrderMark(std::string_view text) {
  if (text.starts_with("\xef\xbb\xbf")) return "EF BB BF";
  if (text.starts_with("\xff\xfe")) return "FF FE";
  if (text.starts_with("\xfe\xff")) return "FE FF";
  return {};
}

std::size_t byteOrderMarkSize(std::string_view mark) {
  return mark.empty() ? 0 : (mark.size() + 1) / 3;
}

std::string byteOrderMarkHint(std::string_view mark) {
  return std::string(kControlFileName) + " begins with a byte order mark (" + std::string(mark) +
         "), which is left out of line 1; an editor that writes one may have saved the file "
         "as UTF-8: save it as code page 866 text without one";
}

Text reportPath(const ControlSettings& settings) {
  const std::size_t size = settings.reportDir.size() + kReportFileName.size();
  if (size > kTextLimit)
    throw Failure(FailureKind::IllegalCall,
                  std::string(kControlFileName) + " line 1 (report directory) is " +
                      std::to_string(settings.reportDir.size()) +
                      " characters long: the report's path would be " + std::to_string(size) +
                      " characters, longer than " + std::to_string(kTextLimit));
  return join({settings.reportDir, kReportFileName});
}

}  // namespace dvisitor
