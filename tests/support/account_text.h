#pragma once
// The account of dvisitor --check as the end-to-end tests read it: its
// lines, the bulletin it shows, and a report as it would show it.

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"
#include "base/visible.h"
#include "support/program.h"

namespace dvisitor::testing_support {

/// For the child: the locale is left to the system's default, whose code
/// set is not code page 866, so that the account from the POSIX build
/// comes in UTF-8.
inline void defaultLocale() {
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_CTYPE");
  ::unsetenv("LANG");
}

/// The lines of a run's standard output or error (an account, say), without
/// their ends and the CR the Windows build adds.
inline std::vector<std::string> outputLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

/// The bulletin as the account shows it: after its heading, up to the
/// blank line before the end.
inline std::string shownBulletin(const std::vector<std::string>& lines) {
  std::string shown;
  bool in = false;
  for (const std::string& l : lines) {
    if (in && l.empty()) break;
    if (in) shown += l + "\n";
    in = in || l.rfind("Bulletin ", 0) == 0;
  }
  return shown;
}

/// A report as the account shows it: as the program writes text
/// (asWritten), control bytes escaped.
inline std::string asShown(const std::string& report) {
  std::string shown;
  std::string_view rest = report;
  for (std::size_t end; (end = rest.find("\r\n")) != std::string_view::npos; rest.remove_prefix(end + 2))
    shown += asWritten(utf8FromCp866(visible(rest.substr(0, end)))) + "\n";
  return shown;
}

}  // namespace dvisitor::testing_support
