// The built program, run in a fresh directory for each way a run can end:
// standard output (redirected), exit status and the files left behind.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>

#include "log/day_section.h"
#include "support/control_file.h"
#include "support/cp866.h"
#include "support/log_lines.h"
#include "support/program.h"
#include "version.h"

namespace dvisitor {
namespace {

using testing_support::control;
using testing_support::cp866;
using testing_support::programCommand;
using testing_support::Outcome;
using testing_support::runProgram;
using testing_support::session;
using testing_support::Started;
using testing_support::StartGate;
using testing_support::todaySeparator;
using testing_support::windowsProgram;
using testing_support::yesterdaySeparator;
using testing_support::TempDir;

const std::string kBanner = " Daily Visitors v2.0 for Tornado BBS\r\n";
std::string message(const std::string& text) { return kBanner + " \xfe" + text + "\r\n"; }

const std::string kSuccess = "...ok\r\n" + message(" dvisitor.txt was successfully created!");
const std::string kNoArgument = message(" No command line parameters! Exiting...");
const std::string kNoControl = message(" Can't open file dvisitor.ctl! Exiting...");
const std::string kNoLog = message(" Can't open file tornado.log! Exiting...");

/// A day with two visitors, the sysop and a garbled line among them.
std::string typicalLog() {
  return cp866("Старый журнал\r\n") + yesterdaySeparator() + "\r\n" +
         session("23:59:00", "Yesterday", "5 мин., 1/1") + todaySeparator() + "\r\n" +
         cp866("  08:50:01 Ivan Petrov вошел в систему\r\n") +
         session("09:12:40", "Ivan Petrov", "15 мин., 120/5") +
         session("09:30:00", "Sysop", "3 мин., 0/0") +
         session("09:31:00", "Broken", "no marker here") +
         session("11:20:00", "Anna", "25 мин., 1024/37") + "\x1a" +
         session("12:00:00", "After EOF", "1 мин., 1/1");
}

std::string typicalReport() {
  const char* lines[] = {
      "         ~F~┌───────────────────────────┬──────────┬──────┬──────┬──────┐",
      "         ~F~│~H~ Имя пользователя          ~F~│~H~   Вход   ~F~│~H~  UL  ~F~│~H~  DL  ~F~│~H~ Мин. ~F~│",
      "         ~F~├───────────────────────────┼──────────┼──────┼──────┼──────┤",
      "         ~F~│ ~N~Ivan Petrov               ~F~│ ~T~08:57:40 ~F~│ ~U~5    ~F~│ ~D~120  ~F~│ ~T~15   ~F~│     ",
      "         ~F~│ ~N~Anna                      ~F~│ ~T~10:55:00 ~F~│ ~U~37   ~F~│ ~D~1024 ~F~│ ~T~25   ~F~│     ",
      "         ~F~├───────────────────────────┼──────────┼──────┼──────┼──────┤",
      "         ~F~│ ~S~Всего входов:~S~ 2           ~F~│    ~S~--    ~F~│~S~ 42   ~F~│~S~ 1144 ~F~│~S~ 40   ~F~│  ",
      "         ~F~└───────────────────────────┴──────────┴──────┴──────┴──────┘",
  };
  std::string out;
  for (const char* l : lines) out += cp866(l) + "\r\n";
  return out;
}

TEST(EndToEnd, TypicalDay) {
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  dir.write("dvisitor.txt", "yesterday's report");
  dir.write("tornado.log", typicalLog());
  Outcome o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kSuccess);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalReport());
  EXPECT_EQ(dir.read("tornado.log"), typicalLog());  // the log is only read
}

struct EndCase {
  const char* name;
  std::optional<std::string> controlFile;  ///< dvisitor.ctl, if any
  std::optional<std::string> logFile;      ///< the log, named "tornado.log"
  std::vector<std::string> args;
  int status;
  std::string out;
  std::optional<std::string> report;       ///< dvisitor.txt afterwards, if any
  bool explains;                           ///< a line on standard error
};

/// Test output names the case, not its bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class Ends : public ::testing::TestWithParam<EndCase> {};

