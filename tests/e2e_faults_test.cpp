// The built program on real files that fail it: a disk that fills up, a
// directory it may not write, inputs that are directories, unreadable,
// vanished, pipes or devices, a log that grows while it is read, random
// bytes, a line of 100 MiB, report paths the system refuses. Each case
// checks the exit status, standard output, standard error and the files
// left behind; none may crash, hang, or claim success without the whole
// report on disk.

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "base/code_page.h"
#include "control/control.h"
#include "control/control_check.h"
#include "log/day_section.h"
#include "log/session.h"
#include "report/report.h"
#include "base/date.h"
#include "support/control_file.h"
#include "support/cp866.h"
#include "support/log_lines.h"
#include "support/memory_source.h"
#include "support/ordinary_user.h"
#include "support/program.h"
#include "support/reference_lines.h"
#include "support/sessions.h"
#include "support/status_lines.h"

namespace dvisitor {
namespace {

using testing_support::cp866;
using testing_support::Outcome;
using testing_support::runAsOrdinaryUser;
using testing_support::runProgram;
using testing_support::session;
using testing_support::todaySeparator;
using testing_support::whyNoOrdinaryUserRun;
using testing_support::TempDir;
using testing_support::control;

// ---- what the cases share ------------------------------------------------

const std::string kControl = control();

ControlSettings settingsOf(const std::string& control) {
  MemorySource source(control);
  LineReader reader(source);
  return readControlFile(reader);
}

std::string dayLog(int sessions) {
  std::string log = "old line\r\n" + todaySeparator() + "\r\n";
  for (int i = 0; i < sessions; ++i)
    log += session("10:20:30", "User" + std::to_string(i), std::to_string(i % 50) + " мин., " +
                                                               std::to_string(i) + "/" +
                                                               std::to_string(i % 7));
  return log;
}

const std::string& kSuccess = testing_support::kSuccessScreen;
const std::string kSuccessLine = testing_support::kSuccessStatus.substr(1);
std::string message(const std::string& text) { return testing_support::screenText(" " + text); }

/// Hang guard for every child: a case that blocks ends in seconds.
constexpr unsigned kChildSeconds = 20;

void guard() { ::alarm(kChildSeconds); }

rlim_t gFileLimit = 0;
bool gKeepSigxfszDefault = false;
/// A disk that is full after gFileLimit bytes of any one file.
void limitFileSize() {
  guard();
  // With the default disposition the program must ignore SIGXFSZ itself.
  std::signal(SIGXFSZ, gKeepSigxfszDefault ? SIG_DFL : SIG_IGN);
  struct rlimit r = {gFileLimit, gFileLimit};
  if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(126);
}

/// A temporary directory the ordinary user may work in.
void openUp(const TempDir& dir) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
}

std::string todayText() {
  const auto d = testing_support::localToday();
  return dateText({d.year, d.month, d.day});
}

void expectOneErrorLine(const Outcome& o, const std::string& text) {
  EXPECT_EQ(o.err, "dvisitor: " + text + "\n");
}

/// The invariants of any run: ended by itself with 0 or 1, on stderr
/// warnings and at most one other line, the last, and success only with
/// the whole report in place.
void expectOrderlyEnd(const Outcome& o, const TempDir& dir, const std::string& reportName,
                      const ControlSettings& settings) {
  EXPECT_EQ(o.signal, 0);
  EXPECT_TRUE(o.status == 0 || o.status == 1) << o.status;
  std::istringstream lines(o.err);
  std::vector<std::string> said;
  for (std::string line; std::getline(lines, line);) said.push_back(line);
  for (std::size_t i = 0; i + 1 < said.size(); ++i)
    EXPECT_EQ(said[i].rfind("dvisitor: warning: ", 0), 0u) << o.err;
  if (o.out.find(kSuccessLine) != std::string::npos) {
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kSuccess);
    EXPECT_TRUE(o.err.empty() || o.err.rfind("dvisitor: warning: ", 0) == 0) << o.err;
    std::string report = dir.read(reportName);
    std::string bottom = frameLine(Frame::Bottom, settings) + "\r\n";
    ASSERT_GE(report.size(), bottom.size());
    EXPECT_EQ(report.substr(report.size() - bottom.size()), bottom);
  }
}

