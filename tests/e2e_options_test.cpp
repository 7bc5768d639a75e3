// The built program with options: usage errors, --date and --check, each
// run in a fresh directory whose every file and directory is compared
// before and after where nothing may change.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "base/code_page.h"
#include "base/conversions.h"
#include "control/control_check.h"
#include "log/day_section.h"
#include "platform/platform.h"
#include "report/report.h"
#include "base/date.h"
#include "base/visible.h"
#include "support/account_text.h"
#include "support/control_file.h"
#include "support/cp866.h"
#include "support/run_cases.h"
#include "support/log_lines.h"
#include "support/ordinary_user.h"
#include "support/program.h"

namespace dvisitor {
namespace {

using testing_support::outputLines;
using testing_support::asShown;
using testing_support::asWritten;
using testing_support::control;
using testing_support::defaultLocale;
using testing_support::shownBulletin;
using testing_support::cp866;
using testing_support::localToday;
using testing_support::Outcome;
using testing_support::programCommand;
using testing_support::runAsOrdinaryUser;
using testing_support::runProgram;
using testing_support::session;
using testing_support::TempDir;
using testing_support::todaySeparator;
using testing_support::windowsProgram;
using testing_support::yesterdaySeparator;
using testing_support::whyNoOrdinaryUserRun;

/// Every file and directory under a directory, the directory itself
/// included: kind, size, bytes, permissions and modification time.
std::map<std::string, std::string> snapshot(const std::string& root) {
  // Entries are keyed by the path relative to root, so two snapshots of one directory compare with
  // ==, and a file that is added, gone or altered makes them differ. The map sorts its keys, so
  // the order in which the directory iterator yields entries has no effect.
  std::map<std::string, std::string> entries;
  auto add = [&](const std::string& path, const std::string& name) {
    struct stat st;
    // lstat looks at a symbolic link itself instead of what it leads to, so a link is recorded as
    // "other" with its own times. A path that cannot be examined is left out, which shows up as a
    // missing key.
    if (::lstat(path.c_str(), &st) != 0) return;
    std::ostringstream e;
    // The mask 07777 keeps the permission, set-id and sticky bits and drops the file type, which
    // the word in front already gives: a plain directory reads "dir mode 755". The time goes down
    // to nanoseconds, so a file rewritten with the same bytes is noticed. A directory's time moves
    // when an entry is made or deleted in it, so a temporary file that came and went leaves a
    // trace too.
    e << (S_ISDIR(st.st_mode) ? "dir" : S_ISREG(st.st_mode) ? "file" : "other") << " mode "
      << std::oct << (st.st_mode & 07777) << std::dec << " size " << st.st_size << " mtime "
      << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
    // Bytes are read from regular files only. Opening a FIFO for reading here would block until a
    // writer came.
    if (S_ISREG(st.st_mode)) {
      std::ifstream f(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << f.rdbuf();
      e << " bytes " << bytes.str();
    }
    entries[name] = e.str();
  };
  // The recursive iterator does not yield its starting directory, so the root is added by hand
  // under the name ".".
  add(root, ".");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    add(entry.path().string(), std::filesystem::relative(entry.path(), root).string());
  return entries;
}

std::string typicalLog() {
  return yesterdaySeparator() + "\r\n" + session("23:59:00", "Yesterday", "5 мин., 1/1") +
         todaySeparator() + "\r\n" + session("09:12:40", "Ivan Petrov", "15 мин., 120/5") +
         session("09:30:00", "Sysop", "3 мин., 0/0") +
         session("11:20:00", "Anna", "25 мин., 1024/37");
}

/// A BBS directory as a sysop has it: the control file, yesterday's
/// bulletin in its own directory, and the log.
void bbsDirectory(const TempDir& dir) {
  // A fatal assertion returns from the function it stands in, so it compiles only in one that
  // returns void, and a failure here does not end the calling test.
  ASSERT_EQ(::mkdir((dir / "txt").c_str(), 0755), 0);
  dir.write("dvisitor.ctl", control("txt/"));
  // This text marks the old bulletin. Tests compare with it to tell a bulletin that was kept from
  // one that a run has written, so no run may produce the same text.
  dir.write("txt/dvisitor.txt", "yesterday's bulletin");
  dir.write("tornado.log", typicalLog());
}

// ---- usage errors -------------------------------------------------------------

TEST(Options, UsageErrorsExitTwoWithOneLineAndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string word;  ///< what the message must name
    /// A file of the whole tail's name is there, and in the directory
    /// named: where a word is one of the options it is no log.
    bool fileOfTheTail = false;
  };
  const Case cases[] = {
      {{"-v"}, "-v"},
      {{"--verbose"}, "--verbose"},
      {{"-V", "tornado.log"}, "-V"},
      {{"--date"}, "--date"},
      {{"--date", "2026-02-30", "tornado.log"}, "2026-02-30"},
      {{"--date=23.12.2026", "tornado.log"}, "23.12.2026"},
      {{"--date", "2026-12-22", "--date", "2026-12-23", "tornado.log"}, "--date"},
      // after the log as well
      {{"tornado.log", "-v"}, "-v"},
      {{"tornado.log", "--date", "2026-02-30"}, "2026-02-30"},
      {{"tornado.log", "--date"}, "--date"},
      // an empty directory, as --directory= gives one
      {{"-C", "", "txt", "tornado.log"}, "-C"},
      {{"--directory", "", "txt", "tornado.log"}, "--directory"},
      // a mistyped option beside a real one, with a file of the whole
      // tail's name there (and in the directory named)
      {{"--check", "--dat=yesterday"}, "--dat=yesterday", true},
      {{"-C", "txt", "-x"}, "-x", true},
      {{"tornado.log", "-x", "--", "a"}, "-x", true},
  };
  for (const Case& c : cases) {
    const std::vector<std::string>& args = c.args;
    // The tail is the arguments joined by single blanks, so {"-C", "txt", "-x"} gives the file
    // name "-C txt -x". The same text labels the case in a failure.
    std::string tail;
    for (const std::string& word : args) tail += (tail.empty() ? "" : " ") + word;
    SCOPED_TRACE(tail);
    TempDir dir;
    bbsDirectory(dir);
    // The file goes into both directories because a case with -C txt would look for it there. It
    // is written before the snapshot, so it belongs to the state that must not change.
    if (c.fileOfTheTail) {
      dir.write(tail, typicalLog());
      dir.write("txt/" + tail, typicalLog());
    }
    const auto before = snapshot(dir.path());
    Outcome o = runProgram(dir.path(), args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    // rfind with position 0 can match at the very start alone, so a result of 0 means that the
    // text begins with this prefix. The other tests use the same idiom.
    EXPECT_EQ(o.err.rfind("dvisitor: ", 0), 0u) << o.err;
    // Counting LF gives the number of lines for LF and for CR LF line ends alike.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find("dvisitor --help"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.word), std::string::npos) << "names the word: " << o.err;
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// The argument is the same as in the first usage-error case. The one difference is that a file
// called "-v" now exists, and that turns status 2 into a normal run.
TEST(Options, ALogNamedLikeAnOptionIsStillRead) {
  TempDir dir;
  bbsDirectory(dir);
  dir.write("-v", typicalLog());
  Outcome o = runProgram(dir.path(), {"-v"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_NE(dir.read("txt/dvisitor.txt").find("Anna"), std::string::npos);
}

// Declared ahead of its definition beside the --check tests, because the tests from here on need
// it already.
std::string withoutDirectory(std::string text, const TempDir& dir);

TEST(Options, AfterTheLogTheyCountAsBefore) {
  struct Case {
    std::vector<std::string> after, before;
  };
  // Each pair holds the same request with the log first and with the log last. The two runs get a
  // directory each, so what one writes or deletes cannot influence the other.
  const Case cases[] = {
      {{"tornado.log", "--check"}, {"--check", "tornado.log"}},
      {{"tornado.log", "--date", "2026-12-22"}, {"--date", "2026-12-22", "tornado.log"}},
      {{"tornado.log", "--date=2026-12-22", "--check"}, {"--check", "--date", "2026-12-22", "tornado.log"}},
      {{"tornado.log", "--version"}, {"--version", "tornado.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after[1]);
    TempDir a, b;
    bbsDirectory(a);
    bbsDirectory(b);
    const auto before = snapshot(a.path());
    Outcome x = runProgram(a.path(), c.after);
    Outcome y = runProgram(b.path(), c.before);
    EXPECT_EQ(x.status, y.status);
    EXPECT_EQ(withoutDirectory(x.out, a), withoutDirectory(y.out, b));
    EXPECT_EQ(x.err, y.err);
    // A date that the log lacks may leave no bulletin, so existence is compared first and the
    // bytes only when there is something to read. The test asks that both orders agree, not which
    // result they give.
    EXPECT_EQ(a.exists("txt/dvisitor.txt"), b.exists("txt/dvisitor.txt"));
    if (a.exists("txt/dvisitor.txt")) {
      EXPECT_EQ(a.read("txt/dvisitor.txt"), b.read("txt/dvisitor.txt"));
    }
    // Index 1 is the word right after the log, so the snapshot is compared for the case that has
    // --check there. The other cases are judged by the comparison with their twin.
    if (c.after[1] == "--check") {
      EXPECT_EQ(snapshot(a.path()), before) << "a check touches no file";
    }
  }
  // "--" ends the options: what follows is the log's name.
  TempDir dir;
  bbsDirectory(dir);
  // The words after the program's name, without the "--", join to "tornado.log --check". The plain
  // tornado.log is removed below, so only a run that opens the joined name can find Anna.
  dir.write("tornado.log --check", typicalLog());
  ::unlink((dir / "tornado.log").c_str());
  Outcome o = runProgram(dir.path(), {"tornado.log", "--", "--check"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(dir.read("txt/dvisitor.txt").find("Anna"), std::string::npos);
  // A blank inside one argument begins no option.
  dir.write("txt/dvisitor.txt", "yesterday's bulletin");
  // The same file name now comes as a single argument and without "--". The old bulletin was put
  // back just before, so Anna in it must come from this run.
  o = runProgram(dir.path(), {"tornado.log --check"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(dir.read("txt/dvisitor.txt").find("Anna"), std::string::npos);
}

// ---- --date -------------------------------------------------------------------

std::string todayText() {
  auto d = localToday();
  return dateText({d.year, d.month, d.day});
}

// This has to name the same day as yesterdaySeparator(), which opens the first section of
// typicalLog(); --date with this text is expected to find that section.
std::string yesterdayText() {
  auto d = testing_support::localYesterday();
  return dateText({d.year, d.month, d.day});
}

// Three equal directories take the same request without a date, with the date as a word of its
// own, and with the date joined by "=". The first run is the yardstick for the other two.
TEST(Options, DateOfTodayIsExactlyTodaysRunWhenTodayIsLast) {
  TempDir plain, dated, joined;
  for (const TempDir* dir : {&plain, &dated, &joined}) bbsDirectory(*dir);
  Outcome a = runProgram(plain.path(), {"tornado.log"});
  Outcome b = runProgram(dated.path(), {"--date", todayText(), "tornado.log"});
  Outcome c = runProgram(joined.path(), {"--date=" + todayText(), "tornado.log"});
  EXPECT_EQ(a.status, 0);
  // Without this, the comparisons below would also hold if all three runs had printed nothing.
  EXPECT_NE(a.out, "");
  for (const Outcome* o : {&b, &c}) {
    EXPECT_EQ(o->status, a.status);
    EXPECT_EQ(o->out, a.out);
    EXPECT_EQ(o->err, a.err);
  }
  EXPECT_NE(plain.read("txt/dvisitor.txt").find("Anna"), std::string::npos);
  EXPECT_EQ(dated.read("txt/dvisitor.txt"), plain.read("txt/dvisitor.txt"));
  EXPECT_EQ(joined.read("txt/dvisitor.txt"), plain.read("txt/dvisitor.txt"));
}

TEST(Options, DateReportsThatDayUpToTheNextSeparator) {
  TempDir dir;
  bbsDirectory(dir);
  Outcome o = runProgram(dir.path(), {"--date", yesterdayText(), "tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  const std::string report = dir.read("txt/dvisitor.txt");
  EXPECT_NE(report.find("Yesterday"), std::string::npos);
  // The row shows 23:54:00 because the log has the session at 23:59:00 with 5 minutes: the time in
  // the table is the logged one less the length.
  EXPECT_NE(report.find(cp866("~T~23:54:00")), std::string::npos);
  // Anna's session stands behind today's separator, so its absence shows that reading stopped
  // there.
  EXPECT_EQ(report.find("Anna"), std::string::npos);
  EXPECT_NE(report.find(cp866("Всего входов:~S~ 1 ")), std::string::npos);

  // A day the log does not have: no report, as for a day without sessions.
  o = runProgram(dir.path(), {"--date", "1999-01-01", "tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  // The first run left its bulletin here. A day without a section deletes that file and still ends
  // with status 0.
  EXPECT_FALSE(dir.exists("txt/dvisitor.txt"));
}

// ---- -C DIR ----------------------------------------------------------------------

/// text with what names the BBS directory in b (its path, as POSIX or
/// Windows writes it, and the -C that leads there) as a's does.
std::string asInTheBbsDirectory(std::string text, const TempDir& b) {
  // The temporary name must go first, since the patterns below contain the "{dir}" that this call
  // puts in.
  text = withoutDirectory(std::move(text), b);
  // "{dir}/bbs/txt" becomes "{dir}/txt", and "dvisitor -C bbs --date" becomes "dvisitor --date",
  // as the blank in front of -C goes with it. Each replacement makes the text shorter, so the
  // inner loop comes to an end.
  for (const std::string from : {"{dir}/bbs", "{dir}\\bbs", " -C bbs"})
    for (std::size_t at; (at = text.find(from)) != std::string::npos;)
      text.replace(at, from.size(), from == " -C bbs" ? "" : "{dir}");
  return text;
}

TEST(Options, DirectoryIsWhereTheRunStarts) {
  const std::vector<std::string> cases[] = {
      {"tornado.log"},
      {"--date", yesterdayText(), "tornado.log"},
      {"--check", "tornado.log"},
      {"other.log"},  // the log's status line, and an empty bulletin
      {},             // no argument
  };
  for (const std::vector<std::string>& args : cases) {
    // One of the cases has no arguments, so args[0] may be read only after the test for empty.
    SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
    TempDir a, b;
    bbsDirectory(a);
    // From here b gets the files that bbsDirectory() gives a, one level further down. What changes
    // in that helper has to change here too, or the outputs differ for a reason that has nothing
    // to do with -C.
    ASSERT_EQ(::mkdir((b / "bbs").c_str(), 0755), 0);
    b.write("bbs/dvisitor.ctl", control("txt/"));
    ASSERT_EQ(::mkdir((b / "bbs/txt").c_str(), 0755), 0);
    b.write("bbs/txt/dvisitor.txt", "yesterday's bulletin");
    b.write("bbs/tornado.log", typicalLog());
    std::vector<std::string> withDirectory = args;
    // The option goes in front and the rest stays as it was, so the second run asks for the same
    // thing from one directory higher.
    withDirectory.insert(withDirectory.begin(), {"-C", "bbs"});
    Outcome x = runProgram(a.path(), args);
    Outcome y = runProgram(b.path(), withDirectory);
    EXPECT_EQ(y.status, x.status);
    EXPECT_EQ(asInTheBbsDirectory(y.out, b), withoutDirectory(x.out, a));
    EXPECT_EQ(asInTheBbsDirectory(y.err, b), withoutDirectory(x.err, a));
    EXPECT_EQ(b.exists("bbs/txt/dvisitor.txt"), a.exists("txt/dvisitor.txt"));
    if (a.exists("txt/dvisitor.txt")) {
      EXPECT_EQ(b.read("bbs/txt/dvisitor.txt"), a.read("txt/dvisitor.txt"));
    }
    // The top directory of b must hold exactly one entry, bbs. A file written relative to where
    // the program was started, instead of where -C leads, would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(b.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "nothing beside the BBS directory";
  }
}

TEST(Options, ADirectoryThatCannotBeEnteredEndsTheRunTouchingNothing) {
  // The second case names something that exists but is a file. The last enters txt first and must
  // still fail on the second -C, so a good directory before a bad one does not save the run.
  const std::vector<std::string> cases[] = {
      {"-C", "nowhere", "tornado.log"},
      {"--directory=dvisitor.ctl", "tornado.log"},
      {"--check", "-C", "nowhere", "tornado.log"},
      {"-C", "txt", "-C", "nowhere", "tornado.log"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    TempDir dir;
    bbsDirectory(dir);
    const auto before = snapshot(dir.path());
    Outcome o = runProgram(dir.path(), args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    const std::vector<std::string> lines = outputLines(o.err);
    // Fatal, because lines[0] is read below.
    ASSERT_EQ(lines.size(), 1u) << o.err;
    // The message must repeat the directory as it was typed. What follows the colon is the reason,
    // and it is not compared.
    const std::string named = args[0] == "--directory=dvisitor.ctl" ? "dvisitor.ctl" : "nowhere";
    EXPECT_EQ(lines[0].rfind("dvisitor: cannot change to directory " + named + ": ", 0), 0u) << lines[0];
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// ---- messages and the terminal --------------------------------------------------

// The cases of support/run_cases.h on the program.
TEST(Messages, AReadOnlyPreviousBulletinIsKept) {
  // chmod a-w, as a sysop protects the bulletin; under wine the same mode
  // is the Windows read-only attribute. Whoever runs it, root too.
  for (const testing_support::ReadOnlyReportCase& c : testing_support::readOnlyReportCases()) {
    // None of the three modes has a write bit: 0444 lets all read, 0400 the owner alone, and 0555
    // adds the execute bits.
    for (mode_t mode : {0444, 0400, 0555}) {
      // to_string prints the mode in decimal, so 0444 appears in a failure as 292, 0400 as 256 and
      // 0555 as 365.
      SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
      TempDir dir;
      bbsDirectory(dir);
      dir.write("dvisitor.ctl", control(c.dir));
      dir.write(c.report(), "yesterday's bulletin");
      // The mode is set after the file is written, as an ordinary user could not open it for
      // writing afterwards, and before the snapshot, so the run must leave the mode alone as well
      // as the bytes.
      ASSERT_EQ(::chmod((dir / c.report()).c_str(), mode), 0);
      const auto before = snapshot(dir.path());
      Outcome o = runProgram(dir.path(), {"tornado.log"});
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.out, "");
      // Comparing the whole list also proves that nothing else was said on standard error.
      EXPECT_EQ(outputLines(o.err),
                std::vector<std::string>{"dvisitor: report " + c.report() +
                                         " is read-only and is kept; no new report is written"});
      EXPECT_EQ(snapshot(dir.path()), before);
    }
  }
  // A link is the bulletin's name, not the bulletin: it is deleted, and
  // what it led to is left alone, as ever.
  if (windowsProgram()) return;
  TempDir dir;
  bbsDirectory(dir);
  dir.write("kept.txt", "kept");
  // What the link leads to is read-only, so a run that judged the bulletin by the target's mode
  // would refuse here instead of ending with status 0.
  ASSERT_EQ(::chmod((dir / "kept.txt").c_str(), 0444), 0);
  ::unlink((dir / "txt/dvisitor.txt").c_str());
  // A relative link is resolved from the directory it stands in, txt, so it needs "../" to reach
  // kept.txt beside it.
  ASSERT_EQ(::symlink("../kept.txt", (dir / "txt/dvisitor.txt").c_str()), 0);
  Outcome o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(dir.read("kept.txt"), "kept");
  struct stat st;
  ASSERT_EQ(::lstat((dir / "txt/dvisitor.txt").c_str(), &st), 0);
  // The link must have been replaced by a file. lstat is needed for this: stat would follow a link
  // that is still there and report kept.txt, which is a regular file too.
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

using testing_support::withLfEnds;

/// Standard error's one line, without its line end (LF, or CR LF from the
/// Windows build).
std::string errorText(const Outcome& o) {
  // At most one line end is taken off, the LF first and then the CR before it: "x\r\n" gives "x",
  // and empty text stays empty. If there were a second line, its text and the line end between
  // them would remain, and the comparison with the expected single line would fail.
  std::string line = o.err;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

TEST(Messages, ControlFileMistakesAreNamed) {
  struct Case {
    const char* name;
    std::string control;
    std::vector<std::string> said;  ///< what the line on stderr must hold
  };
  // control() gives one group of ten lines. With the CRs gone no line end is recognised and the
  // file counts as 1 line; with another CR LF at its end it has an 11th, blank line.
  const Case cases[] = {
      {"LF line ends", withLfEnds(control("txt/")),
       {"1 line, but it must hold groups of ten",
        "its lines end in LF alone; dvisitor.ctl needs CR LF line ends"}},
      {"a blank line after the tenth", control("txt/") + "\r\n",
       {"dvisitor.ctl: 11 lines, but it must hold groups of ten; line 11 is blank: delete it"}},
      {"a report directory that is not there", control("nodir/"),
       {"cannot create report nodir/dvisitor.txt",
        "; its directory is line 1 of dvisitor.ctl, \"nodir/\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    bbsDirectory(dir);
    dir.write("dvisitor.ctl", c.control);
    Outcome o = runProgram(dir.path(), {"tornado.log"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    for (const std::string& s : c.said) EXPECT_NE(o.err.find(s), std::string::npos) << o.err;
    // Each of these runs fails before it deletes the old bulletin.
    EXPECT_EQ(dir.read("txt/dvisitor.txt"), "yesterday's bulletin");
  }
}

// The cases of support/run_cases.h on the program; a check warns the
// same, on standard error and in its account.
TEST(Messages, AnOddLineOneIsWarnedOfAndTheReportGoesWhereItSays) {
  const bool windows = windowsProgram();
  for (const testing_support::LineOneCase& c : testing_support::lineOneCases()) {
    SCOPED_TRACE(c.what);
    TempDir ran, checked;
    for (const TempDir* d : {&ran, &checked}) {
      bbsDirectory(*d);
      d->write("dvisitor.ctl", c.lineOne() + control().substr(control().find('\r')));
    }
    Outcome o = runProgram(ran.path(), {"tornado.log"});
    EXPECT_EQ(o.status, 0);
    std::string report = c.report();  // as the test's system names it
    // A backslash is an ordinary character in a POSIX file name, so the Windows spelling is turned
    // into slashes before the test opens the file.
    if (windows) std::replace(report.begin(), report.end(), '\\', '/');
    EXPECT_NE(ran.read(report).find("Anna"), std::string::npos);
    // The expected wording comes from the program's own function. The table says separately
    // whether a warning is due, so the comparison two lines down catches that function falling
    // silent or warning too often.
    const std::string warning = reportDirWarning(c.dir, windows);
    EXPECT_EQ(errorText(o), warning.empty() ? "" : "dvisitor: warning: dvisitor.ctl " + warning);
    EXPECT_EQ(!warning.empty(), windows ? c.warnedWithBackslashes : c.warned);
    if (!warning.empty()) {
      // The warning must quote the place where the report really lands, in the spelling of the
      // table, so c.report() is used here and not the copy with its slashes changed.
      EXPECT_NE(warning.find("\"" + c.report() + "\""), std::string::npos) << warning;
    }
    for (const auto& [name, entry] : snapshot(ran.path()))
      EXPECT_EQ(name.find('\xef'), std::string::npos) << name;
    Outcome check = runProgram(checked.path(), {"--check", "tornado.log"}, defaultLocale);
    EXPECT_EQ(check.err, o.err);
    if (!warning.empty()) {
      EXPECT_NE(check.out.find("  warning: " + warning), std::string::npos) << check.out;
    }
  }
}

// A row's number that its column cuts stays as laid; the run says so in
// one warning line, status 0, and a check says the same on standard error
// and in its account.
TEST(Messages, ANumberItsColumnCutsIsWarnedOf) {
  const std::string log = todaySeparator() + "\r\n" +
                          session("09:12:40", "Ivan Petrov", "15 мин., 1234567/5") +
                          session("10:00:00", "Anna", "1234567 мин., 12/3") +
                          session("11:20:00", "Oleg", "25 мин., 1,5 Мб/37");  // still reads 1
  // The first number cut is spelled out and the rest are only counted. Ivan's download 1234567 and
  // Anna's 1234567 minutes make 2. Oleg's "1,5 Мб" has six characters and loses its last one, but
  // that is not counted.
  const std::string warning =
      "dvisitor: warning: a number is cut in the bulletin: the download \"1234567\" of \"Ivan "
      "Petrov\" shows as \"12345\" (its column holds 5 characters); 2 numbers are cut so in all";
  TempDir ran, checked;
  for (const TempDir* d : {&ran, &checked}) {
    bbsDirectory(*d);
    d->write("tornado.log", log);
  }
  Outcome o = runProgram(ran.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(errorText(o), warning);
  const std::string report = ran.read("txt/dvisitor.txt");
  EXPECT_NE(report.find("~D~12345~F~"), std::string::npos) << "laid as the column cuts it";
  EXPECT_NE(report.find(cp866("~D~1,5 М~F~")), std::string::npos);
  Outcome check = runProgram(checked.path(), {"--check", "tornado.log"}, defaultLocale);
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.err, o.err);
  // The account repeats the line word for word behind "standard error: ", so the same string
  // serves for both checks.
  EXPECT_NE(check.out.find("standard error: " + warning), std::string::npos) << check.out;
}

// The totals are never shown as other digits: past the six places of a
// column, in thousands; every row keeps its kRowWidth characters.
TEST(Messages, TotalsTooWideForTheirColumnsAreShownInThousands) {
  // 13 sessions: uploads 123456, downloads 1299987, minutes -129987; no
  // row's own number is cut.
  std::string log = todaySeparator() + "\r\n";
  // Uploads are 12 * 9999 + 3468 = 123456, downloads 13 * 99999 = 1299987 and minutes 13 * -9999 =
  // -129987. Each single number has at most five characters, which keeps the rows free of the
  // warning about cut numbers, so standard error must stay empty.
  for (int i = 0; i < 13; ++i)
    log += session("09:00:00", "U" + std::to_string(i),
                   "-9999 мин., 99999/" + std::string(i < 12 ? "9999" : "3468"));
  TempDir dir;
  bbsDirectory(dir);
  dir.write("tornado.log", log);
  Outcome o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  const std::string report = dir.read("txt/dvisitor.txt");
  // six digits take the column's blank; seven and a negative one are
  // shown in thousands, cut toward zero
  EXPECT_NE(report.find(cp866("~S~123456~F~│~S~ 1299k~F~│~S~-129k ~F~│  \r\n")),
            std::string::npos)
      << report;
  // Walks the report line by line: end is the CR LF found, and from steps over its two bytes. Text
  // after the last CR LF is not looked at.
  for (std::size_t from = 0, end; (end = report.find("\r\n", from)) != std::string::npos; from = end + 2) {
    const std::string line = report.substr(from, end - from);
    if (line.find("~S~") != std::string::npos || line.find("~N~") != std::string::npos) {
      // The report is code page 866, one byte to a character, so the size in bytes is the width in
      // characters.
      EXPECT_EQ(line.size(), kRowWidth) << line;
    }
  }
}

// A control file saved in UTF-8: the run says which line and why it cannot
// match the log, status 0; a check says the same.
TEST(Messages, AControlFileInUtf8IsWarnedOf) {
  const std::string why =
      "line 2 reads as UTF-8, but the log is code page 866 text, so this name in UTF-8 matches "
      "no name in it and the caller is not left out; save dvisitor.ctl as code page 866";
  const std::string warning = "dvisitor: warning: dvisitor.ctl " + why;
  TempDir ran, checked;
  for (const TempDir* d : {&ran, &checked}) {
    bbsDirectory(*d);
    // The literal is UTF-8 and goes into the file unconverted, while the log has the name in code
    // page 866. The first letter alone is D0 A1 in one and 91 in the other, so a comparison of
    // bytes cannot match.
    d->write("dvisitor.ctl", control("txt/", "Сысоп"));  // UTF-8, as a Linux editor saves it
    d->write("tornado.log", typicalLog() + session("11:50:00", "Сысоп", "5 мин., 0/0"));
  }
  Outcome o = runProgram(ran.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(errorText(o), warning);
  EXPECT_NE(ran.read("txt/dvisitor.txt").find(cp866("Сысоп")), std::string::npos)
      << "the sysop is in the table";
  Outcome check = runProgram(checked.path(), {"--check", "tornado.log"}, defaultLocale);
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.err, o.err);
  EXPECT_NE(check.out.find("  warning: " + why), std::string::npos) << check.out;
  // Saved as code page 866, nothing is said.
  ran.write("dvisitor.ctl", cp866(control("txt/", "Сысоп")));
  // The same name in the other encoding brings no warning, so it is the encoding that the program
  // objects to and not the Cyrillic letters.
  o = runProgram(ran.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
}

TEST(Messages, ADayWithoutABulletinSaysWhyAndALogInTheWrongFormFails) {
  auto d = localToday();
  const std::string today = todayText(), yesterday = yesterdayText();
  // The first of the month exists in any year. Keeping today's day would turn 29 February into a
  // date that the year before lacks, and that is a usage error instead of a quiet day.
  const std::string lastYear = dateText({d.year - 1, d.month, 1});
  struct Case {
    const char* name;
    std::string log;
    std::vector<std::string> args;
    int status;
    std::string said;  ///< the line on standard error
  };
  std::vector<Case> cases = {
      {"a --date of the wrong year", typicalLog(), {"--date", lastYear, "tornado.log"}, 0,
       "no bulletin for " + lastYear + ": no line of tornado.log opens that day; the last day it "
       "holds is " + today + " (line 3; dvisitor --date " + today + " reports that day)"},
      {"a BBS down all day", yesterdaySeparator() + "\r\n" + session("10:00:00", "Ivan", "1 мин., 1/1"),
       {"tornado.log"}, 0,
       "no bulletin for " + today + ": no line of tornado.log opens that day; the last day it "
       "holds is " + yesterday + " (line 1; dvisitor --date " + yesterday + " reports that day)"},
      {"a day without a session line", todaySeparator() + cp866("\r\n  09:00:00 Ivan вошел\r\n"),
       {"tornado.log"}, 0,
       "no bulletin for " + today + ": no session line follows the day's separator in tornado.log"},
  };
  // The cases of support/run_cases.h on the program.
  for (const testing_support::WrongFormCase& c : testing_support::wrongFormCases("tornado.log", windowsProgram()))
    cases.push_back({c.what, c.log(typicalLog()), {"tornado.log"}, 1,
                     "no bulletin for " + today + ": tornado.log is not in the form the BBS "
                     "writes: " + c.why});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    bbsDirectory(dir);
    dir.write("tornado.log", c.log);
    Outcome o = runProgram(dir.path(), c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, "");
    // The whole line is compared, so a changed word in a message has to be changed here too.
    EXPECT_EQ(errorText(o), "dvisitor: " + c.said);
    // A quiet day deletes the bulletin; a log in the wrong form fails and
    // keeps it.
    EXPECT_EQ(dir.exists("txt/dvisitor.txt"), c.status != 0) << "no bulletin is left";
  }
}

TEST(Messages, AMissingControlFileNamesTheDirectory) {
  TempDir dir;
  Outcome o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 1);
  // Only the last part of the path is looked for, since the Windows build writes the directories
  // before it in its own way.
  const std::string name = std::filesystem::path(dir.path()).filename().string();
  EXPECT_NE(o.err.find("dvisitor.ctl in "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(name), std::string::npos) << o.err;
}

/// Runs the program with its standard output on a terminal (a pty), TERM
/// and NO_COLOR set as given (null: unset); what the terminal was sent.
std::string runOnTerminal(const TempDir& dir, const std::vector<std::string>& args,
                          const char* term, const char* noColor) {
  // O_NOCTTY keeps the pty from becoming the controlling terminal of the test itself.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  // grantpt and unlockpt must both succeed before the other end can be opened. On failure the text
  // "no pty" goes back as if the terminal had shown it, so the caller's search for the banner
  // fails and prints it.
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no pty";
  // ptsname returns a pointer to a static buffer, so the name is copied at once.
  const std::string slave = ::ptsname(master);
  std::vector<std::string> cmd = programCommand();
  cmd.insert(cmd.end(), args.begin(), args.end());
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    // setsid has left the child without a controlling terminal, so opening the pty here may make
    // it that one, as for a program started in a terminal window.
    int tty = ::open(slave.c_str(), O_RDWR);
    // Standard input and standard error go to /dev/null, so what the parent reads is standard
    // output alone.
    int null = ::open("/dev/null", O_RDWR);
    // The child leaves through _exit and must not return: it would carry on with the test's own
    // code and write out the parent's buffered output a second time.
    if (tty < 0 || null < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::dup2(null, 0);
    ::dup2(tty, 1);
    ::dup2(null, 2);
    ::close(master);
    // The environment is changed in the child only, so the cases cannot influence each other. A
    // null pointer removes the variable, while "" sets it to an empty value; one case depends on
    // that difference.
    if (term) ::setenv("TERM", term, 1); else ::unsetenv("TERM");
    if (noColor) ::setenv("NO_COLOR", noColor, 1); else ::unsetenv("NO_COLOR");
    std::vector<char*> argv;
    // The pointers lead into the strings of cmd, which must not change or go away before execvp
    // has read them.
    for (std::string& a : cmd) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  // A terminal by default turns each LF into CR LF on its way out, so callers should look for
  // pieces of a line and not for line ends.
  std::string shown;
  char buf[4096];
  // Everything is read before the child is waited for. The other way round, a program that fills
  // the terminal's buffer would block in its write while the test blocks in waitpid. The parent
  // has not opened the program's end itself, so reading ends when the child's last descriptor on
  // it closes.
  for (;;) {
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) shown.append(buf, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;  // EIO once the program has closed the terminal
  }
  // waitpid only collects the ended child. The status is not passed on, so a test that needs it
  // has to use runProgram instead.
  int status;
  ::waitpid(pid, &status, 0);
  ::close(master);
  return shown;
}

TEST(Terminal, DumbGetsNoEscapesAndNoColorNoColours) {
  if (windowsProgram()) GTEST_SKIP() << "a Windows console is no pty";
  struct Case {
    const char* term;
    const char* noColor;
    bool clears, colours;
  };
  // A dumb terminal gets neither clearing nor colours, whatever NO_COLOR says. On xterm NO_COLOR=1
  // takes the colours away and leaves the clearing, and an empty NO_COLOR counts as not set.
  const Case cases[] = {
      {"xterm", nullptr, true, true},
      {"dumb", nullptr, false, false},
      {"dumb", "1", false, false},
      {"xterm", "1", true, false},
      {"xterm", "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("TERM=") + c.term + " NO_COLOR=" + (c.noColor ? c.noColor : "(unset)"));
    TempDir dir;
    bbsDirectory(dir);
    const std::string shown = runOnTerminal(dir, {"tornado.log"}, c.term, c.noColor);
    EXPECT_NE(shown.find("successfully created"), std::string::npos) << shown;
    // The sequences are cursor home with erase screen, then bright green, then the reset of
    // attributes. A reset without a colour, or a colour without a reset, fails one of the next two
    // checks.
    EXPECT_EQ(shown.find("\x1b[H\x1b[2J") != std::string::npos, c.clears) << shown;
    EXPECT_EQ(shown.find("\x1b[92m") != std::string::npos, c.colours) << shown;
    EXPECT_EQ(shown.find("\x1b[0m") != std::string::npos, c.colours) << shown;
    // This is stricter than the three checks above: where the screen is not cleared, no escape
    // sequence of any other kind may appear either.
    if (!c.clears) {
      EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    }
  }
}

// ---- --check --------------------------------------------------------------------

/// The run's words with the directory's own name taken out, which differs
/// between two directories.
std::string withoutDirectory(std::string text, const TempDir& dir) {
  // Only the last part of the path is replaced, so /tmp/abc/txt becomes /tmp/{dir}/txt. The path
  // must not end in a slash: its last part would then be empty, an empty string is found at
  // position 0 each time, and the loop below would not end.
  const std::string name = std::filesystem::path(dir.path()).filename().string();
  for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), "{dir}");
  return text;
}

/// The BBS directory of the check's scenes on the disk.
class DiskBbs : public testing_support::BbsDirectory {
 public:
  // Builds the usual directory on the disk and fills the inherited values from the same helpers,
  // so that a scene which builds a log or an argument from them agrees with the files.
  explicit DiskBbs(const TempDir& dir) : dir_(dir) {
    bbsDirectory(dir);
    today = todaySeparator();
    yesterday = yesterdaySeparator();
    yesterdayDate = yesterdayText();
    log = typicalLog();
  }
  void write(const std::string& path, const std::string& bytes) override { dir_.write(path, bytes); }
  void remove(const std::string& path) override { ::unlink((dir_ / path).c_str()); }
  void makeReadOnly(const std::string& path) override { ::chmod((dir_ / path).c_str(), 0444); }
  // rmdir removes an empty directory only, so a scene has to remove the files in it first.
  void removeDirectory(const std::string& path) override { ::rmdir((dir_ / path).c_str()); }

 private:
  // A reference, so the TempDir must outlive this object; the test declares the directories first
  // for that reason.
  const TempDir& dir_;
};

// The tests of this fixture are registered under the prefix of the table, as Table/Check. The
// plain TEST(Check, ...) cases below form a suite of their own and do not use this class.
class Check : public ::testing::TestWithParam<testing_support::CheckScene> {};

// The scenes of support/run_cases.h on the program.
TEST_P(Check, EndsAsTheRunAndTouchesNoFile) {
  const testing_support::CheckScene& c = GetParam();
  TempDir ran, checked;
  DiskBbs ranBbs(ran), checkedBbs(checked);
  // The scene is played into both directories, one for the real run and one for the check. The
  // snapshot comes after that, so the scene's own changes are not taken for the check's.
  c.prepare(ranBbs);
  c.prepare(checkedBbs);
  const auto before = snapshot(checked.path());
  // The arguments are made once and used for both programs, so --check is the one difference
  // between the two command lines.
  const std::vector<std::string> runArgs = c.args(ranBbs);
  std::vector<std::string> args = runArgs;
  args.insert(args.begin(), "--check");
  Outcome run = runProgram(ran.path(), runArgs, defaultLocale);
  Outcome check = runProgram(checked.path(), args, defaultLocale);
  EXPECT_EQ(snapshot(checked.path()), before);
  EXPECT_EQ(check.status, run.status);
  EXPECT_EQ(withoutDirectory(check.err, checked), withoutDirectory(run.err, ran));

  const std::vector<std::string> lines = outputLines(check.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("dvisitor --check", 0), 0u) << lines[0];
  // find compares whole lines, so the status must match exactly and not just at its start.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "End: exit status " + std::to_string(run.status)),
            lines.end())
      << check.out;
  // The bulletin it shows is the report the run leaves.
  if (ran.exists("txt/dvisitor.txt") && ran.read("txt/dvisitor.txt") != "yesterday's bulletin") {
    EXPECT_EQ(shownBulletin(lines), asShown(ran.read("txt/dvisitor.txt")));
  } else {
    // Either no bulletin is left or the old one was kept. In both cases the run has made none, and
    // the check must show none.
    EXPECT_EQ(shownBulletin(lines), "");
  }
  for (const std::string& l : lines)
    for (char ch : l) EXPECT_NE(ch, '\x1b') << "nothing raw reaches the terminal: " << l;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Check, ::testing::ValuesIn(testing_support::checkScenes()),
    [](const ::testing::TestParamInfo<testing_support::CheckScene>& info) {
      // GoogleTest accepts letters, digits and underscores in a test's name and wants each name
      // once, so the name of a scene must keep to that.
      return std::string(info.param.name);
    });

TEST(Check, TheAccountNamesTheMistakes) {
  struct Case {
    const char* name;
    std::string control, log;
    std::vector<std::string> said;  ///< lines the account must hold, in UTF-8
  };
  const Case cases[] = {
      {"no separator for the day", control("txt/"),
       yesterdaySeparator() + "\r\n" + session("10:00:00", "Ivan", "1 мин., 1/1"),
       {"  no line of the log opens the day " + todayText() + " (today): none begins with \"" +
            utf8FromCp866(todaySeparator()) + "\"",
        "  the last separator is line 1, \"" + utf8FromCp866(dayKeyOf(yesterdaySeparator())) +
            "\" (dvisitor --date " + yesterdayText() + " reports that day)"}},
      {"a log with LF line ends", control("txt/"), todaySeparator() + "\nx\n",
       {"  warning: no line of the log ends in CR: its lines end in LF alone, and the log needs "
        "CR LF line ends"}},
      {"a log in UTF-8", control("txt/"), utf8FromCp866(typicalLog()),
       {"  warning: the log reads as UTF-8 text, but the BBS writes code page 866"}},
      {"a byte order mark", "\xef\xbb\xbf" + control("txt/"), typicalLog(),
       {"   1  report directory  \"txt/\"",
        "  warning: dvisitor.ctl begins with a byte order mark (EF BB BF), which is left out of "
        "line 1; an editor that writes one may have saved the file as UTF-8: save it as code "
        "page 866 text without one"}},
      {"odd control lines", control("out", "Sysop "), typicalLog(),
       {"  warning: line 2 ends in 1 blank: a name in the log is left out only when it ends in one "
        "too",
        "  warning: " + reportDirWarning("out", windowsProgram())}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    bbsDirectory(dir);
    // Both files replace those of bbsDirectory() before the snapshot is taken, so a case has to
    // give the control file and the log in full.
    dir.write("dvisitor.ctl", c.control);
    dir.write("tornado.log", c.log);
    const auto before = snapshot(dir.path());
    Outcome o = runProgram(dir.path(), {"--check", "tornado.log"}, defaultLocale);
    EXPECT_EQ(snapshot(dir.path()), before);
    const std::vector<std::string> lines = outputLines(o.out);
    for (const std::string& s : c.said)
      EXPECT_NE(std::find(lines.begin(), lines.end(), asWritten(s)), lines.end()) << s << "\n" << o.out;
  }
}

TEST(Check, PermissionsAsTheRunMeetsThem) {
  if (windowsProgram()) GTEST_SKIP() << "permissions of the POSIX build";
  // An empty string means that such a run is possible; otherwise it holds the reason why not. Root
  // passes the permission checks, so a run as root would not meet the refusal that is tested here.
  if (const std::string& why = whyNoOrdinaryUserRun(); !why.empty())
    GTEST_SKIP() << "needs a run as an ordinary user: " << why;
  // Deleting the old bulletin and creating a new one both need write permission on the directory,
  // not on the file. The two rounds make the run fail at the one step and at the other.
  for (bool previous : {true, false}) {
    SCOPED_TRACE(previous ? "previous report in a directory not to be written"
                          : "a directory not to be written");
    TempDir ran, checked;
    for (const TempDir* dir : {&ran, &checked}) {
      bbsDirectory(*dir);
      // The old bulletin has to go before txt loses its write bits, for the same permission
      // governs this deletion.
      if (!previous) ::unlink((*dir / "txt/dvisitor.txt").c_str());
      // The BBS directory itself is opened to all, so that the other user can enter and write
      // there, and the refusal can come from txt alone.
      ASSERT_EQ(::chmod(dir->path().c_str(), 0777), 0);
      ASSERT_EQ(::chmod((*dir / "txt").c_str(), 0555), 0);
    }
    const auto before = snapshot(checked.path());
    Outcome run = runAsOrdinaryUser(ran.path(), {"tornado.log"}, defaultLocale);
    Outcome check =
        runAsOrdinaryUser(checked.path(), {"--check", "tornado.log"}, defaultLocale);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
    EXPECT_EQ(check.status, run.status);
    EXPECT_EQ(withoutDirectory(check.err, checked), withoutDirectory(run.err, ran));
    EXPECT_EQ(snapshot(checked.path()), before);
  }
}

/// A check that waits for a pipe's writer is ended in seconds.
void defaultLocaleGuarded() {
  // SIGALRM ends a process that does not handle it, and a pending alarm survives exec. A program
  // that hangs for 20 seconds is therefore killed and shows up as a signal other than 0 in the
  // Outcome.
  defaultLocale();
  ::alarm(20);
}

TEST(Check, ALogFromAPipeIsNeverOpened) {
  // Its bytes would be gone for the run, or never come: whether the run
  // would read it or ends before it, nothing waits for a writer.
  if (windowsProgram()) GTEST_SKIP() << "a FIFO of the POSIX build";
  TempDir dir;
  bbsDirectory(dir);
  ::unlink((dir / "tornado.log").c_str());
  // No process writes to this FIFO, so an ordinary open for reading would block until the alarm.
  // That the program ends by itself shows that it did not try.
  ASSERT_EQ(::mkfifo((dir / "tornado.log").c_str(), 0644), 0);
  Outcome o = runProgram(dir.path(), {"--check", "tornado.log"}, defaultLocaleGuarded);
  EXPECT_EQ(o.signal, 0) << "waited for a writer";
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("Log \"tornado.log\": a pipe (FIFO), which the check does not read"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(dir.read("txt/dvisitor.txt"), "yesterday's bulletin");

  // A run that ends before the log leaves it unopened too.
  ::unlink((dir / "dvisitor.ctl").c_str());
  o = runProgram(dir.path(), {"--check", "tornado.log"}, defaultLocaleGuarded);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("not a plain file (a pipe or a device), and the run ends before it reads "
                       "it, so the check does not read it either"),
            std::string::npos)
      << o.out;
}

// ---- Windows: arguments, pipes and consoles --------------------------------------

TEST(Options, AnArgumentThatCodePage866CannotSpellIsAUsageError) {
  if (!windowsProgram()) GTEST_SKIP() << "arguments as UTF-16 come only to the Windows build";
  struct Case {
    std::vector<std::string> args;
    std::string named;  ///< the word the message names, '?' for what 866 lacks
  };
  // The expected word has one '?' for each character that the code page lacks, and the rest of the
  // argument as typed.
  const Case cases[] = {
      {{"café.log"}, "caf?.log"},              // not cafe.log
      {{"sub／x.log"}, "sub?x.log"},            // a fullwidth solidus, not sub/x.log
      {{"--check", "café.log"}, "caf?.log"},
      {{"-C", "sübdir", "tornado.log"}, "s?bdir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TempDir dir;
    bbsDirectory(dir);
    // The names that a lookalike conversion would yield (é as e, ü as u) exist here, down to
    // sub/x.log and subdir. A program that converted that way would find a log or a directory and
    // succeed, instead of ending with status 2.
    dir.write("cafe.log", typicalLog());
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    dir.write("sub/x.log", typicalLog());
    ASSERT_EQ(::mkdir((dir / "subdir").c_str(), 0755), 0);
    const auto before = snapshot(dir.path());
    Outcome o = runProgram(dir.path(), c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(outputLines(o.err),
              std::vector<std::string>{"dvisitor: " + c.named +
                                       ": code page 866 has no character for each ? in this "
                                       "argument, and the program takes its paths in code page "
                                       "866; rename the file or the directory, or give its short "
                                       "name (dir /x shows it)"});
    EXPECT_EQ(snapshot(dir.path()), before);
  }
  // A name that code page 866 spells is read as ever.
  TempDir dir;
  bbsDirectory(dir);
  // Cyrillic letters are in code page 866, so the same kind of argument passes and the run is
  // normal. This keeps the error above from covering all names outside ASCII.
  dir.write("журнал.log", typicalLog());
  Outcome o = runProgram(dir.path(), {"журнал.log"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(dir.read("txt/dvisitor.txt").find("Anna"), std::string::npos);
}

/// A check that would wait for a pipe's server or a console is ended in
/// seconds.
void guarded() { ::alarm(20); }

TEST(Check, PipesAndConsolesInAnySpellingAreNeverOpened) {
  if (!windowsProgram()) GTEST_SKIP() << "the device names of Windows";
  struct Case {
    const char* name;
    FileType type;
  };
  const Case cases[] = {
      {"//./pipe/dvisitor-none", FileType::Pipe},
      {R"(\\?\pipe\dvisitor-none)", FileType::Pipe},
      {"//?/pipe/dvisitor-none", FileType::Pipe},
      {"CONIN$", FileType::Device},
      {"conout$", FileType::Device},
      {R"(\\.\CONIN$)", FileType::Device},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    bbsDirectory(dir);
    const auto before = snapshot(dir.path());
    Outcome o = runProgram(dir.path(), {"--check", c.name}, guarded);
    EXPECT_EQ(o.signal, 0) << "hung";
    EXPECT_EQ(o.status, 1);
    // The quoting of the path and the name of the type come from the program's own functions,
    // while the type itself is fixed in the table. The test thus checks how a name is classified,
    // and the wording can change without touching it.
    EXPECT_NE(o.out.find("Log \"" + visiblePath(c.name, true) + "\": " + describe(c.type) +
                         ", which the check does not read"),
              std::string::npos)
        << o.out;
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// ---- a closed standard output ---------------------------------------------------

void closeStandardOutput() { ::close(1); }

TEST(Options, AClosedStandardOutputFailsEveryRunThatWritesToIt) {
  if (windowsProgram()) GTEST_SKIP() << "the descriptors of the POSIX build";
  struct Case {
    std::vector<std::string> args;
    int status;
    bool cannotWrite;  ///< standard error says that standard output cannot be written
  };
  // A run fails for the closed output only when it has something to write there. A day without a
  // bulletin still ends with 0, and runs that fail earlier keep their own status and message.
  const Case cases[] = {
      {{"tornado.log"}, 1, true},                            // the banner
      {{"--check", "tornado.log"}, 1, true},                 // the account
      {{"--check", "--date", "2000-01-01", "tornado.log"}, 1, true},
      {{"--help"}, 1, true},
      {{"--version"}, 1, true},
      {{"--date", "2000-01-01", "tornado.log"}, 0, false},   // no bulletin: nothing written
      {{"missing.log"}, 1, false},                           // failed, and said why
      {{"-x"}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    TempDir dir;
    bbsDirectory(dir);
    // The descriptor is closed for the program and not for the test, whose own output goes on as
    // before.
    Outcome o = runProgram(dir.path(), c.args, closeStandardOutput);
    EXPECT_EQ(o.status, c.status) << o.err;
    // The comparison works both ways: the message must be there where writing was tried, and must
    // be absent where nothing was to be written.
    EXPECT_EQ(o.err.find("dvisitor: cannot write to standard output") != std::string::npos,
              c.cannotWrite)
        << o.err;
  }
}

}  // namespace
}  // namespace dvisitor