TEST_P(Ends, StdoutStatusAndReport) {
  const EndCase& c = GetParam();
  TempDir dir;
  if (c.controlFile) dir.write("dvisitor.ctl", *c.controlFile);
  if (c.logFile) dir.write("tornado.log", *c.logFile);
  dir.write("dvisitor.txt", "old");
  Outcome o = runProgram(dir.path(), c.args);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.out, c.out);
  if (c.report) {
    EXPECT_EQ(dir.read("dvisitor.txt"), *c.report);
  } else {
    EXPECT_FALSE(dir.exists("dvisitor.txt"));
  }
  if (c.explains) {
    EXPECT_EQ(o.err.rfind("dvisitor: ", 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  } else {
    EXPECT_EQ(o.err, "");
  }
}

const std::string kNoSessionLog = todaySeparator() + "\r\n" + cp866("  09:00:00 Ivan вошел\r\n");

INSTANTIATE_TEST_SUITE_P(
    Table, Ends,
    ::testing::Values(
        EndCase{"NoArgument", control(), std::nullopt, {}, 1, kNoArgument, "old", true},
        EndCase{"BlankArgument", control(), std::nullopt, {"  "}, 1, kNoArgument, "old", true},
        EndCase{"NoArgumentNoControl", std::nullopt, std::nullopt, {}, 1, kNoControl, "old", true},
        EndCase{"NoControl", std::nullopt, typicalLog(), {"tornado.log"}, 1, kNoControl, "old", true},
        EndCase{"ShortControl", "a\r\nb\r\n", typicalLog(), {"tornado.log"}, 1, "", "old", true},
        EndCase{"ControlWithExtraBlankLine", control() + "\r\n", typicalLog(), {"tornado.log"}, 1,
                "", "old", true},
        EndCase{"LogNotFound", control(), std::nullopt, {"other.log"}, 1, kNoLog, "", true},
        EndCase{"LogInMissingDirectory", control(), std::nullopt, {"nodir/tornado.log"}, 1, "", "",
                true},
        EndCase{"LogIsADirectory", control(), std::nullopt, {"."}, 1, "", "", true},
        // A day without a bulletin is no failure, and says why.
        EndCase{"NoSessionLine", control(), kNoSessionLog, {"tornado.log"}, 0, "", std::nullopt,
                true},
        EndCase{"NoSeparatorForToday", control(),
                yesterdaySeparator() + "\r\n" + session("10:05:20", "Ivan", "15 мин., 120/5"),
                {"tornado.log"}, 0, "", std::nullopt, true},
        EndCase{"SeparatorIsTheLastLine", control(), "x\r\n" + todaySeparator(), {"tornado.log"},
                0, "", std::nullopt, true},
        EndCase{"ReportDirectoryMissing", control("out/"), typicalLog(), {"tornado.log"}, 1, "",
                "old", true},
        EndCase{"Success", control(), typicalLog(), {"tornado.log"}, 0, kSuccess, typicalReport(),
                false},
        EndCase{"LeadingBlanksInTheTail", control(), typicalLog(), {"   tornado.log"}, 0, kSuccess,
                typicalReport(), false}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(EndToEnd, FirstRunWithoutAPreviousReport) {
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  Outcome o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, kNoLog);
  EXPECT_EQ(dir.read("dvisitor.txt"), "");
  dir.write("tornado.log", typicalLog());
  ::unlink((dir / "dvisitor.txt").c_str());
  o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalReport());
}

TEST(EndToEnd, ArgumentsAreJoinedIntoOnePath) {
  for (std::vector<std::string> args : {std::vector<std::string>{"my log.txt"},
                                        std::vector<std::string>{"my", "log.txt"}}) {
    TempDir dir;
    dir.write("dvisitor.ctl", control());
    dir.write("my log.txt", typicalLog());
    Outcome o = runProgram(dir.path(), args);
    EXPECT_EQ(o.status, 0) << args.size();
    EXPECT_EQ(dir.read("dvisitor.txt"), typicalReport());
  }
}

TEST(EndToEnd, ReportInASubdirectoryAndOnlyTheExcludedUser) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
  dir.write("dvisitor.ctl", control("out/"));
  dir.write("tornado.log", todaySeparator() + "\r\n" + session("09:30:00", "Sysop", "3 мин., 0/0"));
  Outcome o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kSuccess);
  std::string report = dir.read("out/dvisitor.txt");
  EXPECT_EQ(report.find("Sysop"), std::string::npos);
  EXPECT_NE(report.find(cp866("Всего входов:~S~ 0 ")), std::string::npos);
  EXPECT_FALSE(dir.exists("dvisitor.txt"));
}

TEST(EndToEnd, ControlLineWithoutSeparatorGluesTheName) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
  dir.write("dvisitor.ctl", control("out"));
  dir.write("tornado.log", typicalLog());
  Outcome o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(dir.read("outdvisitor.txt"), typicalReport());
  EXPECT_NE(o.err.find("warning: dvisitor.ctl line 1 does not end in "), std::string::npos) << o.err;
}