std::string randomBytes(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

/// The report a plain run on a regular file gives for this log.
std::string reportFor(const std::string& log) {
  TempDir dir;
  dir.write("dvisitor.ctl", kControl);
  dir.write("tornado.log", log);
  Outcome o = runProgram(dir.path(), {"tornado.log"}, guard);
  EXPECT_EQ(o.status, 0);
  return dir.read("dvisitor.txt");
}

// ---- the disk fills up in the middle of the report -------------------------

TEST(Faults, ReportCutShortByAFullDiskIsNeverASuccess) {
  const std::string log = dayLog(24000);  // a report of about 2.6 MiB: three writes
  const std::string full = reportFor(log);
  ASSERT_GT(full.size(), std::size_t{2400000});
  struct Case {
    rlim_t limit;
    bool sigxfszDefault;
  };
  // In the head, in the rows, in the second and the third write, one byte
  // short. The limit holds for the captured standard error too, so it
  // leaves room for the message.
  for (Case c : {Case{100, false}, Case{5000, true}, Case{1200000, false},
                 Case{2400000, true}, Case{full.size() - 1, true}}) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    TempDir dir;
    dir.write("dvisitor.ctl", kControl);
    dir.write("tornado.log", log);
    dir.write("dvisitor.txt", "old");
    gFileLimit = c.limit;
    gKeepSigxfszDefault = c.sigxfszDefault;
    Outcome o = runProgram(dir.path(), {"tornado.log"}, limitFileSize);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    expectOneErrorLine(o, "cannot write report dvisitor.txt: File too large");
    // The previous report as it was, and nothing beside it.
    EXPECT_EQ(dir.read("dvisitor.txt"), "old");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"dvisitor.ctl", "dvisitor.txt", "tornado.log"}));
  }
}

TEST(Faults, StandardOutputThatCannotBeWrittenFailsTheRun) {
  struct Case {
    const char* name;
    void (*setup)();
  };
  const Case cases[] = {
      {"a full device",
       [] {
         guard();
         int full = ::open("/dev/full", O_WRONLY);
         if (full < 0 || ::dup2(full, 1) < 0) ::_exit(126);
       }},
      {"a pipe nobody reads, SIGPIPE at its default",
       [] {
         guard();
         std::signal(SIGPIPE, SIG_DFL);
         int ends[2];
         if (::pipe(ends) != 0 || ::dup2(ends[1], 1) < 0) ::_exit(126);
         ::close(ends[0]);
       }},
      {"closed",
       [] {
         guard();
         ::close(1);
       }},
  };
  const std::string report = reportFor(dayLog(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool check : {false, true}) {
      SCOPED_TRACE(check ? "check" : "run");
      TempDir dir;
      dir.write("dvisitor.ctl", kControl);
      dir.write("tornado.log", dayLog(3));
      dir.write("dvisitor.txt", "old");
      std::vector<std::string> args = {"tornado.log"};
      if (check) args.insert(args.begin(), "--check");
      Outcome o = runProgram(dir.path(), args, c.setup);
      EXPECT_EQ(o.signal, 0);
      EXPECT_EQ(o.status, 1);
      expectOneErrorLine(o, "cannot write to standard output");
      EXPECT_EQ(dir.read("dvisitor.txt"), check ? "old" : report);

      // A run that fails says why, and that line stays the only one: the
      // check's too.
      args.back() = "missing/tornado.log";
      Outcome failed = runProgram(dir.path(), args, c.setup);
      EXPECT_EQ(failed.signal, 0);
      EXPECT_EQ(failed.status, 1);
      expectOneErrorLine(failed, "cannot open missing/tornado.log: No such file or directory");
    }
  }
}

int gClosedStreams = 0;  ///< bit n: descriptor n
void closeStreams() {
  guard();
  for (int fd = 0; fd <= 2; ++fd)
    if (gClosedStreams & (1 << fd)) ::close(fd);
}

// Started with standard input, output or error closed (`dvisitor LOG >&-
// 2>&-`, as some schedulers start jobs), the run lends none of their
// numbers to a file of its own: no byte meant for a stream lands in the
// bulletin. Control line 1 without a "/" gives a warning on standard
// error; a closed standard output still fails the run.
TEST(Faults, ClosedStandardStreamsAreNeverLentToTheRunsFiles) {
  const std::string ctl = control("o");
  const std::string warning =
      "dvisitor: warning: dvisitor.ctl " + reportDirWarning(settingsOf(ctl).reportDir) + "\n";
  const std::string report = reportFor(dayLog(3));
  for (int closed : {1, 2, 4, 6, 5, 7}) {
    SCOPED_TRACE("closed: " + std::string(closed & 1 ? " input" : "") +
                 (closed & 2 ? " output" : "") + (closed & 4 ? " error" : ""));
    TempDir dir;
    dir.write("dvisitor.ctl", ctl);
    dir.write("tornado.log", dayLog(3));
    dir.write("odvisitor.txt", "old");
    gClosedStreams = closed;
    Outcome o = runProgram(dir.path(), {"tornado.log"}, closeStreams);
    const bool output = !(closed & 2), error = !(closed & 4);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, output ? 0 : 1);
    EXPECT_EQ(o.out, output ? kSuccess : "");
    EXPECT_EQ(o.err, !error ? "" : output ? warning : warning + "dvisitor: cannot write to standard output\n");
    EXPECT_EQ(dir.read("odvisitor.txt"), report);
    EXPECT_EQ(dir.read("tornado.log"), dayLog(3));
    EXPECT_EQ(dir.read("dvisitor.ctl"), ctl);
  }
}

// ---- a report directory the program may not write --------------------------

