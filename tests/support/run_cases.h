#pragma once
// Cases that the run on the fake platform (src/run/run_test.cpp) and the
// program (tests/e2e_options_test.cpp) both take: one table, two drivers.

#include <string>
#include <vector>

#include "control/control.h"
#include "support/control_file.h"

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

/// Control lines that pass the text limit, and lines just at it: lengths
/// just over what a path, a row (whose name is padded to 18) and the
/// totals row can take, in the lines of control().
struct LongControlLineCase {
  std::size_t line, length;  ///< one control line this long, of "c"
  std::size_t other = 0, otherLength = 0;  ///< and another, when other is not 0
  const char* error;         ///< what the run fails with; null: it fits
  std::string file() const {
    std::vector<std::string> lines = controlLines();
    lines[line - 1] = std::string(length, 'c');
    if (other) lines[other - 1] = std::string(otherLength, 'c');
    return controlFile(lines);
  }
  std::string what() const { return "line " + std::to_string(line) + " of " + std::to_string(length); }
};

inline std::vector<LongControlLineCase> longControlLineCases() {
  return {
      {1, 32756, 0, 0, "dvisitor.ctl line 1 (report directory) is 32756 characters long: the "
                       "report's path would be 32768 characters, longer than 32767"},
      {1, 32755, 0, 0, nullptr},
      {3, 32745, 5, 3, "dvisitor.ctl lines 3 and 5 (frame and name colours) are 32745 and 3 "
                       "characters long: a row's name field would be 32768 characters with "
                       "them, longer than 32767"},
      {3, 32744, 5, 3, nullptr},
      {3, 16400, 5, 16400, "dvisitor.ctl lines 3 and 5 (frame and name colours) are 16400 and "
                           "16400 characters long: a row's name field would be 32820 "
                           "characters with them, longer than 32767"},
      {5, 32767, 0, 0, "dvisitor.ctl lines 3 and 5 (frame and name colours) are 3 and 32767 "
                       "characters long: a row's name field would be 32790 characters with "
                       "them, longer than 32767"},
      {8, 32760, 0, 0, "dvisitor.ctl line 8 (time colour) is 32760 characters long: a row's "
                       "login time would be 32768 characters with it, longer than 32767"},
      {8, 32759, 0, 0, nullptr},
      {10, 32755, 0, 0, "dvisitor.ctl line 10 (totals colour) is 32755 characters long: the "
                        "totals row's first text would be 32768 characters with it, longer "
                        "than 32767"},
      {10, 32766, 0, 0, "dvisitor.ctl line 10 (totals colour) is 32766 characters long: the "
                        "totals row's first text would be 32779 characters with it, longer "
                        "than 32767"},
      {10, 32754, 0, 0, nullptr},
  };
}

}  // namespace dvisitor::testing_support