TEST(EndToEnd, HelpAndVersionTouchNoFile) {
  std::vector<std::string> asks = {"--help", "-h", "--version"};
  if (windowsProgram()) asks.push_back("/?");
  for (const std::string& ask : asks) {
    TempDir dir;
    dir.write("dvisitor.ctl", control());
    dir.write("dvisitor.txt", "yesterday's report");
    dir.write("tornado.log", typicalLog());
    Outcome o = runProgram(dir.path(), {ask});
    EXPECT_EQ(o.status, 0) << ask;
    EXPECT_EQ(o.err, "") << ask;
    if (ask == "--version") {
      EXPECT_EQ(o.out, "dvisitor " DVISITOR_VERSION "\r\n");
    } else {
      EXPECT_EQ(o.out.rfind("Usage: dvisitor LOGPATH\r\n", 0), 0u) << ask << ": " << o.out;
      EXPECT_NE(o.out.find("dvisitor.ctl"), std::string::npos) << ask;
      EXPECT_EQ(o.out.find('\x1b'), std::string::npos) << ask;
    }
    EXPECT_EQ(dir.read("dvisitor.txt"), "yesterday's report") << ask;
  }
  TempDir empty;
  EXPECT_EQ(runProgram(empty.path(), {"--help"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

TEST(EndToEnd, ALogNamedLikeAnOptionIsReadByItsPath) {
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  dir.write("--help", typicalLog());
  Outcome o = runProgram(dir.path(), {"./--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kSuccess);
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalReport());
  // With more beside it, --help is a mistake, unless a file of the whole
  // tail exists.
  o = runProgram(dir.path(), {"--help", "x"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  dir.write("--help x", typicalLog());
  ::unlink((dir / "dvisitor.txt").c_str());
  o = runProgram(dir.path(), {"--help", "x"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalReport());
}

// ---- runs in one directory at the same time ------------------------------

const std::string kLockHeld = "dvisitor: another dvisitor run holds dvisitor.ctl";
const std::string kWaiting =
    "dvisitor: waiting for another dvisitor run, which holds dvisitor.ctl, for up to 30 s ...";

/// The lines of standard error without their ends (LF, or CR LF from the
/// Windows build).
std::vector<std::string> errorLines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = err.find('\n', from)) != std::string::npos; from = end + 1) {
    std::string line = err.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (from < err.size()) lines.push_back(err.substr(from));
  return lines;
}

/// How many tables a report holds: each begins with its top frame line.
std::size_t tablesIn(const std::string& report) {
  const std::string top = cp866("┌");
  std::size_t n = 0;
  for (std::size_t at = 0; (at = report.find(top, at)) != std::string::npos; at += top.size()) ++n;
  return n;
}

TEST(Concurrent, RunsStartedTogetherLeaveOneWholeReport) {
  // A busy day, so that each run has a few hundred KiB to write while the
  // others start.
  std::string log = yesterdaySeparator() + "\r\n" + todaySeparator() + "\r\n";
  for (int i = 0; i < 3000; ++i)
    log += session("10:20:30", "User" + std::to_string(i),
                   std::to_string(i % 50) + " мин., " + std::to_string(i) + "/" +
                       std::to_string(i % 7));
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  dir.write("tornado.log", log);
  ASSERT_EQ(runProgram(dir.path(), {"tornado.log"}).status, 0);
  const std::string whole = dir.read("dvisitor.txt");
  ASSERT_EQ(tablesIn(whole), 1u);

  constexpr int kRuns = 6, kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<Started>> runs;
    {
      StartGate gate;
      for (int i = 0; i < kRuns; ++i)
        runs.push_back(std::make_unique<Started>(dir.path(), std::vector<std::string>{"tornado.log"},
                                                 &gate));
      gate.open();
    }
    for (auto& run : runs) {
      Outcome o = run->finish();
      // A run that waited long says so first.
      std::vector<std::string> said = errorLines(o.err);
      if (!said.empty() && said.front() == kWaiting) said.erase(said.begin());
      if (o.status == 1 && said == std::vector<std::string>{kLockHeld}) {
        EXPECT_EQ(o.out, "") << "round " << round;  // waited in vain, touched nothing
      } else {
        EXPECT_EQ(o.status, 0) << "round " << round << ": " << o.err;
        EXPECT_EQ(o.out, kSuccess) << "round " << round;
        EXPECT_TRUE(said.empty()) << "round " << round << ": " << o.err;
      }
    }
    const std::string report = dir.read("dvisitor.txt");
    ASSERT_TRUE(report == whole) << "round " << round << ": " << report.size() << " bytes in "
                                 << tablesIn(report) << " tables, not " << whole.size()
                                 << " in one";
  }
}

/// Holds the lock of a file the way another run holds it: an flock, which
/// the POSIX program takes, and a write lock on all of it, which is how wine
/// takes the byte-range lock of the Windows program on the Linux file.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock all {};
    all.l_type = F_WRLCK;
    all.l_whence = SEEK_SET;  // from the start to beyond any end
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd_, F_SETLK, &all) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);  // lets go of both
  }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

/// A run that waits for the lock far longer than it should is ended.
void hangGuard() { ::alarm(120); }

TEST(Concurrent, ARunWaitingPastTheBoundEndsAndTouchesNothing) {
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  dir.write("tornado.log", typicalLog());
  struct stat before {}, after {};
  {
    HeldLock lock(dir / "dvisitor.ctl");
    ASSERT_TRUE(lock.held());
    // The holder is halfway through its report.
    const std::string half = typicalReport().substr(0, typicalReport().size() / 2);
    dir.write("dvisitor.txt", half);
    ASSERT_EQ(::stat((dir / "dvisitor.txt").c_str(), &before), 0);

    Outcome o = runProgram(dir.path(), {"tornado.log"}, hangGuard);  // waits the whole bound
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(errorLines(o.err), (std::vector<std::string>{kWaiting, kLockHeld}));
    ASSERT_EQ(::stat((dir / "dvisitor.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // neither deleted nor made anew
    EXPECT_EQ(dir.read("dvisitor.txt"), half);
  }
  // Once the holder is done, the next run goes ahead.
  Outcome o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kSuccess);
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalReport());
}

TEST(Concurrent, AWaitingRunSaysSoOnceAndGoesOnWhenTheLockIsFree) {
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  dir.write("tornado.log", typicalLog());
  auto lock = std::make_unique<HeldLock>(dir / "dvisitor.ctl");
  ASSERT_TRUE(lock->held());
  Started waiting(dir.path(), {"tornado.log"}, nullptr, hangGuard);
  // It says so while it waits; given 25 s here for a slow start (wine).
  bool said = false;
  for (int i = 0; i < 2500 && !said; ++i) {
    said = waiting.errorsSoFar().find("waiting for another dvisitor run") != std::string::npos;
    if (!said) ::usleep(10000);
  }
  EXPECT_TRUE(said) << waiting.errorsSoFar();
  ::usleep(300000);  // and says it once
  lock.reset();
  Outcome o = waiting.finish();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kSuccess);
  EXPECT_EQ(errorLines(o.err), std::vector<std::string>{kWaiting});
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalReport());

  // A check says that a run now would wait, and waits for nobody.
  lock = std::make_unique<HeldLock>(dir / "dvisitor.ctl");
  ASSERT_TRUE(lock->held());
  o = runProgram(dir.path(), {"--check", "tornado.log"}, hangGuard);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_NE(o.out.find("  a run now would wait for another dvisitor run, which holds dvisitor.ctl "
                       "(for up to 30 s; past that it ends with exit status 1 and touches no "
                       "file)"),
            std::string::npos)
      << o.out;
  lock.reset();
  o = runProgram(dir.path(), {"--check", "tornado.log"});
  EXPECT_EQ(o.out.find("would wait"), std::string::npos) << o.out;
}

TEST(Concurrent, OnWindowsAReportHeldOpenElsewhereIsWaitedFor) {
  if (!windowsProgram()) GTEST_SKIP() << "POSIX deletes a file that is open elsewhere";
  // Two BBS directories whose control files name one report directory do
  // not take turns: the first run holds the report open while it waits for
  // more log, and the second run's delete meets it.
  TempDir dir;
  for (const char* sub : {"a", "b", "txt"}) ASSERT_EQ(::mkdir((dir / sub).c_str(), 0755), 0);
  dir.write("a/dvisitor.ctl", control("../txt/"));
  dir.write("b/dvisitor.ctl", control("../txt/"));
  dir.write("b/tornado.log", typicalLog());
  dir.write("txt/dvisitor.txt", "old");
  ASSERT_EQ(::mkfifo((dir / "a/tornado.log").c_str(), 0644), 0);
  // Open at both ends here, so that the run's open does not wait for a writer.
  struct Fd {
    int fd;
    ~Fd() { ::close(fd); }
  } fifo{::open((dir / "a/tornado.log").c_str(), O_RDWR | O_CLOEXEC)};
  ASSERT_GE(fifo.fd, 0);

  Started first(dir / "a", {"tornado.log"}, nullptr, hangGuard);
  // Deleted, then made anew and empty: the first run holds it open.
  auto madeAnew = [&] {
    return dir.exists("txt/dvisitor.txt") && dir.read("txt/dvisitor.txt").empty();
  };
  for (int i = 0; i < 2000 && !madeAnew(); ++i) ::usleep(10000);
  ASSERT_TRUE(madeAnew()) << "the first run did not get to its report";

  Started second(dir / "b", {"tornado.log"}, nullptr, hangGuard);
  ::usleep(1000000);  // time to meet the open report, well within the bound
  // Under wine a FIFO gives no end of file, so the first run is ended here.
  first.signal(SIGKILL);
  first.finish();
  Outcome o = second.finish();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kSuccess);
  EXPECT_EQ(dir.read("txt/dvisitor.txt"), typicalReport());
}

}  // namespace
}  // namespace dvisitor
