// The built program, run in a fresh directory for each way a run can end:
// standard output (redirected), exit status and the files left behind.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "control/control_check.h"
#include "log/day_section.h"
#include "log/session.h"
#include "log/survey.h"
#include "platform/platform.h"
#include "support/control_file.h"
#include "support/cp866.h"
#include "support/holding_run.h"
#include "support/log_lines.h"
#include "support/plain_bulletin.h"
#include "support/program.h"
#include "support/status_lines.h"
#include "text/code_pages.h"
#include "version.h"

namespace dvisitor {
namespace {

using testing_support::asWritten;
using testing_support::control;
using testing_support::cp866;
using testing_support::hangGuard;
using testing_support::HoldingRun;
using testing_support::plainBulletin;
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

using testing_support::screenText;
const std::string& kSuccess = testing_support::kSuccessScreen;
const std::string kNoArgument = screenText(testing_support::kNoArgumentStatus);
const std::string kNoControl = screenText(testing_support::kNoControlStatus);
const std::string kNoLog = screenText(testing_support::kNoLogStatus);

/// A day with two visitors, the sysop and a session line that cannot be
/// read among them, ...
std::string typicalLog() {
  // What the report must leave out is mixed in with what it must keep: yesterday's session, a
  // login line without a session, the sysop, a line without the expected fields, and a session
  // after the 0x1A byte, the DOS end-of-file mark. That leaves two sessions, Ivan Petrov's and
  // Anna's.
  return cp866("Старый журнал\r\n") + yesterdaySeparator() + "\r\n" +
         session("23:59:00", "Yesterday", "5 мин., 1/1") + todaySeparator() + "\r\n" +
         cp866("  08:50:01 Ivan Petrov вошел в систему\r\n") +
         session("09:12:40", "Ivan Petrov", "15 мин., 120/5") +
         session("09:30:00", "Sysop", "3 мин., 0/0") +
         session("09:31:00", "Broken", "no marker here") +
         session("11:20:00", "Anna", "25 мин., 1024/37") + "\x1a" +
         session("12:00:00", "After EOF", "1 мин., 1/1");
}

/// The lines of standard error without their ends (LF, or CR LF from the
/// Windows build).
std::vector<std::string> errorLines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // Each step takes the text up to the next '\n' and goes on behind it: "a\r\nb" gives "a" in the
  // loop, and the unfinished "b" is added after it. Empty lines are kept, so a stray one makes a
  // comparison fail.
  for (std::size_t end; (end = err.find('\n', from)) != std::string::npos; from = end + 1) {
    std::string line = err.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (from < err.size()) lines.push_back(err.substr(from));
  return lines;
}

/// ... which the run names on standard error, in the code page the program
/// writes it in, and the session after the Ctrl-Z, which it does not read.
std::vector<std::string> typicalWarnings() {
  return {asWritten("dvisitor: warning: a session line cannot be read and is left out of the "
                    "bulletin: line 8 of tornado.log, \"Broken\", has no \"ми\" after its "
                    "minutes online"),
          "dvisitor: warning: tornado.log ends at a Ctrl-Z (1Ah) after line 9, and the line "
          "after it is not read"};
}

/// lines, then the typical log's warnings.
std::vector<std::string> thenTypicalWarnings(std::vector<std::string> lines) {
  for (std::string& w : typicalWarnings()) lines.push_back(std::move(w));
  return lines;
}

/// The bulletin of typicalLog() as the plain rules lay it: what every run
/// on it leaves, whatever its paths, locks and arguments.
std::string typicalBulletin() {
  return plainBulletin(control(), typicalLog(), todaySeparator()).value();
}

/// The same, as its bytes have always been.
std::string typicalReport() {
  // The time column is the logged time less the minutes: 09:12:40 less 15 min. gives 08:57:40, and
  // 11:20:00 less 25 min. gives 10:55:00. In "120/5" the first number goes to DL and the second to
  // UL, so the totals are 5 + 37 = 42 UL, 120 + 1024 = 1144 DL and 15 + 25 = 40 minutes over 2
  // entries. The blanks at the ends of rows differ, and they count because the report is compared
  // byte for byte.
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
  EXPECT_EQ(errorLines(o.err), typicalWarnings());
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalReport());
  EXPECT_EQ(typicalBulletin(), typicalReport());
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
  int explains;                            ///< lines on standard error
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
  if (c.explains > 0) {
    EXPECT_EQ(o.err.rfind("dvisitor: ", 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), c.explains) << o.err;
  } else {
    EXPECT_EQ(o.err, "");
  }
}

// Today's separator is there, but what follows is a login and not a session line, so the day
// exists and has nothing to report.
const std::string kNoSessionLog = todaySeparator() + "\r\n" + cp866("  09:00:00 Ivan вошел\r\n");

INSTANTIATE_TEST_SUITE_P(
    Table, Ends,
    ::testing::Values(
        EndCase{"NoArgument", control(), std::nullopt, {}, 1, kNoArgument, "old", 1},
        EndCase{"BlankArgument", control(), std::nullopt, {"  "}, 1, kNoArgument, "old", 1},
        EndCase{"NoArgumentNoControl", std::nullopt, std::nullopt, {}, 1, kNoControl, "old", 1},
        EndCase{"NoControl", std::nullopt, typicalLog(), {"tornado.log"}, 1, kNoControl, "old", 1},
        EndCase{"ShortControl", "a\r\nb\r\n", typicalLog(), {"tornado.log"}, 1, "", "old", 1},
        EndCase{"ControlWithExtraBlankLine", control() + "\r\n", typicalLog(), {"tornado.log"}, 1,
                "", "old", 1},
        // A failure keeps the previous report as it was.
        EndCase{"LogNotFound", control(), std::nullopt, {"other.log"}, 1, kNoLog, "old", 1},
        EndCase{"LogInMissingDirectory", control(), std::nullopt, {"nodir/tornado.log"}, 1, "",
                "old", 1},
        EndCase{"LogIsADirectory", control(), std::nullopt, {"."}, 1, "", "old", 1},
        // A day without a bulletin is no failure, and says why.
        EndCase{"NoSessionLine", control(), kNoSessionLog, {"tornado.log"}, 0, "", std::nullopt,
                1},
        EndCase{"NoSeparatorForToday", control(),
                yesterdaySeparator() + "\r\n" + session("10:05:20", "Ivan", "15 мин., 120/5"),
                {"tornado.log"}, 0, "", std::nullopt, 1},
        EndCase{"SeparatorIsTheLastLine", control(), "x\r\n" + todaySeparator(), {"tornado.log"},
                0, "", std::nullopt, 1},
        EndCase{"ReportDirectoryMissing", control("out/"), typicalLog(), {"tornado.log"}, 1, "",
                "old", 1},
        // the line that cannot be read, and the one after the Ctrl-Z
        EndCase{"Success", control(), typicalLog(), {"tornado.log"}, 0, kSuccess, typicalBulletin(),
                2},
        EndCase{"LeadingBlanksInTheTail", control(), typicalLog(), {"   tornado.log"}, 0, kSuccess,
                typicalBulletin(), 2}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(EndToEnd, FirstRunWithoutAPreviousReport) {
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  Outcome o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, kNoLog);
  EXPECT_FALSE(dir.exists("dvisitor.txt"));  // nor its draft
  EXPECT_FALSE(dir.exists(draftName("dvisitor.txt")));
  dir.write("tornado.log", typicalLog());
  o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalBulletin());
}

TEST(EndToEnd, ArgumentsAreJoinedIntoOnePath) {
  for (std::vector<std::string> args : {std::vector<std::string>{"my log.txt"},
                                        std::vector<std::string>{"my", "log.txt"}}) {
    TempDir dir;
    dir.write("dvisitor.ctl", control());
    dir.write("my log.txt", typicalLog());
    Outcome o = runProgram(dir.path(), args);
    EXPECT_EQ(o.status, 0) << args.size();
    EXPECT_EQ(dir.read("dvisitor.txt"), typicalBulletin());
  }
}

TEST(EndToEnd, ReportInASubdirectoryAndOnlyTheExcludedUser) {
  TempDir dir;
  // The directory has to be made here, since a run whose report directory is missing ends with
  // status 1, as the ReportDirectoryMissing case shows.
  ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
  dir.write("dvisitor.ctl", control("out/"));
  dir.write("tornado.log", todaySeparator() + "\r\n" + session("09:30:00", "Sysop", "3 мин., 0/0"));
  Outcome o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kSuccess);
  std::string report = dir.read("out/dvisitor.txt");
  EXPECT_EQ(report.find("Sysop"), std::string::npos);
  // A day whose sole visitor is excluded still gets a table, with a total of 0. The blank after
  // the 0 makes sure that the number ends there.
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
  EXPECT_EQ(dir.read("outdvisitor.txt"), typicalBulletin());
  EXPECT_NE(o.err.find("warning: dvisitor.ctl line 1 does not end in "), std::string::npos) << o.err;
}

