// The built program on files that are not what they seem, and on outside
// text that would act on a terminal: a link or a pipe put at the report's
// path between the delete and the create, control lines long enough to
// pass the text limit, control bytes in paths, options and the current
// directory, a control file that is a pipe or a device, a log that is a
// pipe for --check, the ends a check cannot see from the access rights
// alone (a read-only file system, an immutable report, /proc), and a
// control file or a log that another user made a link to a file of
// root's. None may write through a link, read through another's link what
// its owner could not, hang, crash or show a raw byte.

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <signal.h>
#include <thread>

#include "base/visible.h"
#include "support/cp866.h"
#include "support/log_lines.h"
#include "support/ordinary_user.h"
#include "support/program.h"
#include "support/run_cases.h"
#include "support/sessions.h"
#include "support/status_lines.h"

namespace dvisitor {
namespace {

using testing_support::asWritten;
using testing_support::windowsProgram;
using testing_support::cp866;
using testing_support::Outcome;
using testing_support::becomeOrdinaryUser;
using testing_support::programCommand;
using testing_support::runAsOrdinaryUser;
using testing_support::runProgram;
using testing_support::session;
using testing_support::todaySeparator;
using testing_support::TempDir;
using testing_support::whyNoOrdinaryUserRun;

const std::string kColours = "Sysop\r\n~F~\r\n~H~\r\n~N~\r\n~U~\r\n~D~\r\n~T~\r\n~9~\r\n~S~\r\n";
std::string control(const std::string& reportDir) { return reportDir + "\r\n" + kColours; }

std::string dayLog() {
  return todaySeparator() + "\r\n" + session("09:12:40", "Ivan Petrov", "15 мин., 120/5") +
         session("10:00:00", "Anna", "25 мин., 1024/37");
}

const std::string& kSuccess = testing_support::kSuccessScreen;

/// A case that blocks ends in seconds, killed.
void guard() { ::alarm(20); }

/// The one line on standard error, without "dvisitor: " and its end.
std::string errorLine(const Outcome& o) {
  std::string e = o.err;
  while (!e.empty() && (e.back() == '\n' || e.back() == '\r')) e.pop_back();
  return e.rfind("dvisitor: ", 0) == 0 ? e.substr(10) : "(" + o.err + ")";
}

// ---- a link or a pipe put at the report's path -----------------------------

TEST(Planted, NoRunWritesThroughALinkOrWaitsOnAPipePutAtTheReportsPath) {
  // Another user, who may write the report's directory, puts a link to a
  // file only the run's user may write, a dangling link into a directory
  // only it may write, or a pipe at the report's path, over and over, to
  // meet the moment between the run's delete and its create.
  TempDir dir, elsewhere;
  ASSERT_EQ(::mkdir((dir / "txt").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((elsewhere / "private").c_str(), 0700), 0);
  elsewhere.write("secret", "keep");
  ASSERT_EQ(::chmod((elsewhere / "secret").c_str(), 0600), 0);
  dir.write("dvisitor.ctl", control("txt/"));
  dir.write("tornado.log", dayLog());
  const std::string report = dir / "txt/dvisitor.txt";
  const std::string targets[] = {elsewhere / "secret", elsewhere / "private/made"};

  // Wine 8 shows a Linux symbolic link to a Windows program as the file it
  // leads to, and deletes that file through it: the Windows build on
  // Windows meets links as links, and under wine only pipes are planted.
  const bool links = !windowsProgram();
  std::atomic<bool> stop{false};
  std::thread planter([&] {
    for (unsigned i = 0; !stop; ++i) {
      // Planting succeeds only where nothing is, right after a run's
      // delete: most tries fail, and that is their point.
      int planted;
      switch (links ? i % 3 : 2) {
        case 0: planted = ::symlink(targets[0].c_str(), report.c_str()); break;
        case 1: planted = ::symlink(targets[1].c_str(), report.c_str()); break;
        default: planted = ::mkfifo(report.c_str(), 0666);
      }
      static_cast<void>(planted);
    }
  });
  const int runs = windowsProgram() ? 40 : 300;
  int met = 0, written = 0;
  for (int i = 0; i < runs; ++i) {
    Outcome o = runProgram(dir.path(), {"tornado.log"}, guard);
    if (o.signal != 0) {
      ADD_FAILURE() << "run " << i << " hung or crashed, signal " << o.signal;
      break;
    }
    if (o.status == 0) {
      ++written;
      EXPECT_EQ(o.out, kSuccess);
      continue;
    }
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.out, "");
    const std::string e = errorLine(o);
    // Met at the create, or already at the delete (a pipe or link the
    // run deletes is gone; one the system will not delete stays).
    if (e.find("was put there after the previous report was deleted; the report is made only "
               "as a new file") != std::string::npos)
      ++met;
    else
      EXPECT_NE(e.find("cannot "), std::string::npos) << e;
  }
  stop = true;
  planter.join();
  std::ifstream in(targets[0]);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  EXPECT_FALSE(std::filesystem::exists(targets[1]));
  RecordProperty("runs_that_met_a_plant", met);
  RecordProperty("runs_that_wrote", written);
}

// ---- control lines that pass the text limit ---------------------------------

// The cases of support/run_cases.h on the program, those that fail: a run
// and a check alike. (A report directory that fits the text limit is no
// name a system takes.)
TEST(LongControlLines, FailBeforeThePreviousReportIsTouchedAndTheCheckSaysTheSame) {
  for (const testing_support::LongControlLineCase& c : testing_support::longControlLineCases()) {
    if (!c.error) continue;
    SCOPED_TRACE(c.what());
    for (bool check : {false, true}) {
      TempDir dir;
      dir.write("dvisitor.ctl", c.file());
      dir.write("tornado.log", dayLog());
      dir.write("dvisitor.txt", "old");
      std::vector<std::string> args = {"tornado.log"};
      if (check) args.insert(args.begin(), "--check");
      Outcome o = runProgram(dir.path(), args, guard);
      EXPECT_EQ(o.signal, 0) << (check ? "check" : "run");
      EXPECT_EQ(o.status, 1) << o.err;
      EXPECT_EQ(errorLine(o), c.error);
      if (!check) {
        EXPECT_EQ(o.out, "");
      }
      EXPECT_EQ(dir.read("dvisitor.txt"), "old");
    }
  }
}

// ---- no raw byte on the terminal ----------------------------------------------

/// Whether text holds a control byte other than the line ends.
bool holdsControlByte(const std::string& text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7f) return true;
  }
  return false;
}

