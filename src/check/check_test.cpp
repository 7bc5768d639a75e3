#include "check/check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/conversions.h"
#include "support/control_file.h"
#include "support/cp866.h"
#include "support/fake_platform.h"
#include "support/faulty_platform.h"
#include "support/plain_bulletin.h"
#include "support/run_cases.h"
#include "support/session_line.h"
#include "support/command_tail.h"
#include "check/account.h"
#include "cli/command_line.h"
#include "control/control_check.h"
#include "run/explain.h"
#include "run/run.h"
#include "text/code_pages.h"
#include "base/visible.h"

namespace dvisitor {
namespace {

using testing_support::run;

using testing_support::control;
using testing_support::cp866;
using testing_support::FakePlatform;
using testing_support::session;
using testing_support::sessionLine;

// The separator that opens 2026-12-23, the day the expected account calls today. It carries no
// line end, so a log that uses it adds its own CR LF.
const std::string kToday = cp866("───────────────── 23-Дек-26");

/// A BBS directory: the control file, yesterday's report in txt/, a log.
FakePlatform bbs() {
  // The old report and its directory are there from the start, so an unaltered directory takes the
  // run through deleting, creating and writing the report.
  FakePlatform p;
  p.dirs.insert("txt");
  p.files["dvisitor.ctl"] = control("txt/");
  p.files["txt/dvisitor.txt"] = "yesterday's report";
  // Six lines in all: one before the day, the separator, and four sessions that are taken in
  // different ways. Ivan and Eve become rows, Sysop is the user the control file excludes, and Bad
  // has "min." in Latin letters, so the "ми" that marks a session line is not found. The ESC in
  // Eve's name has to reach the account as \e.
  p.files["t.log"] = "old\r\n" + kToday + "\r\n" + session("Ivan") + session("Sysop") +
                     session("Bad", "15 min., 1/2") + session("\x1b[2JEve", "1 мин., 0/0");
  return p;
}

TEST(Check, TheAccountOfASmallDay) {
  FakePlatform p = bbs();
  const auto before = p.files;
  EXPECT_EQ(run(p, "--check t.log"), 0);
  EXPECT_EQ(p.files, before);
  // The run's warning, on standard error as the run gives it, and below.
  const std::string warning = "warning: a session line cannot be read and is left out of the "
                              "bulletin: line 5 of t.log, \"Bad\", has no \"ми\" after its "
                              "minutes online";
  // Eve's name holds an ESC, which the row shows.
  const std::string control = "warning: a row of the bulletin holds a control byte, which breaks "
                              "the table on the callers' screens: line 6 of t.log, \"\\e[2JEve\", "
                              "has byte 1Bh in its name";
  EXPECT_EQ(p.errors, (std::vector<std::string>{control, cp866(warning)}));
  const std::string said = "  standard error: dvisitor: " + warning;
  const std::string saidControl = "  standard error: dvisitor: " + control;
  const char* expected[] = {
      "dvisitor --check t.log: what the run would do; no file was deleted, created or written",
      ("(\\e stands for ESC, \\xNN for another control byte, \\\\ for a backslash before e, x, "
       "r, n, t or \\)"),
      "",
      "Control file dvisitor.ctl in /bbs: 10 lines, CR LF line ends",
      "   1  report directory  \"txt/\"",
      "   2  excluded user     \"Sysop\"",
      "   3  frame colour      \"~F~\"",
      "   4  heading colour    \"~H~\"",
      "   5  name colour       \"~N~\"",
      "   6  upload colour     \"~U~\"",
      "   7  download colour   \"~D~\"",
      "   8  time colour       \"~T~\"",
      "   9  (not used)        \"~9~\"",
      "  10  totals colour     \"~S~\"",
      "",
      "Report \"txt/dvisitor.txt\"",
      "  the previous report would be replaced",
      "  the new report would be written aside, to \"txt/dvisitor.txt.new\", and put in place "
      "when the run ends well; a failing run keeps the previous report as it is",
      "",
      "Log \"t.log\": 6 lines",
      "  the day 2026-12-23 (today) opens at line 2, \"───────────────── 23-Дек-26\"",
      "  its lines are read from line 3 to the end of the log",
      ("  session rows: 2; the excluded user's lines: 1; session lines that cannot be read (no "
       "name, no \"ми\", or no \"/\" in the transfer counts): 1"),
      "  warning: session rows with a control byte (below 20h), which breaks the table on the "
      "callers' screens: 1",
      "",
      "Bulletin \"txt/dvisitor.txt\" as the run would leave it, 8 lines:",
      nullptr,  // the bulletin's lines, as the plain rules lay them
      "",
      "End: exit status 0",
      "  the console would show:",
      "    ...ok",
      "     Daily Visitors v2.0 for Tornado BBS",
      "     ■ dvisitor.txt was successfully created!",
      saidControl.c_str(),
      said.c_str(),
  };
  std::vector<std::string> lines;
  for (const char* line : expected) {
    if (line) {
      lines.push_back(cp866(line));
      continue;
    }
    const std::string bulletin =
        testing_support::plainBulletin(bbs().files["dvisitor.ctl"], bbs().files["t.log"], kToday)
            .value();
    for (std::size_t from = 0, end; (end = bulletin.find("\r\n", from)) != std::string::npos;
         from = end + 2)
      lines.push_back(visible(bulletin.substr(from, end - from)));
  }
  ASSERT_EQ(p.screen.size(), lines.size());
  for (std::size_t i = 0; i < p.screen.size(); ++i) EXPECT_EQ(p.screen[i], lines[i]) << i;
}

/// The BBS directory of the check's scenes on the fake platform.
class FakeBbs : public testing_support::BbsDirectory {
 public:
  FakeBbs() : p(bbs()) {
    today = kToday;
    yesterday = cp866("───────────────── 22-Дек-26");
    yesterdayDate = "2026-12-22";
    log = p.files["t.log"];
    p.files.erase("t.log");
    p.files["tornado.log"] = log;
  }
  void write(const std::string& path, const std::string& bytes) override { p.files[path] = bytes; }
  void remove(const std::string& path) override { p.files.erase(path); }
  void makeReadOnly(const std::string& path) override { p.readOnly.insert(path); }
  void removeDirectory(const std::string& path) override { p.dirs.erase(path); }
  FakePlatform p;
};

/// The command tail of args.
std::string tailOf(const std::vector<std::string>& args) {
  std::string tail;
  for (const std::string& arg : args) tail += (tail.empty() ? "" : " ") + arg;
  return tail;
}

// The scenes of support/run_cases.h on the fake platform.
TEST(Check, EndsAsTheRunWouldAndTouchesNothing) {
  for (const testing_support::CheckScene& s : testing_support::checkScenes()) {
    SCOPED_TRACE(s.name);
    FakeBbs ranBbs, checkedBbs;
    s.prepare(ranBbs);
    s.prepare(checkedBbs);
    FakePlatform& ran = ranBbs.p;
    FakePlatform& checked = checkedBbs.p;
    const std::string tail = tailOf(s.args(ranBbs));
    const auto before = checked.files;
    const int status = run(ran, tail);
    EXPECT_EQ(run(checked, "--check " + tail), status);
    EXPECT_EQ(checked.files, before);
    EXPECT_EQ(checked.errors, ran.errors);
    // The account shows the report the run leaves, line for line.
    const auto report = ran.files.find("txt/dvisitor.txt");
    const auto old = before.find("txt/dvisitor.txt");
    const bool left = report != ran.files.end() &&
                      (old == before.end() || report->second != old->second);
    const auto bulletin = std::find_if(checked.screen.begin(), checked.screen.end(),
                                       [](const std::string& l) { return l.rfind("Bulletin", 0) == 0; });
    EXPECT_EQ(bulletin != checked.screen.end(), left);
    if (left && bulletin != checked.screen.end()) {
      std::string shown, written;
      for (auto it = bulletin + 1; it != checked.screen.end() && !it->empty(); ++it) shown += *it + "\r\n";
      std::string_view rest = report->second;
      for (std::size_t end; (end = rest.find("\r\n")) != std::string_view::npos;
           rest.remove_prefix(end + 2))
        written += visible(rest.substr(0, end)) + "\r\n";
      EXPECT_EQ(shown, written);
    }
  }
}

/// The bulletin as the account shows it: after its heading, up to the
/// blank line before the end.
std::vector<std::string> shownBulletin(const std::vector<std::string>& screen) {
  // rfind with position 0 can match only at the start of the line, so a "Bulletin" further along
  // in some other line is not taken for the heading.
  auto at = std::find_if(screen.begin(), screen.end(),
                         [](const std::string& l) { return l.rfind("Bulletin", 0) == 0; });
  std::vector<std::string> shown;
  // A screen without the heading gives an empty list, the same as a heading with nothing under it;
  // a test that must tell them apart looks for the heading itself.
  if (at == screen.end()) return shown;
  for (++at; at != screen.end() && !at->empty(); ++at) shown.push_back(*at);
  return shown;
}

// Brings a report into the form the account shows, so that the two lists can be compared directly.
// Only CR LF splits; an LF alone stays within its line, and bytes after the last CR LF are
// dropped.
std::vector<std::string> reportLines(std::string_view report) {
  std::vector<std::string> lines;
  for (std::size_t end; (end = report.find("\r\n")) != std::string_view::npos; report.remove_prefix(end + 2))
    lines.push_back(visible(report.substr(0, end)));
  return lines;
}

TEST(Check, ABigDayShowsItsFirstAndLastRowsAndTheirCount) {
  struct Case {
    int rows;
    bool overflow;         ///< the run fails after the rows, before the totals
    std::string leftOut;   ///< the line for the rows not shown; empty: shown whole
  };
  const Case cases[] = {
      {kRowsWhole, false, ""},
      {kRowsWhole + 1, false, "  ... 41 rows in all, 16 not shown ..."},
      {12345, false, "  ... 12,345 rows in all, 12,320 not shown ..."},
      {12345, true, "  ... 12,345 rows in all, 12,320 not shown ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    std::string log = kToday + "\r\n";
    for (int i = 0; i < c.rows; ++i) log += session("Caller" + std::to_string(i));
    if (c.overflow) log += session("Huge", "1 мин., 1e19/1");
    FakePlatform ran = bbs(), checked = bbs();
    ran.files["t.log"] = checked.files["t.log"] = log;
    const int status = run(ran, "t.log");
    EXPECT_EQ(status, c.overflow ? 1 : 0);
    EXPECT_EQ(run(checked, "--check t.log"), status);
    const std::vector<std::string> report = reportLines(ran.files.at("txt/dvisitor.txt"));
    const std::vector<std::string> shown = shownBulletin(checked.screen);
    if (c.overflow) {
      // A failing run keeps the previous report, which the account does not show.
      EXPECT_EQ(ran.files.at("txt/dvisitor.txt"), bbs().files.at("txt/dvisitor.txt"));
      EXPECT_TRUE(shown.empty());
      continue;
    }
    if (c.leftOut.empty()) {
      EXPECT_EQ(shown, report);
      continue;
    }
    // The head and 20 rows, the line for the rest, 5 rows and the totals.
    const std::size_t first = 3 + kRowsFirst, last = kRowsLast + (c.overflow ? 0 : 3);
    ASSERT_EQ(shown.size(), first + 1 + last);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + first),
              std::vector<std::string>(report.begin(), report.begin() + first));
    EXPECT_EQ(shown[first], c.leftOut);
    EXPECT_EQ(std::vector<std::string>(shown.end() - last, shown.end()),
              std::vector<std::string>(report.end() - last, report.end()));
    // The summary comes last, where it stays on the screen.
    EXPECT_EQ(checked.screen[checked.screen.size() - (c.overflow ? 3 : 5)],
              "End: exit status " + std::to_string(status));
  }
}

TEST(Check, ReadsTheLogOnceAsTheRunReadsIt) {
  for (const char* tail : {"t.log", "--date 2026-12-22 t.log", "--date today t.log"}) {
    FakePlatform p = bbs();
    // Five lines with two days. For 2026-12-22 the section ends at the second separator, so the
    // count of 5 can be right only if the same single read goes on to the end of the log.
    p.files["t.log"] = cp866("───────────────── 22-Дек-26\r\n") + session("Anna") + kToday +
                       "\r\n" + session("Ivan") + "tail\r\n";
    run(p, std::string("--check ") + tail);
    EXPECT_EQ(std::count(p.journal.begin(), p.journal.end(), "read t.log"), 1) << tail;
    // The survey saw it all, the part after the day's section too.
    EXPECT_NE(std::find(p.screen.begin(), p.screen.end(), "Log \"t.log\": 5 lines"), p.screen.end())
        << tail << testing::PrintToString(p.screen);
  }
  // A run that ends before the log has it read by the check alone.
  FakePlatform p = bbs();
  p.files.erase("dvisitor.ctl");
  run(p, "--check t.log");
  EXPECT_EQ(std::count(p.journal.begin(), p.journal.end(), "read t.log"), 1);
  EXPECT_NE(std::find(p.screen.begin(), p.screen.end(), "Log \"t.log\": 6 lines"), p.screen.end());
}

// Wherever memory runs out, the check does not abort: its account ends as
// the run would, and says why.
TEST(Check, MemoryThatRunsOutEndsTheAccountAsTheRun) {
  using testing_support::FaultyPlatform;
  for (const testing_support::FaultPlace& c : testing_support::kFaultPlaces) {
    SCOPED_TRACE(std::string(c.doing) + ", read " + std::to_string(c.failingRead));
    // FaultyPlatform is a type of its own, so the directories and files are copied over from the
    // usual directory one by one before the fault is set.
    FaultyPlatform p;
    const FakePlatform directory = bbs();
    p.dirs = directory.dirs;
    p.files = directory.files;
    p.call = c.call;
    p.failingRead = c.failingRead;
    p.fault = FaultyPlatform::Fault::Memory;
    // Taken after the set-up and before the run, so that it shows whether the fault left anything
    // behind in the files.
    const auto files = p.files;
    EXPECT_EQ(run(p, "--check t.log"), 1);
    EXPECT_EQ(p.files, files);
    const auto end = std::find(p.screen.begin(), p.screen.end(), "End: exit status 1");
    // The next line reads the element after end, so the test can't go on without it.
    ASSERT_NE(end, p.screen.end());
    EXPECT_EQ(end[1], "  the run would fail for want of memory (standard error below names the step)");
    EXPECT_EQ(p.screen.back(), "  standard error: dvisitor: out of memory while " + std::string(c.doing));
    // The platform receives the bare message, once; the "dvisitor: " in front of it belongs to the
    // account's own line.
    EXPECT_EQ(p.errors, std::vector<std::string>{"out of memory while " + std::string(c.doing)});
  }
}

TEST(Check, KeepsNoLockAndWaitsForNone) {
  FakePlatform locked = bbs(), free = bbs();
  locked.lockHeldElsewhere = true;
  EXPECT_EQ(run(locked, "--check t.log"), run(free, "--check t.log"));
  EXPECT_EQ(locked.errors, free.errors);
  // The journal would show "lock txt" if the lock had been taken. While another run holds it, the
  // check must get by without it and still end with the same status as on a free directory.
  EXPECT_EQ(std::count(locked.journal.begin(), locked.journal.end(), "lock txt"), 0);
  // A free lock is tried and let go of at once.
  const auto at = std::find(free.journal.begin(), free.journal.end(), "lock txt");
  ASSERT_NE(at, free.journal.end());
  ASSERT_NE(at + 1, free.journal.end());
  // The entries must be neighbours: anything the journal recorded between them would mean that the
  // check worked while holding the lock, and could keep a real run waiting.
  EXPECT_EQ(at[1], "unlock txt");
}

TEST(Check, TheMessagesOfTheRunGoToStandardErrorAfterTheAccount) {
  FakePlatform p = bbs();
  p.files.erase("dvisitor.ctl");
  EXPECT_EQ(run(p, "--check t.log"), 1);
  EXPECT_EQ(p.errors, std::vector<std::string>{"cannot open dvisitor.ctl in /bbs"});
  // The one failure is shown in two places, as the message among the closing lines and as the
  // state of the control file in its own section.
  EXPECT_NE(std::find(p.screen.begin(), p.screen.end(),
                      "  standard error: dvisitor: cannot open dvisitor.ctl in /bbs"),
            p.screen.end());
  EXPECT_NE(std::find(p.screen.begin(), p.screen.end(), "Control file dvisitor.ctl in /bbs: cannot be read"),
            p.screen.end());
}

TEST(Check, WhatTheLogHoldsWhenTheDayIsNotThere) {
  FakePlatform p = bbs();
  p.files["t.log"] = cp866("───────────────── 21-Дек-26\r\n") + session("Ivan") +
                     cp866("───────────────── 22-Дек-26\r\n") + session("Anna");
  EXPECT_EQ(run(p, "--check t.log"), 0);
  const std::vector<std::string> want = {
      cp866("  no line of the log opens the day 2026-12-23 (today): none begins with "
            "\"───────────────── 23-Дек-26\""),
      cp866("  the last separator is line 3, \"22-Дек-26\" (dvisitor --date 2026-12-22 reports "
            "that day)")};
  auto at = std::search(p.screen.begin(), p.screen.end(), want.begin(), want.end());
  EXPECT_NE(at, p.screen.end()) << testing::PrintToString(p.screen);

  // With LF line ends the separator's day is one line, and so is a
  // separator at the log's end: --date would find nothing after either.
  for (const std::string& log : {cp866("───────────────── 22-Дек-26\n") + session("Anna"),
                                 session("Anna") + cp866("───────────────── 22-Дек-26\r\n")}) {
    p.files["t.log"] = log;
    EXPECT_EQ(run(p, "--check t.log"), 0);
    const std::string said = cp866("  the last separator is line ") +
                             (log.front() == ' ' ? "2" : "1") + cp866(", \"22-Дек-26\"");
    EXPECT_NE(std::find(p.screen.begin(), p.screen.end(), said), p.screen.end())
        << testing::PrintToString(p.screen);
  }

  // A log in the wrong form fails the run, and the check as the run.
  p.files["t.log"] = "no separator at all\nand LF line ends\n";
  p.errors.clear();
  EXPECT_EQ(run(p, "--check --date 2026-12-20 t.log"), 1);
  const std::string failure =
      "no bulletin for 2026-12-20: t.log is not in the form the BBS writes: no line of it ends "
      "in CR: its lines end in LF alone, and the log needs CR LF line ends " +
      convertsIt(Conversion::LineEnds, "t.log");
  for (const std::string& line :
       {std::string("  the log has no separator line of any day"),
        std::string("  warning: no line of the log ends in CR: its lines end in LF alone, and "
                    "the log needs CR LF line ends"),
        "  standard error: dvisitor: " + failure})
    EXPECT_NE(std::find(p.screen.begin(), p.screen.end(), line), p.screen.end()) << line;
  EXPECT_EQ(p.errors, std::vector<std::string>{failure});
}

// The control file's line ends as they are: CR CR LF, which fails the run.
TEST(Check, NamesCrCrLfLineEndsAndFailsAsTheRun) {
  FakePlatform p = bbs();
  p.files["dvisitor.ctl"] = testing_support::controlFile(testing_support::controlLines("txt/"), "\r\r\n");
  const auto before = p.files;
  EXPECT_EQ(run(p, "--check t.log"), 1);
  EXPECT_EQ(p.files, before);
  const std::string failure = "dvisitor.ctl: " + crCrLfHint();
  EXPECT_EQ(p.errors, std::vector<std::string>{failure});
  for (const std::string& line : {std::string("Control file dvisitor.ctl in /bbs: 20 lines, CR CR LF line ends"),
                                  "  warning: " + crCrLfHint(),
                                  "  standard error: dvisitor: " + failure})
    EXPECT_NE(std::find(p.screen.begin(), p.screen.end(), line), p.screen.end())
        << line << testing::PrintToString(p.screen);
}

// A Ctrl-Z with lines after it: the account of the log names it, and the
// run's line says it too.
TEST(Check, NamesACtrlZWithLinesAfterIt) {
  FakePlatform p = bbs();
  p.files["t.log"] = cp866("───────────────── 23-Дек-26\r\n") + session("Ivan") + "\x1a" +
                     session("Anna");
  EXPECT_EQ(run(p, "--check t.log"), 0);
  const std::string warning = "t.log " + ctrlZWords(2, 1);
  EXPECT_EQ(p.errors, std::vector<std::string>{"warning: " + warning});
  for (const std::string& line : {std::string("  warning: the log ") + ctrlZWords(2, 1),
                                  "  standard error: dvisitor: warning: " + warning})
    EXPECT_NE(std::find(p.screen.begin(), p.screen.end(), line), p.screen.end())
        << line << testing::PrintToString(p.screen);
}

TEST(Check, SaysThatARunNowWouldWait) {
  FakePlatform p = bbs();
  p.lockHeldElsewhere = true;
  EXPECT_EQ(run(p, "--check t.log"), 0);
  EXPECT_NE(std::find(p.screen.begin(), p.screen.end(),
                      "  a run now would wait for another dvisitor run, which holds txt/dvisitor.txt "
                      "(for up to 30 s; past that it ends with exit status 1 and touches no file)"),
            p.screen.end())
      << testing::PrintToString(p.screen);
  for (const std::string& e : p.errors)
    EXPECT_EQ(e.find("waiting"), std::string::npos) << "the check itself waits for nobody";
  EXPECT_EQ(p.waitBound, std::chrono::milliseconds(30000));
  EXPECT_FALSE(p.whileWaiting);

  p.lockHeldElsewhere = false;
  p.screen.clear();
  EXPECT_EQ(run(p, "--check t.log"), 0);
  for (const std::string& line : p.screen) EXPECT_EQ(line.find("would wait"), std::string::npos);
}

TEST(Check, ARunThatFailsInTheLogHasNoCounts) {
  FakePlatform p = bbs();
  p.files["t.log"] = kToday + "\r\n" + session("Ivan") + session("Huge", "1 мин., 1e19/1");
  EXPECT_EQ(run(p, "--check t.log"), 1);
  EXPECT_NE(std::find(p.screen.begin(), p.screen.end(),
                      "  the run stops at a failure while it reads the log (see its end below)"),
            p.screen.end());
  // No bulletin: the run would keep the previous one.
  EXPECT_TRUE(shownBulletin(p.screen).empty());
  EXPECT_EQ(std::find_if(p.screen.begin(), p.screen.end(),
                         [](const std::string& l) { return l.rfind("Bulletin", 0) == 0; }),
            p.screen.end());
}

// What the run says of the day's session lines, the check says under the
// log: a day that opens again, sessions hidden behind an LF without a CR,
// and rows whose minutes marker is in another form, beside the run's
// warnings; the BBS's own day says none of them.
TEST(Check, SaysWhereTheDayOpensAgainAndWhereSessionsAreHiddenOrMisread) {
  const std::string hidden = "  warning: sessions left out behind an LF without a CR, which ends no line: 1";
  const std::string reopens = "  warning: the day opens again on line 6; the session lines after that, 1, are not in the bulletin";
  const std::string misread = cp866("  warning: session rows whose \"ми\" is not followed by \"н., \", and whose "
                                    "transfer counts may be misread: 1");
  struct Case {
    const char* what;
    std::string log;
    bool reopened, misread, hidden = false;
  };
  const Case cases[] = {
      {"the BBS's own day", kToday + "\r\n" + session("Ivan") + cp866("───────────────── 24-Дек-26\r\n"),
       false, false},
      {"a day that opens again",
       kToday + "\r\n" + session("Ivan") + cp866("───────────────── 01-Янв-80\r\n") + session("Max") +
           kToday + "\r\n" + session("Anna"),
       true, false},
      {"a marker in another form", kToday + "\r\n" + session("Ivan", "12 мин, 300/5"), false, true},
      {"a session behind an LF", kToday + "\r\n" + sessionLine("10:00:00", "Ivan", "1 мин., 1/1") + "\n" + session("Anna"),
       false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p = bbs();
    p.files["t.log"] = "old\r\n" + c.log;
    EXPECT_EQ(run(p, "--check --date 2026-12-23 t.log"), 0);
    EXPECT_EQ(std::count(p.screen.begin(), p.screen.end(), reopens), c.reopened ? 1 : 0)
        << testing::PrintToString(p.screen);
    EXPECT_EQ(std::count(p.screen.begin(), p.screen.end(), misread), c.misread ? 1 : 0)
        << testing::PrintToString(p.screen);
    EXPECT_EQ(std::count(p.screen.begin(), p.screen.end(), hidden), c.hidden ? 1 : 0)
        << testing::PrintToString(p.screen);
    // Ivan's row behind the LF shows it in its upload: the run says so too.
    EXPECT_EQ(p.errors.size(), (c.reopened ? 1u : 0u) + (c.misread ? 1u : 0u) + (c.hidden ? 2u : 0u));
  }
}

}  // namespace
}  // namespace dvisitor