// --help and --version anywhere, whatever stands beside them: the usage or
// the version, status 0, and no file touched.
TEST(EndToEnd, HelpAndVersionTouchNoFile) {
  std::vector<std::string> asks = {"--help", "-h", "--version"};
  // The DOS-style "/?" is tried with the Windows build alone.
  if (windowsProgram()) asks.push_back("/?");
  const std::vector<std::vector<std::string>> besides = {
      {},
      {"tornado.log"},           // after a path
      {"--check"},               // after --check
      {"--check", "tornado.log"},
      {"--date", "yesterday"},   // after --date
      {"--date=2026-12-22", "tornado.log"},
  };
  for (const std::string& ask : asks) {
    for (const std::vector<std::string>& before : besides) {
      // A copy, so that the option goes last and the shared list stays as it is for the next
      // option.
      std::vector<std::string> args = before;
      args.push_back(ask);
      // The joined words go into the trace, so a failure in these nested loops shows the command
      // line it came from.
      std::string shown;
      for (const std::string& a : args) shown += " " + a;
      SCOPED_TRACE(shown);
      TempDir dir;
      dir.write("dvisitor.ctl", control());
      dir.write("dvisitor.txt", "yesterday's report");
      dir.write("tornado.log", typicalLog());
      Outcome o = runProgram(dir.path(), args);
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.err, "");
      if (ask == "--version") {
        // The literals are joined by the compiler, so DVISITOR_VERSION must be a macro that
        // expands to a string literal.
        EXPECT_EQ(o.out, "dvisitor " DVISITOR_VERSION "\r\n");
      } else {
        EXPECT_EQ(o.out.rfind("Usage: dvisitor LOGPATH\r\n", 0), 0u) << o.out;
        EXPECT_NE(o.out.find("dvisitor.ctl"), std::string::npos);
        // No escape character may appear, so the redirected text carries no terminal control
        // sequences.
        EXPECT_EQ(o.out.find('\x1b'), std::string::npos);
      }
      EXPECT_EQ(dir.read("dvisitor.txt"), "yesterday's report");
      // and before a path, as well
      if (before.size() == 1 && before[0] == "tornado.log") {
        // The same two words the other way round must give the same text; this is run for the
        // plain path alone.
        Outcome first = runProgram(dir.path(), {ask, "tornado.log"});
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(first.out, o.out);
        EXPECT_EQ(dir.read("dvisitor.txt"), "yesterday's report");
      }
    }
  }
  // With no control file, log or report at all, help must still succeed, and must not create a
  // file either.
  TempDir empty;
  EXPECT_EQ(runProgram(empty.path(), {"tornado.log", "--help"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

// An unknown option and --help: the one that comes first counts, as GNU
// programs read their words in order.
TEST(EndToEnd, AnUnknownOptionBeforeHelpIsStillAMistake) {
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  dir.write("tornado.log", typicalLog());
  Outcome o = runProgram(dir.path(), {"-x", "--help"});
  // Status 2 marks a mistake on the command line, unlike the 1 of a run that could not do its
  // work.
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("unknown option -x"), std::string::npos) << o.err;
  o = runProgram(dir.path(), {"--help", "-x"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.rfind("Usage: dvisitor LOGPATH\r\n", 0), 0u) << o.out;
  EXPECT_EQ(o.err, "");
  // Checked once for both runs: neither the mistake nor the help may have made a report.
  EXPECT_FALSE(dir.exists("dvisitor.txt"));
}

TEST(EndToEnd, ALogNamedLikeAnOptionIsReadByItsPath) {
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  dir.write("--help", typicalLog());
  Outcome o = runProgram(dir.path(), {"./--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kSuccess);
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalBulletin());
  // An unknown option is a mistake, unless a file of the whole tail
  // exists.
  o = runProgram(dir.path(), {"-x", "x"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  dir.write("-x x", typicalLog());
  ::unlink((dir / "dvisitor.txt").c_str());
  o = runProgram(dir.path(), {"-x", "x"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalBulletin());
}

// ---- runs in one directory at the same time ------------------------------

const std::string kLockHeld = "dvisitor: another dvisitor run holds dvisitor.txt";
// Compared as a whole line after errorLines has removed the line end, so the wording and the 30 s
// must match the program's exactly.
const std::string kWaiting =
    "dvisitor: waiting for another dvisitor run, which holds dvisitor.txt, for up to 30 s ...";


/// How many tables a report holds: each begins with its top frame line.
std::size_t tablesIn(const std::string& report) {
  // The top left corner occurs once in a table, as the other frame lines start with different
  // characters. Two reports run together would therefore count as 2.
  const std::string top = cp866("┌");
  std::size_t n = 0;
  for (std::size_t at = 0; (at = report.find(top, at)) != std::string::npos; at += top.size()) ++n;
  return n;
}

TEST(Concurrent, RunsStartedTogetherLeaveOneWholeReport) {
  // A busy day, so that each run has a few hundred KiB to write while the
  // others start.
  std::string log = yesterdaySeparator() + "\r\n" + todaySeparator() + "\r\n";
  // The numbers vary by row, so that a mixed-up report differs from a whole one: i = 57 gives 7
  // minutes and 57/1. At most 49 minutes are taken from 10:20:30, which keeps each entry within
  // the day.
  for (int i = 0; i < 3000; ++i)
    log += session("10:20:30", "User" + std::to_string(i),
                   std::to_string(i % 50) + " мин., " + std::to_string(i) + "/" +
                       std::to_string(i % 7));
  // One BBS directory, and two (nodes) whose control files name one report
  // directory.
  for (bool twoNodes : {false, true}) {
  SCOPED_TRACE(twoNodes ? "two directories, one report directory" : "one directory");
  TempDir dir;
  std::vector<std::string> nodes = {dir.path()};
  std::string reportName = "dvisitor.txt";
  if (twoNodes) {
    // Each node has its own control file and log, and "../txt/" leads from both to the same
    // report.
    nodes = {dir / "a", dir / "b"};
    for (const char* sub : {"a", "b", "txt"}) ASSERT_EQ(::mkdir((dir / sub).c_str(), 0755), 0);
    reportName = "txt/dvisitor.txt";
  }
  for (const std::string& node : nodes) {
    std::ofstream(node + "/dvisitor.ctl", std::ios::binary) << control(twoNodes ? "../txt/" : "");
    std::ofstream(node + "/tornado.log", std::ios::binary) << log;
  }
  // A single run without rivals makes the report that the later rounds are measured against.
  ASSERT_EQ(runProgram(nodes[0], {"tornado.log"}).status, 0);
  const std::string whole = dir.read(reportName);
  ASSERT_EQ(tablesIn(whole), 1u);

  const int kRuns = 6, kRounds = twoNodes ? 30 : 40;
  for (int round = 0; round < kRounds; ++round) {
    // Declared outside the block below, so that the started runs outlive the gate and can be
    // finished after it is gone.
    std::vector<std::unique_ptr<Started>> runs;
    {
      // All the runs are created before the gate is opened, so that the time spent starting one
      // doesn't give it a head start over the others.
      StartGate gate;
      for (int i = 0; i < kRuns; ++i)
        runs.push_back(std::make_unique<Started>(nodes[i % nodes.size()],
                                                 std::vector<std::string>{"tornado.log"}, &gate));
      gate.open();
    }
    for (auto& run : runs) {
      Outcome o = run->finish();
      // A run that waited long says so first.
      std::vector<std::string> said = errorLines(o.err);
      if (!said.empty() && said.front() == kWaiting) said.erase(said.begin());
      // Two endings are allowed: a run that gave up waiting, with status 1, the lock message and
      // no output, or a full success with nothing more to say. Anything else, such as a success
      // with an extra message, fails.
      if (o.status == 1 && said == std::vector<std::string>{kLockHeld}) {
        EXPECT_EQ(o.out, "") << "round " << round;  // waited in vain, touched nothing
      } else {
        EXPECT_EQ(o.status, 0) << "round " << round << ": " << o.err;
        EXPECT_EQ(o.out, kSuccess) << "round " << round;
        EXPECT_TRUE(said.empty()) << "round " << round << ": " << o.err;
      }
    }
    const std::string report = dir.read(reportName);
    // Comparing with == keeps GoogleTest from printing both reports in full; the sizes and the
    // number of tables tell a torn report from a doubled one.
    ASSERT_TRUE(report == whole) << "round " << round << ": " << report.size() << " bytes in "
                                 << tablesIn(report) << " tables, not " << whole.size()
                                 << " in one";
  }
  }
}

TEST(Concurrent, RunsThatWriteOneReportTakeTurnsWhateverControlFileTheyCameFrom) {
  struct Case {
    const char* what;
    const char* holderDir;  ///< where the holding run starts, under the test's directory
    const char* otherDir;   ///< where the second run starts
    bool saveAnew;          ///< the control file is saved anew, by a rename, meanwhile
  };
  const Case cases[] = {
      {"two BBS directories whose control files name one report directory", "a", "b", false},
      {"the control file saved anew by an editor that renames", "a", "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const char* sub : {"a", "b", "txt"}) ASSERT_EQ(::mkdir((dir / sub).c_str(), 0755), 0);
    dir.write("a/dvisitor.ctl", control("../txt/"));
    // The same directory by another path.
    dir.write("b/dvisitor.ctl", control(dir.path() + "/a/../txt/"));
    dir.write(std::string(c.otherDir) + "/tornado.log", typicalLog());
    dir.write("txt/dvisitor.txt", "old");
    HoldingRun holder(dir / c.holderDir, dir / "txt/dvisitor.txt");
    ASSERT_TRUE(holder.holding()) << "the first run did not get to its report";
    if (c.saveAnew) {
      dir.write("a/dvisitor.ctl.new", control("../txt/"));
      ASSERT_EQ(::rename((dir / "a/dvisitor.ctl.new").c_str(), (dir / "a/dvisitor.ctl").c_str()), 0);
    }
    Started second(dir / c.otherDir, {"tornado.log"}, nullptr, hangGuard);
    ::usleep(2000000);  // ample time to write the report, were it not held
    EXPECT_EQ(dir.read("txt/dvisitor.txt"), "old") << "the second run did not wait its turn";
    holder.end();
    Outcome o = second.finish();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, kSuccess);
    EXPECT_EQ(dir.read("txt/dvisitor.txt"), typicalBulletin());
  }
}

TEST(Concurrent, AWaitingRunSaysSoOnceAndGoesOnWhenTheLockIsFree) {
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  dir.write("tornado.log", typicalLog());
  dir.write("dvisitor.txt", "old");
  auto holder = std::make_unique<HoldingRun>(dir.path(), dir / "dvisitor.txt");
  ASSERT_TRUE(holder->holding());
  Started waiting(dir.path(), {"tornado.log"}, nullptr, hangGuard);
  // It says so while it waits; given 25 s here for a slow start (wine).
  bool said = false;
  for (int i = 0; i < 2500 && !said; ++i) {
    said = waiting.errorsSoFar().find("waiting for another dvisitor run") != std::string::npos;
    if (!said) ::usleep(10000);
  }
  EXPECT_TRUE(said) << waiting.errorsSoFar();
  ::usleep(300000);  // and says it once
  holder.reset();
  Outcome o = waiting.finish();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kSuccess);
  EXPECT_EQ(errorLines(o.err),
            thenTypicalWarnings({kWaiting}));
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalBulletin());

  // A check says that a run now would wait, and waits for nobody.
  holder = std::make_unique<HoldingRun>(dir.path(), dir / "dvisitor.txt");
  ASSERT_TRUE(holder->holding());
  o = runProgram(dir.path(), {"--check", "tornado.log"}, hangGuard);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(errorLines(o.err), typicalWarnings());
  EXPECT_NE(o.out.find("  a run now would wait for another dvisitor run, which holds dvisitor.txt "
                       "(for up to 30 s; past that it ends with exit status 1 and touches no "
                       "file)"),
            std::string::npos)
      << o.out;
  holder.reset();
  dir.write("dvisitor.txt", "old");
  o = runProgram(dir.path(), {"--check", "tornado.log"});
  EXPECT_EQ(o.out.find("would wait"), std::string::npos) << o.out;
}

// ---- a failing run keeps the previous bulletin ---------------------------

/// A day of many callers, whose bulletin is some 20 KB.
std::string busyLog() {
  std::string log = todaySeparator() + "\r\n";
  for (int i = 0; i < 200; ++i) log += session("10:20:30", "User" + std::to_string(i), "5 мин., 1/2");
  return log;
}

/// The previous bulletin of a test: a real one, its bytes and its file.
struct PreviousBulletin {
  std::string bytes;
  struct stat st;
};
PreviousBulletin previousBulletin(const TempDir& dir) {
  PreviousBulletin b{typicalReport(), {}};
  dir.write("dvisitor.txt", b.bytes);
  ::stat((dir / "dvisitor.txt").c_str(), &b.st);
  return b;
}
/// The previous bulletin is there byte for byte, the same file, and the
/// directory holds no other file than the test's own.
void expectPreviousBulletin(const TempDir& dir, const PreviousBulletin& b) {
  EXPECT_EQ(dir.read("dvisitor.txt"), b.bytes);
  struct stat now {};
  ASSERT_EQ(::stat((dir / "dvisitor.txt").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, b.st.st_ino);
  EXPECT_EQ(now.st_mtime, b.st.st_mtime);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"dvisitor.ctl", "dvisitor.txt", "tornado.log"}));
}

/// A disk that is full after 8 KiB of any one file.
void smallDisk() {
  hangGuard();
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit r = {8192, 8192};
  if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(126);
}

TEST(Failures, LeaveThePreviousBulletinByteForByte) {
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> args;
    void (*setup)();
    std::string err;  ///< how the line on standard error begins
  };
  const Case cases[] = {
      // The event line's stray word is part of the log path.
      {"a wrong log path", typicalLog(), {"tornado.log", "yesterday"}, hangGuard,
       "dvisitor: cannot open tornado.log yesterday: "},
      {"a number too large",
       todaySeparator() + "\r\n" + session("09:12:40", "Ivan", "15 мин., 120/5") +
           session("09:30:00", "Oleg", "1 мин., 1E400/1"),
       {"tornado.log"}, hangGuard, "dvisitor: number too large at line "},
      {"a full disk", busyLog(), {"tornado.log"}, smallDisk, "dvisitor: cannot write report dvisitor.txt: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("dvisitor.ctl", control());
    dir.write("tornado.log", c.log);
    const PreviousBulletin before = previousBulletin(dir);
    const Outcome o = runProgram(dir.path(), c.args, c.setup);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << o.err;
    expectPreviousBulletin(dir, before);
  }
}

// A run killed mid-way (a reboot, a hung node) leaves the previous bulletin
// whole; the next good run leaves the new one alone in the directory, what
// the killed run left removed.
TEST(Failures, ARunKilledWhileItReadsAPipeLeavesThePreviousBulletinWhole) {
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  dir.write("tornado.log", typicalLog());
  const PreviousBulletin before = previousBulletin(dir);
  {
    HoldingRun killed(dir.path(), dir / "dvisitor.txt");
    ASSERT_TRUE(killed.holding());
    killed.end();  // SIGKILL, while it waits for more of the pipe's log
  }
  EXPECT_EQ(dir.read("dvisitor.txt"), before.bytes);
  const Outcome o = runProgram(dir.path(), {"tornado.log"}, hangGuard);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalReport());
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"dvisitor.ctl", "dvisitor.txt", "tornado.log"}));
}

