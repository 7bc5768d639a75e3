// Paths in the program's lines: every message and the account of --check
// show a path alike, as visiblePath shows it on the program's system
// (Windows: single backslashes).

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/visible.h"
#include "log/day_section.h"
#include "support/control_file.h"
#include "support/program.h"
#include "support/session_line.h"

namespace dvisitor {
namespace {

using testing_support::control;
using testing_support::Outcome;
using testing_support::runProgram;
using testing_support::session;
using testing_support::TempDir;
using testing_support::windowsProgram;

TEST(Paths, EveryLineShowsAPathAlike) {
  // "\n" and "\t" of a Windows path are its directories' names; on Linux
  // the backslash is part of a file's name.
  const bool windows = windowsProgram();
  TempDir dir;
  dir.write("dvisitor.ctl", control());
  if (windows) {
    ASSERT_EQ(::mkdir((dir / "new").c_str(), 0755), 0);
  }
  dir.write(windows ? "new/tornado.log" : "new\\tornado.log",
            daySeparator(makeDayKey({2026, 12, 23})) + "\r\n" + session("Ivan"));
  const std::string log = "new\\tornado.log", missing = "new\\tornado.lg";
  const std::string shown = visiblePath(log, windows);
  // The other system's form, which no line may hold.
  const std::string otherwise = windows ? visiblePath(log, false) : log;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> said;  ///< pieces of standard output and error
  };
  const Case cases[] = {
      {"a missing log", {missing}, {"cannot open " + visiblePath(missing, windows) + ": "}},
      {"a log without the day", {"--date", "2026-12-24", log},
       {"no line of " + shown + " opens that day"}},
      {"the check of it", {"--check", "--date", "2026-12-24", log},
       {"dvisitor --check --date 2026-12-24 " + shown + ": what the run would do",
        "Log \"" + shown + "\"", "no line of " + shown + " opens that day"}},
  };
  for (const Case& c : cases) {
    const Outcome o = runProgram(dir.path(), c.args);
    const std::string all = o.out + o.err;
    for (const std::string& piece : c.said)
      EXPECT_NE(all.find(piece), std::string::npos) << c.what << ": " << piece << "\n" << all;
    EXPECT_EQ(all.find(otherwise), std::string::npos) << c.what << ": " << all;
  }
}

}  // namespace
}  // namespace dvisitor