TEST(Faults, ReportDirectoryNotWritable) {
  if (std::string why = whyNoOrdinaryUserRun(); !why.empty())
    GTEST_SKIP() << "needs a run as an ordinary user: " << why;
  for (bool previous : {true, false}) {
    SCOPED_TRACE(previous ? "with a previous report" : "without one");
    TempDir dir;
    openUp(dir);
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    if (previous) dir.write("out/dvisitor.txt", "old");
    ASSERT_EQ(::chmod((dir / "out").c_str(), 0555), 0);
    dir.write("dvisitor.ctl", control("out/"));
    dir.write("tornado.log", dayLog(3));
    Outcome o = runAsOrdinaryUser(dir.path(), {"tornado.log"}, guard);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    // The new report cannot be written aside: the previous one stays.
    expectOneErrorLine(o, "cannot create report out/dvisitor.txt: Permission denied; its "
                          "directory is line 1 of dvisitor.ctl, \"out/\"");
    if (previous) EXPECT_EQ(dir.read("out/dvisitor.txt"), "old");
    else EXPECT_FALSE(dir.exists("out/dvisitor.txt"));
  }
}

// ---- a control file of another user -------------------------------------------

// A control file directs a run as root only as far as the rights of those
// who may write it reach: another user's file, or one that others may
// write, names no directory where they could not replace the bulletin
// themselves. The BBS's usual set-up (its user's control file, a report
// directory of that user's, root's cron) goes on working.
TEST(Faults, AControlFileDirectsTheRunOnlyAsFarAsItsWritersMayWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, whose run meets another user's control file";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody || nobody->pw_uid == 0) GTEST_SKIP() << "there is no user nobody";
  struct Case {
    const char* what;
    bool nobodysFile;   ///< dvisitor.ctl is nobody's; else root's
    mode_t fileMode;
    bool nobodysDir;    ///< the report's directory is nobody's; else root's
    mode_t dirMode;
    const char* writer; ///< who may not write there, or null: the run ends well
  };
  const Case cases[] = {
      {"the BBS's usual set-up", true, 0644, true, 0755, nullptr},
      {"a root directory of mode 700", true, 0644, false, 0700, "user nobody"},
      {"a root directory of mode 755", true, 0644, false, 0755, "user nobody"},
      {"a root directory anyone may write", true, 0644, false, 0777, nullptr},
      {"root's own file", false, 0644, false, 0700, nullptr},
      {"root's file that its group may write", false, 0664, false, 0700,
       "the members of its group, who may write it,"},
      {"root's file that anyone may write", false, 0646, false, 0700,
       "anyone, as anyone may write it,"},
  };
  for (const Case& c : cases) {
    for (const bool check : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (check ? ", --check" : ""));
      TempDir bbs, txt;
      ASSERT_EQ(::chmod(txt.path().c_str(), c.dirMode), 0);
      if (c.nobodysDir) {
        ASSERT_EQ(::chown(txt.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      }
      txt.write("dvisitor.txt", "old");
      bbs.write("dvisitor.ctl", control(txt.path() + "/"));
      ASSERT_EQ(::chmod((bbs / "dvisitor.ctl").c_str(), c.fileMode), 0);
      if (c.nobodysFile) {
        ASSERT_EQ(::chown((bbs / "dvisitor.ctl").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      }
      bbs.write("tornado.log", dayLog(3));
      std::vector<std::string> args = {"tornado.log"};
      if (check) args.insert(args.begin(), "--check");
      const Outcome o = runProgram(bbs.path(), args, guard);
      EXPECT_EQ(o.signal, 0);
      EXPECT_EQ(txt.names(), std::vector<std::string>{"dvisitor.txt"});
      if (!c.writer) {
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(txt.read("dvisitor.txt"), check ? "old" : reportFor(dayLog(3)));
        continue;
      }
      EXPECT_EQ(o.status, 1);
      const std::string owner = c.nobodysFile ? "user nobody" : "user root";
      const std::string line =
          "dvisitor: cannot create report " + txt.path() + "/dvisitor.txt: dvisitor.ctl in " +
          std::filesystem::canonical(bbs.path()).string() + ", a file of " + owner +
          ", directs the report to " + txt.path() + ", a directory that " + c.writer +
          " may not write, so it is not written there: make the file the run's user's (chown "
          "root dvisitor.ctl, and chmod go-w) to let it direct the run, or run the event as " +
          owner;
      EXPECT_NE(o.err.find(line), std::string::npos) << o.err;
      EXPECT_EQ(txt.read("dvisitor.txt"), "old");
    }
  }
}

// ---- inputs that are not readable files ------------------------------------

struct InputCase {
  const char* name;
  void (*prepare)(const TempDir&);  ///< spoils the control file or the log
  bool needsOrdinaryUser;
  std::string logArg;
  int status;
  std::string out;
  std::string err;                  ///< the line on stderr, or "" for none
  std::optional<std::string> report;
};

/// Test output names the case, not its bytes.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class SpoiledInputs : public ::testing::TestWithParam<InputCase> {};

TEST_P(SpoiledInputs, EndWithTheirMessage) {
  const InputCase& c = GetParam();
  if (std::string why = c.needsOrdinaryUser ? whyNoOrdinaryUserRun() : ""; !why.empty())
    GTEST_SKIP() << "needs a run as an ordinary user: " << why;
  TempDir dir;
  openUp(dir);
  dir.write("dvisitor.ctl", kControl);
  dir.write("tornado.log", dayLog(3));
  dir.write("dvisitor.txt", "old");
  ::chmod((dir / "dvisitor.txt").c_str(), 0666);
  c.prepare(dir);
  Outcome o = c.needsOrdinaryUser ? runAsOrdinaryUser(dir.path(), {c.logArg}, guard)
                                  : runProgram(dir.path(), {c.logArg}, guard);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.out, c.out);
  // The control file's messages name the directory it was looked for in.
  std::string err = c.err;
  if (std::size_t at = err.find("{dir}"); at != std::string::npos)
    err.replace(at, 5, std::filesystem::canonical(dir.path()).string());
  if (err.empty()) EXPECT_EQ(o.err, "");
  else expectOneErrorLine(o, err);
  if (c.report) EXPECT_EQ(dir.read("dvisitor.txt"), *c.report);
  else EXPECT_FALSE(dir.exists("dvisitor.txt"));
}

void replaceByDirectory(const TempDir& dir, const char* name) {
  ::unlink((dir / name).c_str());
  ASSERT_EQ(::mkdir((dir / name).c_str(), 0755), 0);
}
void replaceByDanglingLink(const TempDir& dir, const char* name) {
  ::unlink((dir / name).c_str());
  ASSERT_EQ(::symlink("gone", (dir / name).c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpoiledInputs,
    ::testing::Values(
        InputCase{"ControlIsADirectory",
                  [](const TempDir& d) { replaceByDirectory(d, "dvisitor.ctl"); }, false,
                  "tornado.log", 1, "", "cannot read dvisitor.ctl in {dir}: Is a directory", "old"},
        InputCase{"ControlUnreadable",
                  [](const TempDir& d) { ::chmod((d / "dvisitor.ctl").c_str(), 0); }, true,
                  "tornado.log", 1, "", "cannot open dvisitor.ctl in {dir}: Permission denied", "old"},
        InputCase{"ControlVanished",
                  [](const TempDir& d) { replaceByDanglingLink(d, "dvisitor.ctl"); }, false,
                  "tornado.log", 1, message("Can't open file dvisitor.ctl! Exiting..."),
                  "cannot open dvisitor.ctl in {dir}: No such file or directory", "old"},
        // Reading the program's own memory from address 0 fails with EIO.
        InputCase{"ControlReadError",
                  [](const TempDir& d) {
                    ::unlink((d / "dvisitor.ctl").c_str());
                    ASSERT_EQ(::symlink("/proc/self/mem", (d / "dvisitor.ctl").c_str()), 0);
                  },
                  false, "tornado.log", 1, "", "cannot read dvisitor.ctl: Input/output error",
                  "old"},
        // A log that cannot be read keeps the previous report.
        InputCase{"LogReadError", [](const TempDir&) {}, false, "/proc/self/mem", 1, "",
                  "cannot read /proc/self/mem: Input/output error", "old"},
        InputCase{"LogIsADirectory",
                  [](const TempDir& d) { replaceByDirectory(d, "tornado.log"); }, false,
                  "tornado.log", 1, "", "cannot read tornado.log: Is a directory", "old"},
        InputCase{"LogUnreadable",
                  [](const TempDir& d) { ::chmod((d / "tornado.log").c_str(), 0); }, true,
                  "tornado.log", 1, "", "cannot open tornado.log: Permission denied", "old"},
        InputCase{"LogVanished",
                  [](const TempDir& d) { replaceByDanglingLink(d, "tornado.log"); }, false,
                  "tornado.log", 1, message("Can't open file tornado.log! Exiting..."),
                  "cannot open tornado.log: No such file or directory", "old"},
        InputCase{"LogPathTooLong", [](const TempDir&) {}, false, std::string(5000, 'l'), 1, "",
                  "cannot open " + std::string(5000, 'l') + ": File name too long", "old"},
        // No plain file, so not looked at again: the day is just not there.
        InputCase{"LogIsDevNull", [](const TempDir&) {}, false, "/dev/null", 0, "",
                  "no bulletin for " + todayText() + ": no line of /dev/null opens that day",
                  std::nullopt}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// ---- a log that is a pipe, or grows while it is read -------------------------

/// Writes a log into a FIFO once the program has opened it, in two parts;
/// the FIFO's name may be deleted between them.
void writeIntoFifo(const std::string& path, const std::string& log, bool unlinkBetween,
                   std::atomic<bool>& opened) {
  int fd = -1;
  for (int i = 0; i < 2000 && fd < 0; ++i) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);  // fails until a reader is there
    if (fd < 0) ::usleep(5000);
  }
  if (fd < 0) return;
  opened = true;
  ::fcntl(fd, F_SETFL, 0);
  std::size_t half = log.size() / 2;
  auto put = [fd](const char* p, std::size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd, p, n);
      if (w <= 0) return;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
  };
  put(log.data(), half);
  if (unlinkBetween) ::unlink(path.c_str());
  ::usleep(20000);
  put(log.data() + half, log.size() - half);
  ::close(fd);
}

TEST(Faults, LogFromAPipeGivesTheSameReport) {
  const std::string log = dayLog(200);
  const std::string expected = reportFor(log);
  for (bool unlinkBetween : {false, true}) {
    SCOPED_TRACE(unlinkBetween ? "name deleted while read" : "pipe");
    TempDir dir;
    dir.write("dvisitor.ctl", kControl);
    ASSERT_EQ(::mkfifo((dir / "tornado.log").c_str(), 0644), 0);
    std::atomic<bool> opened{false};
    std::thread writer(writeIntoFifo, dir / "tornado.log", std::cref(log), unlinkBetween,
                       std::ref(opened));
    Outcome o = runProgram(dir.path(), {"tornado.log"}, guard);
    writer.join();
    EXPECT_TRUE(opened);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kSuccess);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(dir.read("dvisitor.txt"), expected);
  }
}

TEST(Faults, LogAppendedWhileItIsRead) {
  // Each appended line ends in its "/", so a run that stops in the middle of
  // a line sees all of its fields, skips it, or names it as a session line
  // that cannot be read: the line after the last row, and no other.
  auto line = [](int i) {
    return session("11:00:00", "Caller" + std::to_string(i),
                   std::to_string(i % 40) + " мин., " + std::to_string(i) + "/");
  };
  const int kAtStart = 100, kAppended = 3000;
  std::string log(2 << 20, 'x');  // older days to read first
  for (std::size_t at = 70; at < log.size(); at += 72) log[at] = '\r';
  log += "\r\n" + todaySeparator() + "\r\n";
  // Every line so far ends in one CR (CR or CR LF), so row i stands on line
  // firstRow + i.
  const auto firstRow = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\r')) + 1;
  for (int i = 0; i < kAtStart; ++i) log += line(i);
  std::vector<std::string> more;
  for (int i = kAtStart; i < kAtStart + kAppended; ++i) more.push_back(line(i));

  TempDir dir;
  dir.write("dvisitor.ctl", kControl);
  dir.write("tornado.log", log);
  std::thread bbs([&] {
    int fd = ::open((dir / "tornado.log").c_str(), O_WRONLY | O_APPEND);
    for (std::size_t i = 0; fd >= 0 && i < more.size(); ++i) {
      if (::write(fd, more[i].data(), more[i].size()) < 0) break;
      if (i % 100 == 0) ::usleep(1000);
    }
    if (fd >= 0) ::close(fd);
  });
  Outcome o = runProgram(dir.path(), {"tornado.log"}, guard);
  bbs.join();
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kSuccess);

  // The report holds the first n sessions, for some n the log had, and
  // their totals.
  const ControlSettings s = settingsOf(kControl);
  std::string head;
  for (const Text& t : headLines(s)) head += t + "\r\n";
  const std::string report = dir.read("dvisitor.txt");
  std::size_t endBytes = 0;
  for (const Text& t : totalsLines(ReportTotals{}, s)) endBytes += t.size() + 2;
  ASSERT_GE(report.size(), head.size() + endBytes);
  const std::size_t rows = (report.size() - head.size() - endBytes) / (kRowWidth + 2);
  EXPECT_GE(rows, static_cast<std::size_t>(kAtStart));
  EXPECT_LE(rows, static_cast<std::size_t>(kAtStart + kAppended));
  if (!o.err.empty()) {
    const std::string cut = "dvisitor: warning: a session line cannot be read and is left out of the "
                            "bulletin: line " + std::to_string(firstRow + rows) + " of tornado.log";
    EXPECT_EQ(o.err.rfind(cut, 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.err.find("in all"), std::string::npos) << o.err;
  }
  std::string expected = head;
  SessionDecoder decoder(s.excludedUser);
  const RowFormat format(s);
  ReportTotals totals;
  for (std::size_t i = 0; i < rows; ++i) {
    std::string text = line(static_cast<int>(i));
    text.resize(text.size() - 2);  // as read: without its CR LF
    Session session;
    ASSERT_TRUE(decoder.decodeLine(text, session));
    expected += testing_support::rowLine(session, format) + "\r\n";
    addToTotals(totals, session);
  }
  for (const Text& t : totalsLines(totals, s)) expected += t + "\r\n";
  EXPECT_EQ(report, expected);
}

// ---- logs and control files of garbage -------------------------------------

TEST(Faults, LogOfRandomBytes) {
  std::mt19937 rng(20261223);
  // Random bytes with today's separator and the session markers strewn in,
  // so that garbage reaches the decoder too.
  const std::string pieces[] = {todaySeparator(), cp866(" закончил работу:"), cp866("ми"), "/",
                                "\r\n", "\r", "\n", std::string(1, '\0')};
  // Session lines whose every field is random bytes.
  auto garbledSession = [&rng] {
    return "\r\n  " + randomBytes(rng, 8) + " " + randomBytes(rng, rng() % 20) +
           cp866(" закончил работу:") + randomBytes(rng, rng() % 6) + cp866("ми") +
           randomBytes(rng, 4 + rng() % 8) + "/" + randomBytes(rng, rng() % 8) + "\r\n";
  };
  int rowsSeen = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string log = round == 3 ? todaySeparator() + "\r\n" : "";
    while (log.size() < (1u << 20)) {
      log += randomBytes(rng, rng() % 64);
      if (round > 0) log += pieces[rng() % std::size(pieces)];
      if (round > 1) log += garbledSession();
    }
    // Past round 0 without Ctrl-Z, which would end the log at once.
    if (round > 0) std::replace(log.begin(), log.end(), '\x1a', 'z');
    TempDir dir;
    dir.write("dvisitor.ctl", kControl);
    dir.write("tornado.log", log);
    Outcome o = runProgram(dir.path(), {"tornado.log"}, guard);
    expectOrderlyEnd(o, dir, "dvisitor.txt", settingsOf(kControl));
    if (o.status == 1) {
      EXPECT_EQ(o.out, "");
      EXPECT_FALSE(o.err.empty());
    }
    EXPECT_EQ(dir.read("tornado.log"), log);
    if (o.status == 0 && dir.exists("dvisitor.txt")) ++rowsSeen;
  }
  EXPECT_GT(rowsSeen, 0) << "no round got as far as a report";
}

TEST(Faults, LineOf100MiBWithoutCRKeepsMemoryBounded) {
  TempDir dir;
  dir.write("dvisitor.ctl", kControl);
  {
    std::string start = todaySeparator() + "\r\n" + session("10:05:20", "Ivan", "15 мин., 120/5");
    start.resize(start.size() - 2);  // the session line goes on and on
    int fd = ::open((dir / "tornado.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    const std::string chunk(1 << 20, ' ');  // blanks: the upload stays 5
    for (int i = 0; i < 100; ++i)
      ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    ::close(fd);
  }
  Outcome o = runProgram(dir.path(), {"tornado.log"}, guard);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kSuccess);
  EXPECT_EQ(o.err, "");
  // The line is cut at the text limit and still decodes.
  EXPECT_EQ(dir.read("dvisitor.txt"), reportFor(todaySeparator() + "\r\n" +
                                                session("10:05:20", "Ivan", "15 мин., 120/5")));
  EXPECT_LT(o.maxRssKiB, 64 * 1024) << "the program held the line in memory";
}

// ---- memory that runs out ----------------------------------------------------

int gMemoryResource = RLIMIT_AS;
rlim_t gMemoryLimit = 0;
/// A limit of gMemoryLimit bytes on gMemoryResource.
void limitMemory() {
  guard();
  struct rlimit r = {gMemoryLimit, gMemoryLimit};
  if (::setrlimit(gMemoryResource, &r) != 0) ::_exit(126);
}

/// What the run says it was doing when memory ran out.
const std::string kStages[] = {"reading dvisitor.ctl", "looking at the previous report",
                               "creating the report", "reading the log", "writing the report",
                               "putting the report in place",
                               "discarding the report of a day without session lines"};

/// The stage of a line "dvisitor: out of memory while STAGE", or "".
std::string outOfMemoryStage(const std::string& line) {
  for (const std::string& stage : kStages)
    if (line == "dvisitor: out of memory while " + stage + "\n") return stage;
  return "";
}

/// The line of a program that finds no memory before its run begins.
const std::string kOutOfMemory = "dvisitor: out of memory\n";

/// Whether the system's loader gave up before the program began: it
/// exits with 127 and its own words ("error while loading shared
/// libraries", "cannot allocate TLS data structures"), or under the
/// tightest limits the system kills it before it says anything.
bool loaderGaveUp(const Outcome& o) {
  if (o.status == 127) return o.err.rfind("dvisitor: ", 0) != 0;
  return o.signal != 0 && o.out.empty() && o.err.empty();
}

struct MemoryLimit {
  const char* name;
  int resource;
};
void PrintTo(const MemoryLimit& m, std::ostream* os) { *os << m.name; }

class MemoryThatRunsOut : public ::testing::TestWithParam<MemoryLimit> {};

// Under every limit of the address space (RLIMIT_AS) or of the data
// (RLIMIT_DATA: the heap and private mappings), in steps of a page from the
// least at which the system's loader starts the program to the least a run
// of a big day needs, every run ends in order: it succeeds, or fails with
// status 1 and one line that says what it was doing when memory ran out,
// and the previous bulletin is left as it was. Just above the loader's
// least the C++ runtime has no room for even the exception that tells of
// it: the program ends with "out of memory" alone, before it touches a
// file. The check at the same limits never aborts, and its account ends as
// the run's would, for want of memory.
TEST_P(MemoryThatRunsOut, IsAFailureLikeAnyOther) {
  const MemoryLimit& kind = GetParam();
  const std::string log = dayLog(20000);  // a bulletin of 2.1 MiB: both of the report's buffers
  const std::string full = reportFor(log);
  TempDir logs;  // the log is read by every run, from one place
  logs.write("tornado.log", log);
  const std::string logPath = logs / "tornado.log";
  auto within = [&](rlim_t limit, std::vector<std::string> args, const TempDir& dir) {
    dir.write("dvisitor.ctl", kControl);
    dir.write("dvisitor.txt", "old");
    if (args.back() == "LOG") args.back() = logPath;
    gMemoryResource = kind.resource;
    gMemoryLimit = limit;
    return runProgram(dir.path(), args, limitMemory);
  };
  // The least limit, to the page, at which works holds, between low (a
  // page's multiple, where it does not) and high (one, where it does).
  auto least = [](rlim_t low, rlim_t high, auto works) {
    while (high - low > 4096) {
      const rlim_t middle = low + ((high - low) / 2 & ~rlim_t{4095});
      if (works(middle)) high = middle;
      else low = middle;
    }
    return high;
  };
  auto loads = [&](rlim_t limit) { return !loaderGaveUp(within(limit, {"--version"}, TempDir())); };
  auto runs = [&](rlim_t limit) { return within(limit, {"LOG"}, TempDir()).status == 0; };
  constexpr rlim_t kMost = rlim_t{256} << 20;
  if (within(kMost, {"--version"}, TempDir()).status != 0)
    GTEST_SKIP() << "the program does not start within 256 MiB of address space or data "
                    "(a sanitizer's build reserves more)";
  const rlim_t loaded = least(0, kMost, loads);
  const rlim_t enough = least(loaded, kMost, runs);
  ASSERT_GT(enough, loaded + (1 << 20)) << "the run needs its report's buffers beyond its start";

  std::set<std::string> stagesSeen;
  int checksShort = 0, endsBeforeTheRun = 0;
  for (rlim_t limit = loaded; limit <= enough; limit += 4096) {
    SCOPED_TRACE(std::string(kind.name) + " of " + std::to_string(limit) + " bytes");
    TempDir ran;
    const Outcome run = within(limit, {"LOG"}, ran);
    EXPECT_EQ(run.signal, 0);
    if (run.status == 0) {
      EXPECT_EQ(run.out, kSuccess);
      EXPECT_EQ(ran.read("dvisitor.txt"), full);
    } else if (run.err == kOutOfMemory) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(ran.read("dvisitor.txt"), "old");
      ++endsBeforeTheRun;
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      const std::string stage = outOfMemoryStage(run.err);
      EXPECT_NE(stage, "") << run.err;
      stagesSeen.insert(stage);
      // A failing run keeps the previous bulletin, whatever its stage.
      EXPECT_EQ(ran.read("dvisitor.txt"), "old");
      EXPECT_EQ(ran.names(), (std::vector<std::string>{"dvisitor.ctl", "dvisitor.txt"}));
    }

    TempDir checked;
    const Outcome check = within(limit, {"--check", "LOG"}, checked);
    EXPECT_EQ(check.signal, 0) << "the check aborted";
    if (check.err == kOutOfMemory) {
      EXPECT_EQ(check.status, 1);
      EXPECT_EQ(check.out, "");
    } else {
      EXPECT_NE(check.out.find("\nEnd: exit status " + std::to_string(check.status) + "\n"),
                std::string::npos)
          << check.out;
      if (check.status != 0) {
        EXPECT_EQ(check.status, 1);
        EXPECT_NE(check.out.find("  the run would fail for want of memory"), std::string::npos)
            << check.out;
        EXPECT_NE(outOfMemoryStage(check.err), "") << check.err;
        ++checksShort;
      }
    }
    EXPECT_EQ(checked.read("dvisitor.txt"), "old");
  }
  // Memory ran out at least where the day is read and the report's
  // buffer taken, the most a run needs.
  EXPECT_TRUE(stagesSeen.count("reading the log")) << testing::PrintToString(stagesSeen);
  EXPECT_GT(checksShort, 0);
  RecordProperty("least_limit_loaded", std::to_string(loaded));
  RecordProperty("least_limit_for_the_day", std::to_string(enough));
  RecordProperty("runs_out_of_memory_before_the_run", endsBeforeTheRun);
}

INSTANTIATE_TEST_SUITE_P(Faults, MemoryThatRunsOut,
                         ::testing::Values(MemoryLimit{"AddressSpace", RLIMIT_AS},
                                           MemoryLimit{"Data", RLIMIT_DATA}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Faults, ControlFileOfRandomBytes) {
  std::mt19937 rng(866);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string control = randomBytes(rng, 1 + rng() % 4096);
    TempDir dir;
    dir.write("dvisitor.ctl", control);
    dir.write("tornado.log", dayLog(3));
    dir.write("dvisitor.txt", "old");
    Outcome o = runProgram(dir.path(), {"tornado.log"}, guard);
    EXPECT_EQ(o.signal, 0);
    std::size_t lines = testing_support::referenceLines(control).size();
    if (lines % 10 != 0) {
      // Not whole groups of ten: the run ends before it touches the report.
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.out, "");
      expectOneErrorLine(o, "dvisitor.ctl: " + std::to_string(lines) +
                                (lines == 1 ? " line" : " lines") +
                                ", but it must hold groups of ten");
      EXPECT_EQ(dir.read("dvisitor.txt"), "old");
    } else {
      expectOrderlyEnd(o, dir, settingsOf(control).reportDir + "dvisitor.txt",
                       settingsOf(control));
    }
  }
}