// Whatever another process put at the name the new bulletin is written
// to first is taken away as a name: nothing is written through it, no
// pipe is opened, and no byte of another file reaches the bulletin.
TEST(Failures, NothingAtTheDraftsNameIsWrittenThrough) {
  struct Case {
    const char* what;
    void (*plant)(const TempDir&, const std::string& at);
    bool unixOnly;  ///< no such thing in the Windows build's world
  };
  // Under wine a Unix link is the file it leads to, to every call of
  // Windows (a Windows link is a reparse point, which the Windows build
  // leaves alone), and a pipe is no file.
  const Case cases[] = {
      {"a link to a file", [](const TempDir& d, const std::string& at) {
         ASSERT_EQ(::symlink((d / "target").c_str(), at.c_str()), 0); }, true},
      {"a link to a missing file", [](const TempDir& d, const std::string& at) {
         ASSERT_EQ(::symlink((d / "new").c_str(), at.c_str()), 0); }, true},
      {"a hard link to a file", [](const TempDir& d, const std::string& at) {
         ASSERT_EQ(::link((d / "target").c_str(), at.c_str()), 0); }, false},
      {"a pipe", [](const TempDir&, const std::string& at) {
         ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }, true},
  };
  for (const Case& c : cases) {
    if (c.unixOnly && windowsProgram()) continue;
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("dvisitor.ctl", control());
    dir.write("tornado.log", typicalLog());
    dir.write("dvisitor.txt", "old");
    dir.write("target", "SECRET");
    c.plant(dir, dir / draftName("dvisitor.txt"));
    const Outcome o = runProgram(dir.path(), {"tornado.log"}, hangGuard);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(dir.read("dvisitor.txt"), typicalReport());
    EXPECT_EQ(dir.read("target"), "SECRET");
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"dvisitor.ctl", "dvisitor.txt", "target", "tornado.log"}));
  }
}

