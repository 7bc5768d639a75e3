#pragma once
// Control files dvisitor.ctl for the tests.

#include <string>
#include <vector>

namespace dvisitor::testing_support {

/// lines, each followed by end (CR LF, as the BBS's editors write them).
inline std::string controlFile(const std::vector<std::string>& lines,
                               const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

/// The ten lines a sysop writes, with three-character colour strings that
/// name their line (~F~ frame, ~H~ heading, ... ~9~ for the unused line).
inline std::vector<std::string> controlLines(const std::string& reportDir = "",
                                             const std::string& excluded = "Sysop") {
  return {reportDir, excluded, "~F~", "~H~", "~N~", "~U~", "~D~", "~T~", "~9~", "~S~"};
}
inline std::string control(const std::string& reportDir = "", const std::string& excluded = "Sysop") {
  return controlFile(controlLines(reportDir, excluded));
}

}  // namespace dvisitor::testing_support
