#pragma once
// Cases that the run on the fake platform (src/run/run_test.cpp) and the
// program (tests/e2e_options_test.cpp) both take: one table, two drivers.

#include <string>
#include <vector>

#include "control/control.h"

namespace dvisitor::testing_support {

/// Control files whose line 1 is odd or follows an editor's byte order
/// mark.

struct LineOneCase {
  const char* what;
  bool byteOrderMark;  ///< the file begins with UTF-8's, as Notepad saves it
  std::string dir;     ///< line 1 after the mark
  bool warned;         ///< a run warns of it, as reportDirWarning says ...
  bool warnedWithBackslashes;  ///< ... and where "\" separates directories
  /// Where the report goes, as the run names it: line 1 and the bulletin's
  /// name. A run warns of line 1 as reportDirWarning says.
  std::string report() const { return dir + std::string(kReportFileName); }
  /// The control file's bytes up to the end of line 1 (its CR LF not
  /// included).
  std::string lineOne() const { return (byteOrderMark ? "\xef\xbb\xbf" : "") + dir; }
};

inline std::vector<LineOneCase> lineOneCases() {
  return {
      {"a byte order mark, no directory", true, "", false, false},
      {"a byte order mark before the directory", true, "txt/", false, false},
      {"no separator at the end", false, "txt", true, true},
      {"a blank after the separator", false, "txt/ ", true, true},
      // On POSIX one file of that name beside txt/; where "\" separates
      // directories, txt/dvisitor.txt.
      {"a backslash", false, "txt\\", true, false},
  };
}

/// A read-only previous report, kept, in the current directory or in the
/// one line 1 names. Each driver makes it read-only in its own ways.
struct ReadOnlyReportCase {
  const char* what;
  std::string dir;  ///< line 1
  std::string report() const { return dir + std::string(kReportFileName); }
};

inline std::vector<ReadOnlyReportCase> readOnlyReportCases() {
  return {{"in the current directory", ""}, {"in the report directory", "txt/"}};
}

}  // namespace dvisitor::testing_support