// ---- a log that another program holds open (Windows) ---------------------

TEST(HeldLog, IsWaitedForWithOneLine) {
  if (!windowsProgram()) GTEST_SKIP() << "sharing modes of Windows";
  // hold-file.exe, built beside the program, opens the log with no sharing
  // as a BBS may while it writes a line, and keeps it for 3 s.
  std::vector<std::string> holder = programCommand();
  holder.back() = std::filesystem::path(holder.back()).replace_filename("hold-file.exe").string();
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  dir.write("tornado.log", typicalLog());
  dir.write("dvisitor.txt", "old");
  Started holding(holder, dir.path(), {"tornado.log", "3000"}, nullptr, hangGuard);
  bool held = false;
  for (int i = 0; i < 2500 && !held; ++i) {  // up to 25 s for a slow start (wine)
    held = holding.errorsSoFar().find("holding") != std::string::npos;
    if (!held) ::usleep(10000);
  }
  ASSERT_TRUE(held) << holding.errorsSoFar();
  Outcome o = runProgram(dir.path(), {"tornado.log"}, hangGuard);
  EXPECT_EQ(holding.finish().status, 0);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kSuccess);
  EXPECT_EQ(errorLines(o.err),
            thenTypicalWarnings({"dvisitor: waiting for tornado.log, which another program "
                                 "holds open, for up to 30 s ..."}));
  EXPECT_EQ(dir.read("dvisitor.txt"), typicalBulletin());
}

