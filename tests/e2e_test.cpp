// The built program, run in a fresh directory for each way a run can end:
// standard output (redirected), exit status and the files left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "log/day_section.h"
#include "support/cp866.h"
#include "support/log_lines.h"
#include "support/program.h"
#include "version.h"

namespace dvisitor {
namespace {

using testing_support::cp866;
using testing_support::programCommand;
using testing_support::Outcome;
using testing_support::runProgram;
using testing_support::session;
using testing_support::todaySeparator;
using testing_support::TempDir;

std::string yesterdaySeparator() {
  auto d = testing_support::localToday();
  // Any other day will do; the day before the first is the 28th.
  return daySeparator(makeDayKey({d.year, d.month, d.day == 1 ? 28 : d.day - 1}));
}

/// A control file with three-character colour strings, as a sysop writes it.
std::string control(const std::string& reportDir = "", const std::string& excluded = "Sysop") {
  return reportDir + "\r\n" + excluded + "\r\n~F~\r\n~H~\r\n~N~\r\n~U~\r\n~D~\r\n~T~\r\n~9~\r\n~S~\r\n";
}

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
        EndCase{"NoSessionLine", control(), kNoSessionLog, {"tornado.log"}, 0, "", std::nullopt,
                false},
        EndCase{"NoSeparatorForToday", control(),
                yesterdaySeparator() + "\r\n" + session("10:05:20", "Ivan", "15 мин., 120/5"),
                {"tornado.log"}, 0, "", std::nullopt, false},
        EndCase{"SeparatorIsTheLastLine", control(), "x\r\n" + todaySeparator(), {"tornado.log"},
                0, "", std::nullopt, false},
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
}

/// The Windows build also answers "/?".
bool windowsProgram() {
  const std::string exe = programCommand().back();
  return exe.size() > 4 && exe.compare(exe.size() - 4, 4, ".exe") == 0;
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
  // More than the word is a path too: "--help x" names no file here.
  o = runProgram(dir.path(), {"--help", "x"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, kNoLog);
}

}  // namespace
}  // namespace dvisitor