namespace dvisitor {
namespace {

// The sysop may not have called that day: the check says that line 2's
// name is in no session line of it, and the run says nothing. A name in
// another code page is warned of where it matched nothing, as by the run.
TEST(Check, SaysWhenTheExcludedUserIsInNoSessionLine) {
  const std::string none = "  the excluded user \"Sysop\" (line 2) is in no session line of the day";
  FakePlatform p = bbs();
  EXPECT_EQ(run(p, "--check t.log"), 0);
  EXPECT_EQ(std::find(p.screen.begin(), p.screen.end(), none), p.screen.end());

  p.files["t.log"] = "old\r\n" + kToday + "\r\n" + session("Ivan");
  p.screen.clear();
  p.errors.clear();
  EXPECT_EQ(run(p, "--check t.log"), 0);
  EXPECT_NE(std::find(p.screen.begin(), p.screen.end(), none), p.screen.end())
      << testing::PrintToString(p.screen);
  EXPECT_EQ(p.errors, std::vector<std::string>{});
  p.screen.clear();
  EXPECT_EQ(run(p, "t.log"), 0);
  EXPECT_EQ(p.errors, std::vector<std::string>{});

  // Line 2 in KOI8-R.
  const std::string koi8 = convertLetters(cp866("Сысоп"), CodePage::Cp866, CodePage::Koi8R);
  p.files["dvisitor.ctl"] = control("txt/", koi8);
  for (const std::string& log : {session("Ivan"), "  10:05:20 " + koi8 + cp866(" закончил работу: 1 мин., 1/1\r\n")}) {
    const bool matched = log.find(koi8) != std::string::npos;
    p.files["t.log"] = "old\r\n" + kToday + "\r\n" + log;
    p.screen.clear();
    p.errors.clear();
    EXPECT_EQ(run(p, "--check t.log"), 0);
    const std::string warning =
        "dvisitor.ctl line 2 reads as KOI8-R text (\"" + cp866("Сысоп") + "\" there), but the log is "
        "code page 866 text, so this name matches no name in it and the caller is not left out; "
        "save dvisitor.ctl as code page 866 " + convertsIt(Conversion::FromKoi8R, "dvisitor.ctl");
    EXPECT_EQ(p.errors, matched ? std::vector<std::string>{} : std::vector<std::string>{"warning: " + warning});
    const std::string noted = "  warning: " + warning.substr(std::string("dvisitor.ctl ").size());
    EXPECT_EQ(std::count(p.screen.begin(), p.screen.end(), noted), matched ? 0 : 1)
        << testing::PrintToString(p.screen);
  }
}

// A day whose only session lines cannot be read: the check says so where
// it tells what becomes of the report, and gives the run's two lines.
TEST(Check, ADayOfSessionLinesThatCannotBeRead) {
  FakePlatform p = bbs();
  p.files["t.log"] = "old\r\n" + kToday + "\r\n" + session("Bad", "15 min., 1/2");
  EXPECT_EQ(run(p, "--check t.log"), 0);
  EXPECT_NE(std::find(p.screen.begin(), p.screen.end(),
                      "  and at the end of the log no report is left, the previous one deleted: no "
                      "session line of the day can be read"),
            p.screen.end())
      << testing::PrintToString(p.screen);
  ASSERT_EQ(p.errors.size(), 2u);
  EXPECT_EQ(p.errors[1], "no bulletin for 2026-12-23: the one session line that follows the day's "
                         "separator in t.log cannot be read");
}

}  // namespace
}  // namespace dvisitor