/// Whether text is UTF-8 throughout (no byte of code page 866 left raw).
bool isUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

void utf8Locale() {
  guard();
  ::setenv("LC_ALL", "C.UTF-8", 1);
}

TEST(Terminal, OutsideTextReachesNeitherStreamRaw) {
  const std::string esc = "\x1b[2J\x1b]0;pwned\x07";
  struct Case {
    const char* what;
    std::string reportDir;              ///< control line 1
    std::vector<std::string> args;
    std::string subdirectory;           ///< where the run starts, made in the test's directory
    bool withControl = true;
    std::string shown;                  ///< a piece of standard error as it must be shown
  };
  const bool windows = windowsProgram();  // paths as the system writes them
  const Case cases[] = {
      {"control line 1", esc + "/", {"tornado.log"}, "", true,
       " report " + visiblePath(esc + "/dvisitor.txt", windows) + ": "},
      {"a log path", "", {"log" + esc}, "", true, visiblePath("log" + esc, windows)},
      {"a --date value", "", {"--date", esc, "tornado.log"}, "", true, "--date \\e[2J"},
      {"an option word", "", {"-" + esc}, "", true, "unknown option -\\e[2J"},
      {"the current directory", "", {"tornado.log"}, "bbs" + esc, false,
       visiblePath("bbs" + esc, windows)},
      {"code page 866 in a path", cp866("Отчёт/"), {"tornado.log"}, "", true,
       "cannot create report Отчёт/dvisitor.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Wine cannot start a program in a directory whose name holds ESC.
    if (!c.subdirectory.empty() && windowsProgram()) continue;
    for (bool check : {false, true}) {
      TempDir top;
      std::string dir = top.path();
      if (!c.subdirectory.empty()) {
        dir = top / c.subdirectory;
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
      }
      if (c.withControl) top.write("dvisitor.ctl", control(c.reportDir));
      top.write("tornado.log", dayLog());
      std::vector<std::string> args = c.args;
      if (check) args.insert(args.begin(), "--check");
      Outcome o = runProgram(dir, args, utf8Locale);
      EXPECT_EQ(o.signal, 0);
      EXPECT_NE(o.status, 0);
      for (const std::string* stream : {&o.out, &o.err})
        EXPECT_FALSE(holdsControlByte(*stream)) << (check ? "check: " : "run: ") << *stream;
      // The status line's square is the program's own byte FEh; what
      // carries outside text is in the terminal's encoding (the console's
      // code page on Windows).
      if (!windowsProgram()) {
        EXPECT_TRUE(isUtf8(o.err)) << o.err;
        if (check) {
          EXPECT_TRUE(isUtf8(o.out)) << o.out;
        }
      }
      EXPECT_NE(o.err.find(asWritten(c.shown)), std::string::npos) << o.err;
    }
  }
}

// ---- a control file or a log that is no plain file ----------------------------

TEST(NotAFile, AControlFileThatIsAPipeOrADeviceEndsTheRunAtOnce) {
  if (windowsProgram()) GTEST_SKIP() << "pipes and devices of a POSIX file system";
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;
    const char* is;
  };
  const Case cases[] = {
      {"a pipe nobody writes",
       [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "dvisitor.ctl").c_str(), 0644), 0); },
       "a pipe (FIFO)"},
      {"a link to /dev/zero",
       [](const TempDir& d) { ASSERT_EQ(::symlink("/dev/zero", (d / "dvisitor.ctl").c_str()), 0); },
       "a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool check : {false, true}) {
      TempDir dir;
      c.make(dir);
      dir.write("tornado.log", dayLog());
      dir.write("dvisitor.txt", "old");
      std::vector<std::string> args = {"tornado.log"};
      if (check) args.insert(args.begin(), "--check");
      Outcome o = runProgram(dir.path(), args, guard);
      EXPECT_EQ(o.signal, 0) << "hung";
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(errorLine(o), "cannot read dvisitor.ctl in " +
                                  std::filesystem::canonical(dir.path()).string() + ": " + c.is +
                                  ", not a plain file");
      EXPECT_EQ(dir.read("dvisitor.txt"), "old");
    }
  }
}