TEST(Faults, ControlLinesOfRandomBytesAreTakenAsTheyAre) {
  // Ten lines of any bytes but the line ends, NUL, Ctrl-Z and "/": the
  // report goes to a file whose name has those bytes, in the current
  // directory, with those bytes as colour strings.
  std::mt19937 rng(1251);
  auto line = [&rng] {
    std::string s;
    while (s.size() < 1 + rng() % 30) {
      char c = static_cast<char>(rng() & 0xff);
      if (c != '\r' && c != '\n' && c != '\0' && c != '\x1a' && c != '/') s += c;
    }
    return s;
  };
  std::string control;
  for (int i = 0; i < 10; ++i) control += line() + "\r\n";
  const ControlSettings s = settingsOf(control);
  TempDir dir;
  dir.write("dvisitor.ctl", control);
  dir.write("tornado.log", dayLog(3));
  Outcome o = runProgram(dir.path(), {"tornado.log"}, [] {
    guard();
    ::setenv("LC_ALL", "C.UTF-8", 1);
  });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kSuccess);
  // A line 1 without a "/" at its end is warned of, escaped, its letters
  // in the terminal's encoding.
  const Text warning = reportDirWarning(s.reportDir);
  EXPECT_EQ(o.err, warning.empty() ? ""
                                   : utf8FromCp866("dvisitor: warning: dvisitor.ctl " + warning) + "\n");
  for (char c : o.err) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
  expectOrderlyEnd(o, dir, s.reportDir + "dvisitor.txt", s);
  std::string report = dir.read(s.reportDir + "dvisitor.txt");
  std::string head;
  for (const Text& t : headLines(s)) head += t + "\r\n";
  EXPECT_EQ(report.substr(0, head.size()), head);
}