// A log that the BBS holds open past the wait fails the run, which keeps
// the previous bulletin.
TEST(HeldLog, PastTheWaitKeepsThePreviousBulletin) {
  if (!windowsProgram()) GTEST_SKIP() << "sharing modes of Windows";
  std::vector<std::string> holder = programCommand();
  holder.back() = std::filesystem::path(holder.back()).replace_filename("hold-file.exe").string();
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  dir.write("tornado.log", typicalLog());
  const PreviousBulletin before = previousBulletin(dir);
  Started holding(holder, dir.path(), {"tornado.log", "45000"}, nullptr, hangGuard);
  bool held = false;
  for (int i = 0; i < 2500 && !held; ++i) {  // up to 25 s for a slow start (wine)
    held = holding.errorsSoFar().find("holding") != std::string::npos;
    if (!held) ::usleep(10000);
  }
  ASSERT_TRUE(held) << holding.errorsSoFar();
  const Outcome o = runProgram(dir.path(), {"tornado.log"}, hangGuard);  // waits the whole bound
  holding.signal(SIGKILL);
  holding.finish();
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("dvisitor: cannot open tornado.log: "), std::string::npos) << o.err;
  expectPreviousBulletin(dir, before);
}

// The guesses that a name or a separator is in another code page fire on
// no line of the logs the benchmark writes, of any mix: no caller's name
// would be warned of on line 2, no line is a separator of another code
// page, and a run on them says nothing on standard error.
TEST(EndToEnd, TheCodePageGuessesNeverFireOnTheBenchmarksLogs) {
  for (const char* mix : {"plain", "varied", "nodes"}) {
    SCOPED_TRACE(mix);
    TempDir dir;
    const std::string command = std::string(GEN_LOG) + " --mib 2 --today-sessions 500 --mix " +
                                mix + " -o " + (dir / "tornado.log");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    dir.write("dvisitor.ctl", control());
    const Outcome o = runProgram(dir.path(), {"tornado.log"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");

    const std::string log = dir.read("tornado.log");
    StringSource source(log);
    LineReader reader(source);
    SessionDecoder decoder("");
    std::size_t names = 0;
    for (Text spare; !reader.atEnd();) {
      const std::string_view line = reader.readLineView(spare);
      ASSERT_EQ(separatorCodePage(line), CodePage::Cp866) << testing::PrintToString(line);
      Session s;
      if (!decoder.decodeLine(line, s)) continue;
      ++names;
      ASSERT_EQ(codePageLineWarning(2, s.name), "") << testing::PrintToString(s.name);
    }
    EXPECT_GT(names, 1000u);
    EXPECT_EQ(decoder.unreadableLines().count, 0u);
    StringSource again(log);
    EXPECT_EQ(otherCodePageOfSeparators(again), CodePage::Cp866);
  }
}

}  // namespace
}  // namespace dvisitor