TEST(NotAFile, TheCheckNeverWaitsOnALogThatIsAPipeAndSaysWhatItCouldNotSee) {
  if (windowsProgram()) GTEST_SKIP() << "a FIFO of a POSIX file system";
  TempDir dir;
  dir.write("dvisitor.ctl", control(""));
  dir.write("dvisitor.txt", "old");
  ASSERT_EQ(::mkfifo((dir / "tornado.log").c_str(), 0644), 0);  // nobody writes it
  Outcome o = runProgram(dir.path(), {"--check", "tornado.log"}, utf8Locale);
  EXPECT_EQ(o.signal, 0) << "hung";
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("Log \"tornado.log\": a pipe (FIFO), which the check does not read: its "
                       "lines, the day's separator and the sessions in it are not looked at"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(errorLine(o), "cannot look at tornado.log: a pipe (FIFO), which only the run itself "
                          "may read; what the run finds in it, and how it ends, cannot be "
                          "foreseen");
  EXPECT_EQ(dir.read("dvisitor.txt"), "old");
}

TEST(NotAFile, DosDeviceNamesAreDevicesThatTheCheckRefusesAtOnce) {
  if (!windowsProgram()) GTEST_SKIP() << "the DOS device names of Windows";
  TempDir dir;
  dir.write("dvisitor.ctl", control(""));
  dir.write("dvisitor.txt", "old");
  ASSERT_EQ(::mkdir((dir / "logs").c_str(), 0755), 0);
  for (const char* name : {"CON", "nul", "NUL.txt", "aux.log", "PRN", "COM1", "com9.txt", "LPT1",
                           "logs\\lpt9.log", "C:nul", "nul "}) {
    SCOPED_TRACE(name);
    Outcome o = runProgram(dir.path(), {"--check", name}, guard);
    EXPECT_EQ(o.signal, 0) << "hung";
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(errorLine(o), "cannot look at " + std::string(name) +
                                ": a device, which only the run itself may read; what the run "
                                "finds in it, and how it ends, cannot be foreseen");
    EXPECT_NE(o.out.find("Log \"" + std::string(name) + "\": a device, which the check does not read"),
              std::string::npos)
        << o.out;
  }
  // The run reads the null device as the POSIX run reads /dev/null.
  for (const char* name : {"NUL", "nul.txt"}) {
    Outcome o = runProgram(dir.path(), {name}, guard);
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.err.find(": no line of " + std::string(name) + " opens that day"), std::string::npos)
        << o.err;
  }
  EXPECT_FALSE(dir.exists("dvisitor.txt")) << "no bulletin is left";
}

TEST(NotAFile, TheSystemsOwnTextsAreInTheCodePageOfTheRestOfTheLine) {
  if (!windowsProgram()) GTEST_SKIP() << "the system's texts of Windows";
  TempDir dir;  // no control file
  Outcome o = runProgram(dir.path(), {"tornado.log"}, guard);
  const std::string line = errorLine(o);
  const std::string text = line.substr(line.rfind(": ") + 2);
  ASSERT_FALSE(text.empty()) << line;
  const char* page = std::getenv("DVISITOR_CODE_PAGE");
  if (page && std::string(page) == "866") {
    // Russian: letters of code page 866 (80h-AFh, E0h-F1h), none lost.
    EXPECT_EQ(text.find('?'), std::string::npos) << line;
    bool letters = false;
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 0x80) {
        EXPECT_TRUE(b <= 0xaf || (b >= 0xe0 && b <= 0xf1)) << line;
      }
      letters = letters || b >= 0x80;
    }
    EXPECT_TRUE(letters) << line;
  } else {
    EXPECT_EQ(text, "File not found") << "wine's English text";
  }
}

