#pragma once
// Cases that the run on the fake platform (src/run/run_test.cpp) and the
// program (tests/e2e_options_test.cpp) both take: one table, two drivers.

#include <string>
#include <vector>

#include <algorithm>
#include <ostream>

#include "base/code_page.h"
#include "base/conversions.h"
#include "control/control.h"
#include "support/control_file.h"
#include "support/session_line.h"
#include "text/code_pages.h"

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

/// Logs not in the form the BBS writes, made from a day's log in code page
/// 866 with CR LF line ends: no bulletin, status 1, and "no bulletin for
/// DAY: LOG is not in the form the BBS writes: " and why.
struct WrongFormCase {
  const char* what;
  std::string (*log)(const std::string& day);
  std::string why;
};

/// text with its CR LF line ends made LF alone.
inline std::string withLfEnds(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

/// The cases of the log file (as the message shows it), whose fixes are
/// named with the tools of Windows or Linux (windows).
inline std::vector<WrongFormCase> wrongFormCases(const std::string& file, bool windows = kWindows) {
  const std::string lf = "no line of it ends in CR: its lines end in LF alone, and the log needs "
                         "CR LF line ends " + convertsIt(Conversion::LineEnds, file, windows);
  const std::string utf8 = "its separator lines are written in UTF-8, but the BBS writes code "
                           "page 866 " + convertsIt(Conversion::FromUtf8, file, windows);
  return {
      {"LF line ends", [](const std::string& day) { return withLfEnds(day); }, lf},
      {"saved in UTF-8", [](const std::string& day) { return utf8FromCp866(day); }, utf8},
      // Saved in another code page: KOI8-R's box line is 80h; Windows-1251
      // has none, and a converter puts "-" for it.
      {"saved in KOI8-R",
       [](const std::string& day) {
         std::string koi8 = convertLetters(day, CodePage::Cp866, CodePage::Koi8R);
         std::replace(koi8.begin(), koi8.end(), '\xc4', '\x80');
         return koi8;
       },
       "its separator lines are written in KOI8-R, but the BBS writes code page 866 " +
           convertsIt(Conversion::FromKoi8R, file, windows)},
      {"saved in Windows-1251",
       [](const std::string& day) {
         std::string windows = day;
         std::replace(windows.begin(), windows.end(), '\xc4', '-');
         return convertLetters(windows, CodePage::Cp866, CodePage::Windows1251);
       },
       "its separator lines are written in Windows-1251, which has no box line, but the BBS "
       "writes code page 866: give the log the BBS writes, not a copy an editor saved"},
  };
}

/// A BBS directory as a check's scenes find it: the control file
/// control("txt/"), yesterday's bulletin txt/dvisitor.txt and the log
/// tornado.log; each driver makes it in its own way.
class BbsDirectory {
 public:
  virtual ~BbsDirectory() = default;
  virtual void write(const std::string& path, const std::string& bytes) = 0;
  virtual void remove(const std::string& path) = 0;
  virtual void makeReadOnly(const std::string& path) = 0;
  virtual void removeDirectory(const std::string& path) = 0;
  std::string today;          ///< today's separator line
  std::string yesterday;      ///< yesterday's
  std::string yesterdayDate;  ///< YYYY-MM-DD
  std::string log;            ///< what tornado.log holds to begin with
};

/// One way a run can end, which a check must foresee while it touches
/// nothing.
struct CheckScene {
  const char* name;  ///< a test's name: letters alone
  void (*prepare)(BbsDirectory&);
  std::vector<std::string> (*args)(const BbsDirectory&);  ///< the run's; --check goes in front
};

inline void PrintTo(const CheckScene& scene, std::ostream* os) { *os << scene.name; }

inline std::vector<CheckScene> checkScenes() {
  using Dir = BbsDirectory;
  const auto none = [](Dir&) {};
  const auto log = [](const Dir&) { return std::vector<std::string>{"tornado.log"}; };
  return {
      {"Day", none, log},
      {"AnotherDay", none,
       [](const Dir& d) { return std::vector<std::string>{"--date", d.yesterdayDate, "tornado.log"}; }},
      {"NoArgument", none, [](const Dir&) { return std::vector<std::string>{}; }},
      {"NoControlFile", [](Dir& d) { d.remove("dvisitor.ctl"); }, log},
      {"ShortControlFile", [](Dir& d) { d.write("dvisitor.ctl", "a\r\n"); }, log},
      {"ControlWithLfLineEnds", [](Dir& d) { d.write("dvisitor.ctl", "txt/\nSysop\n"); }, log},
      {"ControlWithAByteOrderMark",
       [](Dir& d) { d.write("dvisitor.ctl", "\xef\xbb\xbf" + control("txt/")); }, log},
      {"ControlWithABlankEleventhLine",
       [](Dir& d) { d.write("dvisitor.ctl", control("txt/") + "\r\n"); }, log},
      {"LogMissing", none, [](const Dir&) { return std::vector<std::string>{"other.log"}; }},
      {"LogInMissingDirectory", none,
       [](const Dir&) { return std::vector<std::string>{"nodir/tornado.log"}; }},
      {"NoPreviousReport", [](Dir& d) { d.remove("txt/dvisitor.txt"); }, log},
      {"ReadOnlyPreviousReport", [](Dir& d) { d.makeReadOnly("txt/dvisitor.txt"); }, log},
      {"ReportDirectoryMissing",
       [](Dir& d) {
         d.remove("txt/dvisitor.txt");
         d.removeDirectory("txt");
       },
       log},
      {"QuietDay", [](Dir& d) { d.write("tornado.log", d.today + "\r\nquiet\r\n"); }, log},
      {"NoSeparator", [](Dir& d) { d.write("tornado.log", d.yesterday + "\r\n"); }, log},
      {"Overflow",
       [](Dir& d) { d.write("tornado.log", d.today + "\r\n" + session("Huge", "1 мин., 1e19/1")); },
       log},
      {"LogInUtf8", [](Dir& d) { d.write("tornado.log", utf8FromCp866(d.log)); }, log},
      {"LogWithLfLineEnds", [](Dir& d) { d.write("tornado.log", withLfEnds(d.log)); }, log},
      {"DateOfAnotherYear", none,
       [](const Dir&) { return std::vector<std::string>{"--date", "1999-01-01", "tornado.log"}; }},
      {"OptionAfterTheLog", none,
       [](const Dir&) { return std::vector<std::string>{"tornado.log", "--date", "1999-01-01"}; }},
      {"EscapesInTheLog",
       [](Dir& d) {
         d.write("tornado.log", d.today + "\r\n" +
                                    session("10:00:00", "\x1b[2J\x1b]0;x\x07Eve", "1 мин., 1/1"));
       },
       log},
      {"TheLogIsTheReport", none,
       [](const Dir&) { return std::vector<std::string>{"txt/dvisitor.txt"}; }},
  };
}

}  // namespace dvisitor::testing_support
