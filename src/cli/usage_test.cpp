/*
 * Checks which command tails count as requests for help or the version, and what the program then
 * shows, returns and leaves in its files. The Request test calls requestOf directly, while the
 * Answer tests send a tail through run on a FakePlatform and then look at its screen, errors and
 * files. Each Answer test builds its own platform, so no state passes from one to the next.
 */
#include "cli/usage.h"

#include <gtest/gtest.h>

#include "support/cp866.h"
#include "support/fake_platform.h"
#include "support/command_tail.h"
#include "cli/arguments.h"
#include "cli/command_line.h"
#include "run/run.h"
#include "version.h"

namespace dvisitor {
namespace {

using testing_support::run;

using testing_support::cp866;
using testing_support::FakePlatform;

// The second argument of requestOf is given outright, so both columns are tested on every system.
// Only "/?" differs between them; a blank before or after the word already makes it a run.
TEST(Request, OnlyATailThatIsExactlyTheWordCounts) {
  struct Case {
    const char* tail;
    Request posix, windows;
  };
  const Case cases[] = {
      {"--help", Request::Help, Request::Help},
      {"-h", Request::Help, Request::Help},
      {"/?", Request::Run, Request::Help},
      {"--version", Request::Version, Request::Version},
      {"./--help", Request::Run, Request::Run},
      {" --help", Request::Run, Request::Run},
      {"--help ", Request::Run, Request::Run},
      {"--help tornado.log", Request::Run, Request::Run},
      {"--HELP", Request::Run, Request::Run},
      {"-v", Request::Run, Request::Run},
      {"-?", Request::Run, Request::Run},
      {"", Request::Run, Request::Run},
      {"tornado.log", Request::Run, Request::Run},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(requestOf(c.tail, false), c.posix) << c.tail;
    EXPECT_EQ(requestOf(c.tail, true), c.windows) << c.tail;
  }
}

/// The files a sysop has where help is asked for.
FakePlatform bbsDirectory() {
  // A log with the option's own name sets the two readings of "--help" against each other: the
  // request must win.
  return testing_support::bbsDirectory({{"--help", "a log that happens to be called --help"}});
}

TEST(Answer, HelpAndVersionTouchNoFileAndDoNotClear) {
  for (const char* tail : {"--help", "-h", "--version"}) {
    FakePlatform p = bbsDirectory();
    const auto before = p.files;
    EXPECT_EQ(run(p, tail), 0) << tail;
    EXPECT_EQ(p.files, before) << tail;
    ASSERT_FALSE(p.screen.empty()) << tail;
    for (const std::string& shown : p.screen) {
      EXPECT_NE(shown, "<clear>") << tail;
      EXPECT_NE(shown.front(), '<') << tail << ": no colours";
    }
    EXPECT_TRUE(p.errors.empty()) << tail;
  }
}

TEST(Answer, NoControlFileIsNeeded) {
  FakePlatform p;
  EXPECT_EQ(run(p, "--help"), 0);
  EXPECT_TRUE(p.files.empty());
}

TEST(Answer, VersionIsTheProjectVersion) {
  FakePlatform p;
  EXPECT_EQ(run(p, "--version"), 0);
  // The two literals join at compile time, so DVISITOR_VERSION must be a string literal.
  EXPECT_EQ(p.screen, std::vector<std::string>{"dvisitor " DVISITOR_VERSION});
}

TEST(Answer, UsageNamesTheControlFileAndTheExitStatuses) {
  FakePlatform p;
  EXPECT_EQ(run(p, "--help"), 0);
  std::string text;
  for (const std::string& l : p.screen) text += l + "\n";
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("Usage: dvisitor LOGPATH\n", 0), 0u) << text;
  EXPECT_NE(text.find("dvisitor.ctl"), std::string::npos);
  EXPECT_NE(text.find("Exit status: 0"), std::string::npos);
  EXPECT_EQ(text.find("/?") != std::string::npos, kSlashQuestion);  // Windows only
  // Passing true checks the text with "/?" on systems that don't show it, too.
  for (const std::string& l : usageLines(true)) {
    EXPECT_LE(l.size(), 79u) << l;  // fits a DOS screen
    // A byte from 80h up fails whether char is signed (below 20h) or unsigned (above 7Eh).
    for (char ch : l) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << l;
  }
}

TEST(Answer, LostOutputIsAFailure) {
  FakePlatform p = bbsDirectory();
  // With the screen lost the run must give status 1 and still leave the old report alone.
  p.screenLost = true;
  EXPECT_EQ(run(p, "--version"), 1);
  EXPECT_EQ(p.errors, std::vector<std::string>{"cannot write to standard output"});
  EXPECT_EQ(p.files["dvisitor.txt"], "yesterday's report");
}

TEST(Answer, ALogCalledLikeAnOptionIsStillRead) {
  FakePlatform p = bbsDirectory();
  // The path is a key of its own beside "--help", so reading the wrong file would leave Ivan out
  // of the report.
  p.files["./--help"] = cp866("───────────────── 23-Дек-26\r\n"
                              "  10:05:20 Ivan закончил работу: 15 мин., 120/5\r\n");
  EXPECT_EQ(run(p, "./--help"), 0);
  EXPECT_EQ(p.screen.back(), "<7>");  // the success message's end
  EXPECT_NE(p.files["dvisitor.txt"].find("Ivan"), std::string::npos);
}

}  // namespace
}  // namespace dvisitor