// ---- what the access rights do not tell ---------------------------------------

/// Sets or clears a file's immutable flag; false where the file system or
/// the user may not.
bool setImmutable(const std::string& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

TEST(CheckForesees, WhatTheRightsDoNotTell) {
  if (windowsProgram()) GTEST_SKIP() << "file systems of the POSIX build";
  struct Case {
    const char* what;
    std::string reportDir;
    /// Makes the case in dir; false when this system cannot.
    std::function<bool(const TempDir&)> make;
    std::function<void(const TempDir&)> undo = [](const TempDir&) {};
  };
  const Case cases[] = {
      {"a read-only file system, with no previous report", "ro/",
       [](const TempDir& d) {
         return ::mkdir((d / "ro").c_str(), 0755) == 0 &&
                ::mount("tmpfs", (d / "ro").c_str(), "tmpfs", MS_RDONLY, nullptr) == 0;
       },
       [](const TempDir& d) { ::umount((d / "ro").c_str()); }},
      {"a read-only file system, with a previous report", "ro/",
       [](const TempDir& d) {
         if (::mkdir((d / "ro").c_str(), 0755) != 0 ||
             ::mount("tmpfs", (d / "ro").c_str(), "tmpfs", 0, nullptr) != 0)
           return false;
         d.write("ro/dvisitor.txt", "old");
         return ::mount("tmpfs", (d / "ro").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
       },
       [](const TempDir& d) { ::umount((d / "ro").c_str()); }},
      {"an immutable previous report", "",
       [](const TempDir& d) {
         d.write("dvisitor.txt", "old");
         return setImmutable(d / "dvisitor.txt", true);
       },
       [](const TempDir& d) { setImmutable(d / "dvisitor.txt", false); }},
      {"a report directory under /proc", "/proc/", [](const TempDir&) { return true; }},
      {"a report directory under /sys", "/sys/", [](const TempDir&) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Outcome> outcomes[2];
    for (bool check : {true, false}) {
      TempDir dir;
      dir.write("dvisitor.ctl", control(c.reportDir));
      dir.write("tornado.log", dayLog());
      if (!c.make(dir)) {
        c.undo(dir);
        break;
      }
      std::vector<std::string> args = {"tornado.log"};
      if (check) args.insert(args.begin(), "--check");
      outcomes[check] = runProgram(dir.path(), args, guard);
      c.undo(dir);
    }
    if (!outcomes[0] || !outcomes[1]) {
      std::cout << "[ NOTE ] " << c.what << ": cannot be made here\n";
      continue;
    }
    EXPECT_EQ(outcomes[1]->status, outcomes[0]->status);
    EXPECT_EQ(outcomes[1]->err, outcomes[0]->err);
    EXPECT_NE(outcomes[0]->status, 0) << "the case must fail the run";
  }
}

// ---- links another user made -------------------------------------------------

/// Makes a symbolic link at link to target as the user nobody would, who
/// may write the BBS directory.
void linkAsNobody(const std::string& target, const std::string& link) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    becomeOrdinaryUser();
    ::_exit(::symlink(target.c_str(), link.c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nobody could not link " << link;
}

/// The line of a link that the run does not follow.
std::string refusedLink(const std::string& opened, const std::string& link, const char* leadsTo) {
  return "cannot open " + opened + ": " + link + " is a symbolic link of user nobody to " +
         leadsTo + " of user root, and a link is followed only where its owner is root, the "
         "run's user or the owner of what it leads to; if the link is yours, give it to one "
         "of them (chown -h root " + link + ") or put what it leads to in its place";
}

// A run as root in a BBS directory that the user nobody may write: nobody
// makes dvisitor.ctl, the log or a directory on the log's path a link to
// what only root may read. The run follows a link only where its owner is
// root, the run's user or the owner of what it leads to, so no byte of
// root's reaches the bulletin that every caller reads; the line says which
// link and how to mend it. A control file or a log so refused costs no
// bulletin: both are judged before the bulletin is touched. The sysop's own links,
// root's and nobody's to nobody's files, are followed as before, for a run
// as root and as nobody.
TEST(Links, AnotherUsersLinkIsFollowedOnlyToWhatTheyOwn) {
  if (windowsProgram()) GTEST_SKIP() << "symbolic links of a POSIX file system";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, whose run meets the links of another user";
  if (const std::string& why = whyNoOrdinaryUserRun(); !why.empty())
    GTEST_SKIP() << "needs the user nobody: " << why;
  const struct passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // Ten lines of root's that would serve as a control file: the report in
  // the BBS directory, with nine of them in it.
  std::string secretLines = "\r\n";
  for (int i = 1; i < 10; ++i) secretLines += "SECRET " + std::to_string(i) + "\r\n";
  const std::string secretLog = todaySeparator() + "\r\n" + session("09:12:40", "SECRET", "15 мин., 120/5");
  TempDir plain;
  plain.write("dvisitor.ctl", control(""));
  plain.write("tornado.log", dayLog());
  ASSERT_EQ(runProgram(plain.path(), {"tornado.log"}, guard).status, 0);
  const std::string bulletin = plain.read("dvisitor.txt");

  enum class Ends { Refused, Written };
  struct Case {
    const char* what;
    /// Makes the links in the BBS directory bbs; root's files are in root.
    std::function<void(const TempDir& bbs, const TempDir& root)> make;
    std::string logPath;
    Ends ends;
    std::string opened, link;  ///< for a refusal: the path opened, the link refused
    const char* leadsTo = "a file";
    bool asNobody = false;     ///< the run is nobody's, not root's
  };
  auto nobodyOwns = [&](const std::string& path) {
    ASSERT_EQ(::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  };
  const Case cases[] = {
      {"dvisitor.ctl: nobody's link to root's file of mode 600",
       [&](const TempDir& bbs, const TempDir& root) {
         root.write("secret", secretLines);
         ASSERT_EQ(::chmod((root / "secret").c_str(), 0600), 0);
         bbs.write("tornado.log", dayLog());
         linkAsNobody(root / "secret", bbs / "dvisitor.ctl");
       },
       "tornado.log", Ends::Refused, "dvisitor.ctl in {bbs}", "dvisitor.ctl"},
      {"the log: nobody's link to root's log of mode 600",
       [&](const TempDir& bbs, const TempDir& root) {
         root.write("tornado.log", secretLog);
         ASSERT_EQ(::chmod((root / "tornado.log").c_str(), 0600), 0);
         bbs.write("dvisitor.ctl", control(""));
         linkAsNobody(root / "tornado.log", bbs / "tornado.log");
       },
       "tornado.log", Ends::Refused, "tornado.log", "tornado.log"},
      {"a directory of the log's path: nobody's link to root's directory of mode 700",
       [&](const TempDir& bbs, const TempDir& root) {
         root.write("tornado.log", secretLog);
         bbs.write("dvisitor.ctl", control(""));
         linkAsNobody(root.path(), bbs / "logs");
       },
       "logs/tornado.log", Ends::Refused, "logs/tornado.log", "logs", "a directory"},
      {"root's link to nobody's link to root's file",
       [&](const TempDir& bbs, const TempDir& root) {
         root.write("secret", secretLines);
         bbs.write("tornado.log", dayLog());
         linkAsNobody(root / "secret", bbs / "ctl");
         ASSERT_EQ(::symlink("ctl", (bbs / "dvisitor.ctl").c_str()), 0);
       },
       "tornado.log", Ends::Refused, "dvisitor.ctl in {bbs}", "ctl"},
      // The rule looks at owners alone, never at what nobody may read.
      {"nobody's link to root's file that everyone may read",
       [&](const TempDir& bbs, const TempDir& root) {
         root.write("dvisitor.ctl", control(""));
         ASSERT_EQ(::chmod((root / "dvisitor.ctl").c_str(), 0644), 0);
         ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
         bbs.write("tornado.log", dayLog());
         linkAsNobody(root / "dvisitor.ctl", bbs / "dvisitor.ctl");
       },
       "tornado.log", Ends::Refused, "dvisitor.ctl in {bbs}", "dvisitor.ctl"},
      {"root's links to root's files",
       [&](const TempDir& bbs, const TempDir& root) {
         root.write("dvisitor.ctl", control(""));
         root.write("tornado.log", dayLog());
         ASSERT_EQ(::symlink((root / "dvisitor.ctl").c_str(), (bbs / "dvisitor.ctl").c_str()), 0);
         ASSERT_EQ(::symlink(root.path().c_str(), (bbs / "logs").c_str()), 0);
       },
       "logs/tornado.log", Ends::Written, "", ""},
      {"nobody's links to nobody's files",
       [&](const TempDir& bbs, const TempDir&) {
         bbs.write("ctl", control(""));
         bbs.write("day.log", dayLog());
         nobodyOwns(bbs / "ctl");
         nobodyOwns(bbs / "day.log");
         linkAsNobody("ctl", bbs / "dvisitor.ctl");
         linkAsNobody("day.log", bbs / "tornado.log");
       },
       "tornado.log", Ends::Written, "", ""},
      {"a run as nobody: root's links to nobody's files",
       [&](const TempDir& bbs, const TempDir&) {
         bbs.write("ctl", control(""));
         bbs.write("day.log", dayLog());
         nobodyOwns(bbs / "ctl");
         nobodyOwns(bbs / "day.log");
         nobodyOwns(bbs / "dvisitor.txt");
         ASSERT_EQ(::symlink("ctl", (bbs / "dvisitor.ctl").c_str()), 0);
         ASSERT_EQ(::symlink("day.log", (bbs / "tornado.log").c_str()), 0);
       },
       "tornado.log", Ends::Written, "", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool check : {false, true}) {
      SCOPED_TRACE(check ? "check" : "run");
      TempDir bbs, root;
      ASSERT_EQ(::chmod(bbs.path().c_str(), 0777), 0);  // nobody may write it
      bbs.write("dvisitor.txt", "old");
      c.make(bbs, root);
      if (HasFatalFailure()) return;
      std::vector<std::string> args = {c.logPath};
      if (check) args.insert(args.begin(), "--check");
      const Outcome o = c.asNobody ? runAsOrdinaryUser(bbs.path(), args, guard)
                                   : runProgram(bbs.path(), args, guard);
      EXPECT_EQ(o.signal, 0);
      const std::string left = bbs.read("dvisitor.txt");
      EXPECT_EQ(left.find("SECRET"), std::string::npos);
      EXPECT_EQ(o.out.find("SECRET"), std::string::npos) << o.out;
      if (c.ends == Ends::Written) {
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(left, check ? "old" : bulletin);
        continue;
      }
      std::string opened = c.opened;
      if (const std::size_t at = opened.find("{bbs}"); at != std::string::npos)
        opened.replace(at, 5, std::filesystem::canonical(bbs.path()).string());
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(errorLine(o), refusedLink(opened, c.link, c.leadsTo));
      // Both are refused before the bulletin is touched.
      EXPECT_EQ(left, "old");
      // Nothing is done to the link or to what it leads to.
      EXPECT_TRUE(std::filesystem::is_symlink(bbs / c.link));
    }
  }
}

// ---- what another user's links, pipes and names lead to --------------------

/// Runs what in a child as the user nobody; whether it returned true.
bool asNobody(const std::function<bool()>& what) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    becomeOrdinaryUser();
    ::_exit(what() ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Writes text to the file path; whether all of it was written.
bool writeFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && written;
}

/// A process of the user nobody in a user and mount namespace of its own,
/// its current directory a tmpfs of its own in which tornado.log and
/// dvisitor.ctl are bound on files of root's: what the user can show a
/// run of root's, through /proc/PID/cwd, as a directory of their own.
class NobodysNamespace {
 public:
  NobodysNamespace(const std::string& dir, const std::string& log, const std::string& ctl) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      becomeOrdinaryUser();
      // A process that changed its user is kept from its own /proc files
      // until it says otherwise (or executes a program).
      ::prctl(PR_SET_DUMPABLE, 1);
      const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
      const bool made =
          ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
          writeFile("/proc/self/setgroups", "deny") &&
          writeFile("/proc/self/uid_map", "0 " + uid + " 1") &&
          writeFile("/proc/self/gid_map", "0 " + gid + " 1") &&
          ::mount("none", dir.c_str(), "tmpfs", 0, "mode=755") == 0 &&
          writeFile(dir + "/tornado.log", "") && writeFile(dir + "/dvisitor.ctl", "") &&
          ::mount(log.c_str(), (dir + "/tornado.log").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
          ::mount(ctl.c_str(), (dir + "/dvisitor.ctl").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
          ::chdir(dir.c_str()) == 0;
      const char said = made ? 'y' : 'n';
      if (::write(ready[1], &said, 1) != 1 || !made) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char said = 'n';
    ready_ = pid_ > 0 && ::read(ready[0], &said, 1) == 1 && said == 'y';
    ::close(ready[0]);
  }
  ~NobodysNamespace() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  NobodysNamespace(const NobodysNamespace&) = delete;
  NobodysNamespace& operator=(const NobodysNamespace&) = delete;
  bool ready() const { return ready_; }
  /// Its current directory, as the system's link to it.
  std::string cwd() const { return "/proc/" + std::to_string(pid_) + "/cwd"; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

/// The log of the next run that inherits it as a pipe at descriptor 7,
/// as `dvisitor <(zcat old.log.gz)` does.
std::string gPipedLog;
void pipeTheLogToDescriptor7() {
  int fds[2];
  if (::pipe(fds) != 0 ||
      ::write(fds[1], gPipedLog.data(), gPipedLog.size()) != static_cast<ssize_t>(gPipedLog.size()) ||
      ::close(fds[1]) != 0 || (fds[0] != 7 && (::dup2(fds[0], 7) != 7 || ::close(fds[0]) != 0)))
    ::_exit(125);
  guard();
}

// A run as root in a BBS directory that the user nobody may write: what
// the path leads to is judged, not only its links. Through nobody's link
// the path ends only in a file of nobody's; the system's links into a
// process of nobody's (the way into a mount namespace the user made) are
// not followed; a pipe of nobody's is not read, nor a device through
// nobody's link; a second name of a file, which any user who may write
// the directory can give, is not followed. Each is refused before the
// bulletin is touched, by the run and by the check, with nothing read
// and nothing waited for. A pipe of the run's own user, the pipe of
// <(...), and the BBS user's own files in the usual set-up still work.
TEST(Untrusted, WhatAnotherUsersLinkPipeOrNameLeadsToIsJudged) {
  if (windowsProgram()) GTEST_SKIP() << "links, pipes and mount namespaces of a POSIX system";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, whose run meets the files of another user";
  if (const std::string& why = whyNoOrdinaryUserRun(); !why.empty())
    GTEST_SKIP() << "needs the user nobody: " << why;
  const struct passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  std::string secretLines = "\r\n";
  for (int i = 1; i < 10; ++i) secretLines += "SECRET " + std::to_string(i) + "\r\n";
  const std::string secretLog = todaySeparator() + "\r\n" + session("09:12:40", "SECRET", "15 мин., 120/5");
  TempDir plain;
  plain.write("dvisitor.ctl", control(""));
  plain.write("tornado.log", dayLog());
  ASSERT_EQ(runProgram(plain.path(), {"tornado.log"}, guard).status, 0);
  const std::string bulletin = plain.read("dvisitor.txt");

  /// Root's files of mode 600, in a directory that nobody may only enter.
  struct Root {
    TempDir dir;
    std::string log = dir / "secret.log", ctl = dir / "secret.ctl";
  };
  struct Case {
    const char* what;
    /// Makes the BBS directory bbs what the case says; ns, where the case
    /// needs one, is made first; returns the run's arguments.
    std::function<std::vector<std::string>(const TempDir& bbs, const Root& root,
                                           const NobodysNamespace* ns)>
        make;
    std::string refusal;  ///< in the line of the refusal; "" where the run is to work
    bool inNamespace = false;
    bool check = true;    ///< --check too (a pipe is for the run alone)
  };
  auto nobodyOwns = [&](const std::string& path) {
    ASSERT_EQ(::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  };
  const Case cases[] = {
      {"nobody's link to nobody's directory, in which a file of root's is the log",
       [&](const TempDir& bbs, const Root& root, const NobodysNamespace*) {
         EXPECT_EQ(::mkdir((bbs / "nd").c_str(), 0755), 0);
         nobodyOwns(bbs / "nd");
         EXPECT_EQ(::link(root.log.c_str(), (bbs / "nd/tornado.log").c_str()), 0);
         linkAsNobody("nd", bbs / "logs");
         return std::vector<std::string>{"logs/tornado.log"};
       },
       "logs is a symbolic link of user nobody, and the path through it ends in a file of user root"},
      {"nobody's link into their own mount namespace, where root's file is bound as the log",
       [&](const TempDir& bbs, const Root&, const NobodysNamespace* ns) {
         linkAsNobody(ns->cwd(), bbs / "logs");
         return std::vector<std::string>{"logs/tornado.log"};
       },
       " is a link of the system into a process of user nobody", true},
      {"-C through nobody's link into their mount namespace, where root's file is dvisitor.ctl",
       [&](const TempDir& bbs, const Root&, const NobodysNamespace* ns) {
         linkAsNobody(ns->cwd(), bbs / "logs");
         return std::vector<std::string>{"-C", "logs", "tornado.log"};
       },
       "cannot change to directory logs: ", true},
      {"nobody's pipe (FIFO) as the log",
       [&](const TempDir& bbs, const Root&, const NobodysNamespace*) {
         EXPECT_TRUE(asNobody([&] { return ::mkfifo((bbs / "tornado.log").c_str(), 0666) == 0; }));
         return std::vector<std::string>{"tornado.log"};
       },
       "it is a pipe (FIFO) of user nobody"},
      {"nobody's link to /dev/zero as the log",
       [&](const TempDir& bbs, const Root&, const NobodysNamespace*) {
         linkAsNobody("/dev/zero", bbs / "tornado.log");
         return std::vector<std::string>{"tornado.log"};
       },
       "tornado.log is a symbolic link of user nobody to a file of user root"},
      {"a second name of root's file of mode 600 as the log",
       [&](const TempDir& bbs, const Root& root, const NobodysNamespace*) {
         EXPECT_EQ(::link(root.log.c_str(), (bbs / "tornado.log").c_str()), 0);
         return std::vector<std::string>{"tornado.log"};
       },
       "it is a file of user root with 2 names (hard links) in a directory that another user may write"},
      {"a second name of root's file of mode 600 as dvisitor.ctl",
       [&](const TempDir& bbs, const Root& root, const NobodysNamespace*) {
         EXPECT_EQ(::unlink((bbs / "dvisitor.ctl").c_str()), 0);
         EXPECT_EQ(::link(root.ctl.c_str(), (bbs / "dvisitor.ctl").c_str()), 0);
         return std::vector<std::string>{"tornado.log"};
       },
       "it is a file of user root with 2 names (hard links) in a directory that another user may write"},
      {"a pipe (FIFO) of root's, the run's user, as the log",
       [&](const TempDir& bbs, const Root&, const NobodysNamespace*) {
         EXPECT_EQ(::mkfifo((bbs / "tornado.log").c_str(), 0600), 0);
         return std::vector<std::string>{"tornado.log"};
       },
       "", false, false},
      {"<(...): a pipe the run inherits",
       [&](const TempDir&, const Root&, const NobodysNamespace*) {
         gPipedLog = dayLog();
         return std::vector<std::string>{"/dev/fd/7"};
       },
       "", false, false},
      {"the usual set-up: the BBS user's directory, control file and log",
       [&](const TempDir& bbs, const Root&, const NobodysNamespace*) {
         EXPECT_EQ(::chmod(bbs.path().c_str(), 0755), 0);
         nobodyOwns(bbs.path());
         bbs.write("tornado.log", dayLog());
         nobodyOwns(bbs / "tornado.log");
         nobodyOwns(bbs / "dvisitor.ctl");
         return std::vector<std::string>{"tornado.log"};
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool check : {false, true}) {
      if (check && !c.check) continue;
      SCOPED_TRACE(check ? "check" : "run");
      TempDir bbs;
      Root root;
      ASSERT_EQ(::chmod(root.dir.path().c_str(), 0711), 0);  // nobody may only enter it
      root.dir.write("secret.log", secretLog);
      root.dir.write("secret.ctl", secretLines);
      ASSERT_EQ(::chmod(root.log.c_str(), 0600), 0);
      ASSERT_EQ(::chmod(root.ctl.c_str(), 0600), 0);
      ASSERT_EQ(::chmod(bbs.path().c_str(), 0777), 0);  // nobody may write it
      bbs.write("dvisitor.ctl", control(""));
      bbs.write("dvisitor.txt", "old");
      std::optional<NobodysNamespace> ns;
      if (c.inNamespace) {
        ASSERT_EQ(::mkdir((bbs / "ns").c_str(), 0755), 0);
        nobodyOwns(bbs / "ns");
        ns.emplace(bbs / "ns", root.log, root.ctl);
        if (!ns->ready()) {
          // Where the system allows none, the attack cannot be made either.
          RecordProperty("skipped", "user nobody may not make a user and mount namespace here");
          continue;
        }
      }
      std::vector<std::string> args = c.make(bbs, root, ns ? &*ns : nullptr);
      if (HasFatalFailure()) return;
      if (check) args.insert(args.begin(), "--check");
      std::optional<std::thread> writer;
      if (c.refusal.empty() && ::access((bbs / "tornado.log").c_str(), F_OK) == 0 &&
          std::filesystem::is_fifo(bbs / "tornado.log")) {
        // The pipe's writer comes when the run has opened it.
        writer.emplace([&] {
          for (int tries = 0; tries < 2000; ++tries) {
            const int fd = ::open((bbs / "tornado.log").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
              const std::string log = dayLog();
              ::fcntl(fd, F_SETFL, 0);
              EXPECT_EQ(::write(fd, log.data(), log.size()), static_cast<ssize_t>(log.size()));
              ::close(fd);
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        });
      }
      const Outcome o =
          runProgram(bbs.path(), args, args.back() == "/dev/fd/7" ? pipeTheLogToDescriptor7 : guard);
      if (writer) writer->join();
      EXPECT_EQ(o.signal, 0) << "hung or crashed";
      const std::string left = bbs.read("dvisitor.txt");
      for (const std::string* text : {&left, &o.out, &o.err})
        EXPECT_EQ(text->find("SECRET"), std::string::npos) << *text;
      if (c.refusal.empty()) {
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(left, check ? "old" : bulletin);
        continue;
      }
      EXPECT_EQ(o.status, 1);
      EXPECT_NE(o.err.find(c.refusal), std::string::npos) << o.err;
      EXPECT_EQ(left, "old");  // refused before the bulletin is touched
    }
  }
}

}  // namespace
}  // namespace dvisitor