// ---- report paths the system refuses -----------------------------------------

TEST(Faults, ReportPathsTheSystemRefuses) {
  struct Case {
    const char* name;
    std::string line1;
    int status;
    std::string err;  ///< the line on stderr, "" for none
    const char* report;  ///< where the report must be afterwards, or nullptr
  };
  const std::string longPath(5000, 'a');
  const std::string longName(300, 'b');
  const Case cases[] = {
      {"path longer than the system takes", longPath + "/", 1,
       "cannot replace report " + longPath + "/dvisitor.txt: File name too long", nullptr},
      {"file name longer than the system takes", longName, 1,
       "cannot replace report " + longName + "dvisitor.txt: File name too long; dvisitor.ctl " +
           reportDirWarning(longName),
       nullptr},
      {"a file where a directory must be", "dvisitor.ctl/", 1,
       "cannot create report dvisitor.ctl/dvisitor.txt: Not a directory; its directory is line 1 "
       "of dvisitor.ctl, \"dvisitor.ctl/\"",
       nullptr},
      {"line longer than the text limit", std::string(40000, 'c') + "/", 1,
       "dvisitor.ctl line 1 (report directory) is 32767 characters long: the report's path "
       "would be 32779 characters, longer than 32767", nullptr},
      // A NUL cannot be in a file name; the line reader drops it.
      {"NUL in the directory", std::string("o\0ut/", 5), 0, "", "out/dvisitor.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    dir.write("dvisitor.ctl", control(c.line1));
    dir.write("tornado.log", dayLog(3));
    dir.write("dvisitor.txt", "old");
    Outcome o = runProgram(dir.path(), {"tornado.log"}, guard);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.status == 0 ? kSuccess : "");
    if (c.err.empty()) EXPECT_EQ(o.err, "");
    else expectOneErrorLine(o, c.err);
    EXPECT_EQ(dir.read("dvisitor.txt"), "old");  // a report elsewhere leaves this one
    if (c.report) {
      EXPECT_EQ(dir.read(c.report), reportFor(dayLog(3)));
    } else {
      EXPECT_FALSE(dir.exists("out/dvisitor.txt"));
    }
  }
}

}  // namespace
}  // namespace dvisitor
