#include "cli/command_line.h"
#include "run/run.h"

#include <gtest/gtest.h>

#include "base/conversions.h"
#include "base/visible.h"
#include "support/control_file.h"
#include "support/cp866.h"
#include "support/fake_platform.h"
#include "support/faulty_platform.h"
#include "support/session_line.h"
#include "support/status_lines.h"
#include "support/command_tail.h"
#include "support/run_cases.h"
#include "report/report.h"
#include "control/control_check.h"
#include "run/explain.h"
#include "text/code_pages.h"

#include <algorithm>
#include <random>

namespace dvisitor {
namespace {

using testing_support::run;

using testing_support::cp866;
using testing_support::FakePlatform;
using testing_support::session;

// The shortest control file these tests use for a run that gets through: its empty first line puts
// the report in the current directory. Tests that need a value put it in front of a line end or
// replace one.
const std::string kTen = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";  // ten empty lines
const std::string kToday = cp866("───────────────── 23-Дек-26");


using testing_support::kBanner;
using testing_support::kNoArgumentStatus;
using testing_support::kNoControlStatus;
using testing_support::kNoLogStatus;

const std::vector<std::string> kBannerWith(const std::string& message) {
  return {"<clear>", "<clear>", "<10>", kBanner, "<7>", " \xfe" + message};
}

// One kind of failure gives three different actions, depending on the phase; the loop then crosses
// the three phases with five other kinds, and each of the 15 pairs must leave the screen as it is.
TEST(TrapAction, OnlyAMissingFileIsSpecial) {
  EXPECT_EQ(trapAction(RunPhase::OldReport, FailureKind::FileNotFound), TrapAction::Resume);
  EXPECT_EQ(trapAction(RunPhase::Control, FailureKind::FileNotFound), TrapAction::ControlMessage);
  EXPECT_EQ(trapAction(RunPhase::Log, FailureKind::FileNotFound), TrapAction::LogMessage);
  for (RunPhase phase : {RunPhase::Log, RunPhase::OldReport, RunPhase::Control})
    for (FailureKind kind : {FailureKind::PastEnd, FailureKind::IllegalCall,
                             FailureKind::Overflow, FailureKind::Io, FailureKind::OutOfMemory})
      EXPECT_EQ(trapAction(phase, kind), TrapAction::Silent);
}

TEST(Run, WritesTheReportAndSaysSo) {
  FakePlatform p;
  p.files["dvisitor.ctl"] = kTen;
  p.files["dvisitor.txt"] = "old report";
  p.files["tornado.log"] = session("Old") + kToday + "\r\n" + session("Ivan") + session("Anna");
  EXPECT_EQ(run(p, "  tornado.log"), 0);
  EXPECT_EQ(p.screen, (std::vector<std::string>{
                          "<clear>", "...ok", "<clear>", "<10>", kBanner, "<7>",
                          " \xfe" + testing_support::kSuccessStatus, "<7>"}));
  const std::string& report = p.files["dvisitor.txt"];
  EXPECT_EQ(report.find("old report"), std::string::npos);
  EXPECT_EQ(report.find("Old"), std::string::npos);
  EXPECT_NE(report.find("Ivan"), std::string::npos);
  // head 3, rows 2, totals block 3, each ending CR LF
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = report.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 8u);
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
  EXPECT_TRUE(p.errors.empty());
}

TEST(Run, Ends) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::string tail;
    int status;
    std::vector<std::string> screen;
    std::optional<std::string> report;  ///< dvisitor.txt afterwards, if any
  };
  const std::string log = kToday + "\r\n" + session("Ivan");
  const Case cases[] = {
      {"no argument", {{"dvisitor.ctl", kTen}, {"dvisitor.txt", "old"}}, "   ", 1,
       kBannerWith(kNoArgumentStatus), "old"},
      {"no argument, no control file", {}, "", 1,
       kBannerWith(kNoControlStatus), std::nullopt},
      {"no control file", {{"dvisitor.txt", "old"}}, "tornado.log", 1,
       kBannerWith(kNoControlStatus), "old"},
      {"short control file", {{"dvisitor.ctl", "a\r\nb\r\n"}, {"dvisitor.txt", "old"}},
       "tornado.log", 1, {"<clear>"}, "old"},
      {"log not found", {{"dvisitor.ctl", kTen}, {"dvisitor.txt", "old"}}, "my.log", 1,
       kBannerWith(kNoLogStatus), "old"},
      {"log in a missing directory", {{"dvisitor.ctl", kTen}}, "nodir/tornado.log", 1,
       {"<clear>"}, std::nullopt},
      {"no session line", {{"dvisitor.ctl", kTen}, {"t.log", kToday + "\r\nhello\r\n"}}, "t.log", 0,
       {"<clear>"}, std::nullopt},
      {"no separator", {{"dvisitor.ctl", kTen}, {"t.log", session("Ivan")}}, "t.log", 0,
       {"<clear>"}, std::nullopt},
      {"control line 1 names a missing directory",
       {{"dvisitor.ctl", "out/" + kTen.substr(2)}, {"t.log", log}}, "t.log", 1, {"<clear>"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.files = c.files;
    EXPECT_EQ(run(p, c.tail), c.status) << c.what;
    EXPECT_EQ(p.screen, c.screen) << c.what;
    auto it = p.files.find("dvisitor.txt");
    EXPECT_EQ(it == p.files.end() ? std::nullopt : std::optional<std::string>(it->second),
              c.report)
        << c.what;
    // Every end but success and an empty day explains itself on stderr.
    if (c.status != 0 && c.screen.size() == 1) {
      EXPECT_EQ(p.errors.size(), 1u) << c.what;
    }
  }
}

TEST(Run, AReportNotFoundWhenCreatedGivesTheControlFilesMessage) {
  // Kept on purpose (doc/maintainers.md): creating the report is in the
  // control file's phase, so a system that says "not found" on creating
  // it gets the control file's line on the screen.
  struct NoReport : FakePlatform {
    std::unique_ptr<DraftFile> createAside(const std::string& path) override {
      throw Failure(FailureKind::FileNotFound, "cannot create " + path);
    }
  } p;
  p.files["dvisitor.ctl"] = kTen;
  p.files["t.log"] = kToday + "\r\n" + session("Ivan");
  EXPECT_EQ(run(p, "t.log"), 1);
  EXPECT_EQ(p.screen, kBannerWith(kNoControlStatus));
  EXPECT_EQ(p.errors, std::vector<std::string>{"cannot create dvisitor.txt"});
}

// An excluded session line gets no row but still counts as seen, so sawSessionLine holds and the
// report is finished with totals of zero instead of being discarded.
TEST(Run, OnlyTheExcludedUserStillGivesAReport) {
  FakePlatform p;
  // Still ten lines: an empty one, then Sysop, whose line end is the first of the nine left in
  // kTen, then eight empty ones.
  p.files["dvisitor.ctl"] = "\r\nSysop" + kTen.substr(2);
  p.files["t.log"] = kToday + "\r\n" + session("Sysop");
  EXPECT_EQ(run(p, "t.log"), 0);
  const std::string& report = p.files["dvisitor.txt"];
  EXPECT_EQ(report.find("Sysop"), std::string::npos);
  // head, middle frame line, totals row with 0 sessions, bottom frame line
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = report.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  // The same report as with two sessions, less the two rows: 3 of the head and 3 of the totals
  // block.
  EXPECT_EQ(lines, 6u);
  EXPECT_NE(report.find(cp866("Всего входов:")), std::string::npos);
}

// A line with the session phrase that gives no row is passed over, and one
// warning names the first such line, its caller and what it lacks, and
// how many there are; the status stays 0.
TEST(Run, SessionLinesThatCannotBeReadAreNamed) {
  const std::string left = "warning: a session line cannot be read and is left out of the bulletin: ";
  struct Case {
    const char* what;
    std::string lines;  ///< after the separator and before Lena's session
    std::string warning;
  };
  const Case cases[] = {
      {"no slash in the transfers' 20 characters", session("Ivan", "15 мин., 12345678901234567890/5"),
       left + "line 2 of t.log, \"Ivan\", has no \"/\" in the 20 characters of its transfer "
              "counts (download/upload)"},
      {"no minutes marker", session("Ivan", "15 min., 120/5"),
       left + "line 2 of t.log, \"Ivan\", has no " + cp866("\"ми\"") + " after its minutes online"},
      {"no name", cp866("  10:00:00  закончил работу: 15 мин., 120/5\r\n"),
       left + "line 2 of t.log has no caller's name from character 12 up to " + cp866("\"закончил работу:\"")},
      {"a name of control bytes, and more lines",
       "hello\r\n" + session("\x1b[2JIvan", "15 min., 120/5") + session("Oleg", "1 мин., 1") +
           cp866("  10:00:00  закончил работу: 15 мин., 120/5\r\n"),
       left + "line 3 of t.log, \"\\e[2JIvan\", has no " + cp866("\"ми\"") +
           " after its minutes online; 3 session lines are left out so in all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    p.files["dvisitor.ctl"] = kTen;
    p.files["t.log"] = kToday + "\r\n" + c.lines + session("Lena", "15 мин., 100/5");
    EXPECT_EQ(run(p, "t.log"), 0);
    const std::string& report = p.files["dvisitor.txt"];
    EXPECT_NE(report.find("Lena"), std::string::npos);
    for (const char* name : {"Ivan", "Oleg"}) EXPECT_EQ(report.find(name), std::string::npos);
    EXPECT_EQ(p.errors, std::vector<std::string>{c.warning});
  }
}

// A session whose "ми" is not followed by "н., " is laid as ever, its
// counts read six characters after "ми"; one warning names the first such
// line, its caller, what follows its "ми" and the texts read as its counts,
// and how many there are. The excluded user's lines and lines in the BBS's
// form say nothing.
TEST(Run, SessionsWhoseMinutesMarkerIsInAnotherFormAreNamed) {
  const std::string misread = "warning: the transfer counts of a session line may be misread: ";
  const std::string form = cp866("\"мин., \", and its counts are read 6 characters after \"ми\": ");
  struct Case {
    const char* what;
    std::string lines;  ///< after the separator and Lena's session
    std::string warning;  ///< empty: none
  };
  const Case cases[] = {
      {"no dot", session("Alex", "12 мин, 300/5"),
       misread + "line 3 of t.log, \"Alex\", has " + cp866("\"мин, 3\" where the BBS writes ") + form +
           "download \"00\", upload \"5\""},
      {"no comma", session("Alex", "12 мин. 300/5"),
       misread + "line 3 of t.log, \"Alex\", has " + cp866("\"мин. 3\" where the BBS writes ") + form +
           "download \"00\", upload \"5\""},
      {"two lines, the first named", "hello\r\n" + session("Alex", "12 ми 300/5") + session("Oleg", "1 мин  12/34"),
       misread + "line 4 of t.log, \"Alex\", has " + cp866("\"ми 300\" where the BBS writes ") + form +
           "download \"\", upload \"5\"; 2 session lines are read so in all"},
      {"the BBS's form", session("Alex", "12 мин., 300/5"), ""},
      {"the excluded user's line", session("Sysop", "12 мин, 300/5"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    p.files["dvisitor.ctl"] = "\r\nSysop" + kTen.substr(2);
    p.files["t.log"] = kToday + "\r\n" + session("Lena", "15 мин., 100/5") + c.lines;
    EXPECT_EQ(run(p, "t.log"), 0);
    EXPECT_EQ(p.errors, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
}

// An LF without a CR ends no line: the sessions after one in a line with a
// session phrase are left out, and one warning names the first such line,
// the byte of its LF and each caller it hides (not the excluded user), and
// how many lines and sessions there are in all.
TEST(Run, SessionsHiddenBehindAnLfWithoutACrAreNamed) {
  auto lf = [](std::string line) {  // line ending in LF alone
    line.resize(line.size() - 2);
    return line + "\n";
  };
  const std::string sysop = lf(session("Sysop"));
  const std::string hides = "warning: a line of the day holds an LF without a CR, which ends no line, so "
                            "the sessions after it are left out of the bulletin: ";
  const std::string at = std::to_string(sysop.size());
  // A row that shows the LF gets the warning of a control byte first.
  const std::string control = "warning: a row of the bulletin holds a control byte, which breaks the "
                              "table on the callers' screens: ";
  struct Case {
    const char* what;
    std::string lines;  ///< after the separator and Lena's session
    std::string controlWarning, warning;  ///< empty: none
  };
  const Case cases[] = {
      {"behind the excluded user's line", sysop + session("Дмитрий К."),
       "", hides + "line 3 of t.log has its LF at byte " + at + " and hides the session of \"" +
           cp866("Дмитрий К.") + "\""},
      {"two callers behind a caller's line, one behind the excluded user's",
       lf(session("Alex")) + lf(session("Ivan")) + lf(session("Sysop")) + session("Anna") + sysop + session("Oleg"),
       control + "line 3 of t.log, \"Alex\", has byte 0Ah in its upload",
       hides + "line 3 of t.log has its LF at byte " + std::to_string(lf(session("Alex")).size()) +
           " and hides the sessions of \"Ivan\", \"Anna\"; 2 lines hide 3 sessions so in all"},
      {"an event line before a session", "  09:00:00 Ivan\n" + session("Oleg"),
       control + "line 3 of t.log, \"Ivan\\n  10:05:20 Oleg\", has byte 0Ah in its name", ""},
      {"an LF after the session", lf(session("Alex")) + "hello\r\n",
       control + "line 3 of t.log, \"Alex\", has byte 0Ah in its upload", ""},
      {"LF CR line ends", lf(session("Alex")) + "\r" + session("Ivan"),
       control + "line 3 of t.log, \"Alex\", has byte 0Ah in its upload",
       hides + "line 3 of t.log has its LF at byte " + std::to_string(lf(session("Alex")).size()) +
           " and hides the session of \"Ivan\""},
      {"the BBS's form", session("Alex"), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    p.files["dvisitor.ctl"] = "\r\nSysop" + kTen.substr(2);
    p.files["t.log"] = kToday + "\r\n" + session("Lena") + c.lines;
    EXPECT_EQ(run(p, "t.log"), 0);
    std::vector<std::string> said;
    for (const std::string& w : {c.controlWarning, c.warning})
      if (!w.empty()) said.push_back(w);
    EXPECT_EQ(p.errors, said);
  }
}

// A day that is not today whose lines another day's separator ended, and
// that a later separator of the day opens again: one warning names both
// lines and counts the session lines of the day after the reopening (not
// the excluded user's, nor another day's). The bulletin holds only the
// lines before the other day's separator, as ever.
TEST(Run, ADayThatOpensAgainIsNamed) {
  const std::string stray = cp866("───────────────── 01-Янв-80\r\n");
  const std::string next = cp866("───────────────── 24-Дек-26\r\n");
  const std::string reopened = kToday + "\r\n" + session("Ivan") + session("Sysop") + session("Anna") +
                               next + session("Oleg") + kToday + "\r\n" + session("Petr");
  struct Case {
    const char* what;
    std::string log;
    const char* args;
    std::string warning;  ///< empty: none
  };
  const Case cases[] = {
      {"opened again twice", kToday + "\r\n" + session("Lena") + stray + session("Max") + reopened,
       "--date 2026-12-23 t.log",
       "warning: the day opens again after another day's separator: line 3 of t.log, the separator "
       "of " + cp866("01-Янв-80") + ", ends the day's lines, and line 5 opens the day again; the 3 "
       "session lines after it are not in the bulletin"},
      {"opened again with no session line after it",
       kToday + "\r\n" + session("Lena") + next + session("Max") + kToday + "\r\n" + "hello\r\n",
       "--date 2026-12-23 t.log",
       "warning: the day opens again after another day's separator: line 3 of t.log, the separator "
       "of " + cp866("24-Дек-26") + ", ends the day's lines, and line 5 opens the day again; no "
       "session line follows it"},
      {"the next day only", kToday + "\r\n" + session("Lena") + next + session("Max"), "--date 2026-12-23 t.log", ""},
      {"today, read to the end of the log", kToday + "\r\n" + session("Lena") + stray + reopened, "t.log", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    p.files["dvisitor.ctl"] = "\r\nSysop" + kTen.substr(2);
    p.files["t.log"] = c.log;
    EXPECT_EQ(run(p, c.args), 0);
    EXPECT_NE(p.files["dvisitor.txt"].find("Lena"), std::string::npos);
    EXPECT_EQ(p.errors, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
}

// The log is read again, for the unreadable line's number and for its
// form, through the file the run opened: a log rotated meanwhile, whose
// path now names another file, changes neither.
TEST(Run, TheLogIsReadAgainAsTheRunOpenedItNotAsItsPathNowIs) {
  struct Rotating : FakePlatform {
    std::string next;  ///< what the log's path names once the run has opened it
    std::unique_ptr<ByteSource> openRead(const std::string& path) override {
      std::unique_ptr<ByteSource> source = FakePlatform::openRead(path);
      if (path == "t.log") files[path] = next;
      return source;
    }
  };
  std::string rotated = kToday + "\r\n";
  for (int i = 0; i < 48; ++i) rotated += session("Lena", "15 мин., 100/5");
  rotated += session("Ivan", "15 min., 120/5");
  {
    SCOPED_TRACE("the unreadable line's number");
    Rotating p;
    p.next = rotated;
    p.files["dvisitor.ctl"] = kTen;
    p.files["t.log"] = kToday + "\r\n" + session("Lena", "15 мин., 100/5") + session("Anna", "25 мин., 1024/37") +
                       session("Ivan", "15 min., 120/5");
    EXPECT_EQ(run(p, "t.log"), 0);
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_NE(p.errors[0].find("line 4 of t.log, \"Ivan\""), std::string::npos) << p.errors[0];
  }
  {
    SCOPED_TRACE("the form of a log without the day");
    Rotating p;
    p.next = rotated;
    p.files["dvisitor.ctl"] = kTen;
    p.files["t.log"] = "a line\n";  // LF alone: the wrong form
    EXPECT_EQ(run(p, "t.log"), 1);
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_NE(p.errors[0].find("no line of it ends in CR"), std::string::npos) << p.errors[0];
  }
}

// A day whose only session lines cannot be read leaves no bulletin, and
// says so after the warning that names them.
TEST(Run, ADayWhoseSessionLinesCannotBeReadSaysSo) {
  for (const int lines : {1, 2}) {
    FakePlatform p;
    p.files["dvisitor.ctl"] = kTen;
    p.files["dvisitor.txt"] = "old";
    p.files["t.log"] = kToday + "\r\n" + session("Ivan", "15 min., 120/5") +
                       (lines == 2 ? session("Anna", "15 min., 120/5") : "");
    EXPECT_EQ(run(p, "t.log"), 0);
    EXPECT_EQ(p.files.count("dvisitor.txt"), 0u);
    ASSERT_EQ(p.errors.size(), 2u);
    EXPECT_EQ(p.errors[0].rfind("warning: a session line cannot be read", 0), 0u) << p.errors[0];
    EXPECT_EQ(p.errors[1], lines == 1 ? "no bulletin for 2026-12-23: the one session line that "
                                        "follows the day's separator in t.log cannot be read"
                                      : "no bulletin for 2026-12-23: none of the 2 session lines "
                                        "that follow the day's separator in t.log can be read");
  }
}

TEST(Run, AFailureLeavesThePreviousReportAndNeverClaimsSuccess) {
  for (const bool previous : {true, false}) {
    FakePlatform p;
    p.files["dvisitor.ctl"] = kTen;
    if (previous) p.files["dvisitor.txt"] = "old";
    p.files["t.log"] = kToday + "\r\n" + session("Ivan") + session("Huge", "1 мин., 1e19/1") +
                       session("Anna");
    EXPECT_EQ(run(p, "t.log"), 1);
    EXPECT_EQ(p.screen, std::vector<std::string>{"<clear>"});
    EXPECT_EQ(p.files.count("dvisitor.txt"), previous ? 1u : 0u);
    if (previous) {
      EXPECT_EQ(p.files["dvisitor.txt"], "old");
    }
    EXPECT_TRUE(p.drafts.empty());
    EXPECT_EQ(p.errors.size(), 1u);
  }
}

// A failure of one session line's own names its line and caller.
TEST(Run, AFailureInTheDayNamesItsLineAndCaller) {
  const std::string colours = std::string(16000, 'F') + kTen.substr(0, 4) + std::string(16740, 'N');
  struct Case {
    const char* what;
    std::string control;
    std::string line;
    std::string error;
  };
  const Case cases[] = {
      {"a total", kTen, session("Huge", "1 мин., 1e19/1"),
       "total out of range at line 4 of t.log, the session of \"Huge\""},
      {"a download too large for a number", kTen, session("Huge", "1 мин., 1E400/1"),
       "number too large at line 4 of t.log, the session of \"Huge\""},
      {"minutes online", kTen, session("Long", "1E39 мин., 1/1"),
       "minutes online out of range at line 4 of t.log, the session of \"Long\""},
      {"a row's text", "\r\n\r\n" + colours + kTen.substr(0, 12),
       session(std::string(30, 'x'), "1 мин., 1/1"),
       "text of 32772 characters is longer than 32767 at line 4 of t.log, the session of \"" +
           std::string(30, 'x') + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    p.files["dvisitor.ctl"] = c.control;
    p.files["t.log"] = "old\r\n" + kToday + "\r\n" + session("Ivan") + c.line + session("Anna");
    EXPECT_EQ(run(p, "t.log"), 1);
    EXPECT_EQ(p.errors, std::vector<std::string>{c.error});
  }
}

TEST(Run, AFullDiskIsAFailure) {
  FakePlatform p;
  p.files["dvisitor.ctl"] = kTen;
  p.files["t.log"] = kToday + "\r\n" + session("Ivan");
  p.files["dvisitor.txt"] = "old";
  p.diskSpace = 100;
  EXPECT_EQ(run(p, "t.log"), 1);
  EXPECT_EQ(p.screen, std::vector<std::string>{"<clear>"});
  EXPECT_EQ(p.files["dvisitor.txt"], "old");
  EXPECT_TRUE(p.drafts.empty());
  EXPECT_EQ(p.errors, std::vector<std::string>{"disk full"});
}

// Memory that runs out is a failure like a disk's at the same call, whose
// stage decides what becomes of the bulletin: the files and the screen
// end alike, and the one line says what the run was doing.
TEST(Run, MemoryThatRunsOutEndsTheRunAsAnyFailureThere) {
  using testing_support::FaultyPlatform;
  for (const testing_support::FaultPlace& c : testing_support::kFaultPlaces) {
    SCOPED_TRACE(std::string(c.doing) + ", read " + std::to_string(c.failingRead));
    // Two platforms with the same files, failing at the same call and the same read. Only the kind
    // of fault differs, so a difference in the outcome can come only from how the run treats want
    // of memory.
    FaultyPlatform ends[2];
    for (FaultyPlatform& p : ends) {
      p.files["dvisitor.ctl"] = kTen;
      p.files["dvisitor.txt"] = "old";
      p.files["t.log"] = kToday + "\r\n" + session("Ivan") + session("Anna") + session("Olga") +
                         session("Petr") + session("Egor") + session("Inna");
      p.call = c.call;
      p.failingRead = c.failingRead;
    }
    FaultyPlatform& disk = ends[0];
    FaultyPlatform& memory = ends[1];
    memory.fault = FaultyPlatform::Fault::Memory;
    EXPECT_EQ(run(disk, "t.log"), 1);
    EXPECT_EQ(run(memory, "t.log"), 1);
    // The words after "while" are the stage held in doing_ at the moment of the fault, so a stage
    // that moves or is renamed in stages has to match the table of fault places.
    EXPECT_EQ(memory.errors, std::vector<std::string>{"out of memory while " + std::string(c.doing)});
    EXPECT_EQ(memory.files, disk.files);
    EXPECT_EQ(memory.screen, disk.screen);
    // Equal journals show that the lock, the delete, the create and the closing happen in the same
    // order for both faults, not just that the files end alike.
    EXPECT_EQ(memory.journal, disk.journal);
  }
}

// A Ctrl-Z (1Ah) with lines after it ends the log there: the run says
// after which line, and how many lines it does not read; one that DOS
// tools leave last, or with only line ends and 1Ahs after it, says nothing.
TEST(Run, ACtrlZWithLinesAfterItIsNamed) {
  const std::string yesterday = daySeparator(makeDayKey({2026, 12, 22}));
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> errors;
    bool bulletin;
  };
  const std::string noDay = "no bulletin for 2026-12-23: no line of t.log opens that day; the "
                            "last day it holds is 2026-12-22 (line 1; dvisitor --date 2026-12-22 "
                            "reports that day)";
  const Case cases[] = {
      {"one last, as DOS tools leave it", kToday + "\r\n" + session("Ivan") + "\x1a", {}, true},
      {"line ends and 1Ahs after it", kToday + "\r\n" + session("Ivan") + "\x1a\r\n\x1a\x1a\r\n",
       {}, true},
      {"within the day", kToday + "\r\n" + session("Ivan") + "\x1a" + session("Anna") + "x\r\n",
       {"warning: t.log " + ctrlZWords(2, 2)}, true},
      {"before the day's separator",
       yesterday + "\r\n" + session("Ivan") + "\x1a\r\n" + kToday + "\r\n" + session("Anna"),
       {noDay + "; the log " + ctrlZWords(2, 3)}, false},
      {"in the middle of a line", yesterday + "\r\nab\x1a" + "cd\r\n" + kToday + "\r\n",
       {noDay + "; the log " + ctrlZWords(2, 2)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    p.files["dvisitor.ctl"] = kTen;
    p.files["t.log"] = c.log;
    EXPECT_EQ(run(p, "t.log"), 0);
    EXPECT_EQ(p.errors, c.errors);
    EXPECT_EQ(p.files.count("dvisitor.txt"), c.bulletin ? 1u : 0u);
    // The rows are those before the 1Ah.
    if (c.bulletin) {
      EXPECT_EQ(p.files["dvisitor.txt"].find("Anna"), std::string::npos);
    }
  }
  EXPECT_EQ(ctrlZWords(29, 5), "ends at a Ctrl-Z (1Ah) after line 29, and the 5 lines after it "
                               "are not read");
  EXPECT_EQ(ctrlZWords(0, 1), "ends at a Ctrl-Z (1Ah) at its start, and the line after it is not "
                              "read");
}

// Logs of the BBS's own form, drawn at random: days opened by their
// separators, session lines and other lines, CR LF line ends, perhaps the
// 1Ah a DOS tool leaves last. No run on them says a word on standard error
// but why a day it does not hold has no bulletin.
TEST(RunProperty, LogsOfTheBbsFormDrawNoWarning) {
  std::mt19937 rng(43);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const char* const names[] = {"Ivan", "Anna Petrova", "Дмитрий К.", "A", "Sysop"};
  for (int round = 0; round < 300; ++round) {
    std::string log;
    std::vector<Date> days;
    std::vector<int> sessions;
    if (below(3) == 0) log += cp866("Журнал открыт\r\n");
    Date day{2026, 1 + below(12), 1 + below(7)};
    for (int d = below(4); d >= 0; --d) {
      days.push_back(day);
      sessions.push_back(below(6));
      log += daySeparator(makeDayKey(day)) + "\r\n";
      for (int i = sessions.back(); i > 0; --i) {
        if (below(3) == 0) log += cp866("  10:00:01 " + std::string(names[below(5)]) + " вошел\r\n");
        log += session(std::string(names[below(5)]), std::to_string(below(90)) + " мин., " +
                                                         std::to_string(below(5000)) + "/" +
                                                         std::to_string(below(99)));
      }
      day.day += 1 + below(3);  // days apart, none twice
    }
    if (below(2) == 0) log += "\x1a";
    SCOPED_TRACE(testing::PrintToString(log));
    const std::size_t at = static_cast<std::size_t>(below(static_cast<int>(days.size())));
    const bool held = below(4) != 0;
    const Date asked = held ? days[at] : Date{2025, 6, 1};
    FakePlatform p;
    p.files["dvisitor.ctl"] = kTen;
    p.files["t.log"] = log;
    ASSERT_EQ(run(p, "--date " + dateText(asked) + " t.log"), 0);
    for (const std::string& e : p.errors)
      EXPECT_TRUE(e.starts_with("no bulletin for " + dateText(asked) + ": no ")) << e;
    EXPECT_LE(p.errors.size(), held && sessions[at] > 0 ? 0u : 1u);
  }
}

// The cases of support/run_cases.h on the fake platform.
TEST(Run, AReadOnlyPreviousReportIsKept) {
  for (const testing_support::ReadOnlyReportCase& c : testing_support::readOnlyReportCases()) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    p.dirs.insert("txt");
    p.files["dvisitor.ctl"] = c.dir + kTen;
    p.files[c.report()] = "old";
    p.readOnly.insert(c.report());
    p.files["t.log"] = kToday + "\r\n" + session("Ivan");
    const auto before = p.files;
    EXPECT_EQ(run(p, "t.log"), 1);
    EXPECT_EQ(p.files, before);
    EXPECT_EQ(p.errors, std::vector<std::string>{"report " + c.report() +
                                                 " is read-only and is kept; "
                                                 "no new report is written"});
    for (const std::string& step : p.journal)
      EXPECT_EQ(step.find("create"), std::string::npos) << step;
  }
}

TEST(Run, TheReportDirectorysLockCoversTheReportFromTheFirstLookToTheRename) {
  struct Case {
    const char* what;
    std::string log;
    std::string tail;
    std::size_t diskSpace;
    std::vector<std::string> journal;
  };
  const std::vector<std::string> start = {"read dvisitor.ctl", "lock .",
                                          "create aside dvisitor.txt", "read t.log"};
  auto then = [&](std::vector<std::string> rest) {
    std::vector<std::string> all = start;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  const Case cases[] = {
      {"success", kToday + "\r\n" + session("Ivan"), "t.log", SIZE_MAX,
       then({"rename dvisitor.txt", "unlock ."})},
      {"no session line", kToday + "\r\n", "t.log", SIZE_MAX,
       then({"remove dvisitor.txt", "discard dvisitor.txt", "unlock ."})},
      {"disk full", kToday + "\r\n" + session("Ivan"), "t.log", 100,
       then({"discard dvisitor.txt", "unlock ."})},
      {"no argument: no report is touched, none is locked", "", "", SIZE_MAX,
       {"read dvisitor.ctl"}},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.files["dvisitor.ctl"] = kTen;
    p.files["dvisitor.txt"] = "old";
    p.files["t.log"] = c.log;
    p.diskSpace = c.diskSpace;
    run(p, c.tail);
    EXPECT_EQ(p.journal, c.journal) << c.what;
  }
}

TEST(Run, ALockHeldElsewhereEndsTheRunTouchingNothing) {
  FakePlatform p;
  p.files["dvisitor.ctl"] = kTen;
  p.files["dvisitor.txt"] = "old";
  p.files["t.log"] = kToday + "\r\n" + session("Ivan");
  // The lock is not to be had within the bound, so the run first says that it waits and then
  // fails. Both lines are expected, in that order.
  p.lockHeldElsewhere = true;
  EXPECT_EQ(run(p, "t.log"), 1);
  EXPECT_EQ(p.screen, std::vector<std::string>{"<clear>"});
  EXPECT_EQ(p.errors, (std::vector<std::string>{
                          "waiting for another dvisitor run, which holds dvisitor.txt, for up to "
                          "30 s ...",
                          "another dvisitor run holds dvisitor.txt"}));
  EXPECT_EQ(p.files["dvisitor.txt"], "old");
  // Neither a remove nor a create follows the control file: the lock comes before either, so a run
  // that does not get it leaves the other run's report alone.
  EXPECT_EQ(p.journal, std::vector<std::string>{"read dvisitor.ctl"});
  // The callback refers to local variables of lockSayingSo, so it must not outlive that call. The
  // destructor of Told clears it on a normal return and on an exception alike.
  EXPECT_FALSE(p.whileWaiting) << "nobody is told once the run has its lock or failed";
}

TEST(Run, AWaitingRunSaysSoOnceWhenTheWaitIsLong) {
  const std::string waiting =
      "waiting for another dvisitor run, which holds dvisitor.txt, for up to 30 s ...";
  struct Case {
    int tries;  ///< each 200 ms more of waiting
    std::vector<std::string> errors;
  };
  // The first try costs no waiting, so n tries make (n - 1) * 200 ms. Three give 400 ms, below the
  // 500 ms of kWaitNotice; four give 600 ms and the notice. With 40 the callback is called long
  // after that, and its flag keeps the line to one.
  const Case cases[] = {
      {0, {}},
      {1, {}},  // held at the first try only
      {3, {}},  // 400 ms: a run usually holds it for much less
      {4, {waiting}},
      {40, {waiting}},  // said once
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.files["dvisitor.ctl"] = kTen;
    p.files["t.log"] = kToday + "\r\n" + session("Ivan");
    p.lockFreeAfterTries = c.tries;
    EXPECT_EQ(run(p, "t.log"), 0) << c.tries;
    EXPECT_EQ(p.errors, c.errors) << c.tries;
    EXPECT_NE(p.files["dvisitor.txt"].find("Ivan"), std::string::npos) << c.tries;
    EXPECT_FALSE(p.whileWaiting);
  }
}

TEST(Run, WhereFilesCannotBeLockedTheRunGoesOnUnlocked) {
  FakePlatform p;
  p.files["dvisitor.ctl"] = kTen;
  p.files["dvisitor.txt"] = "old";
  p.files["t.log"] = kToday + "\r\n" + session("Ivan");
  p.noLocks = true;
  EXPECT_EQ(run(p, "t.log"), 0);
  EXPECT_TRUE(p.errors.empty());
  EXPECT_NE(p.files["dvisitor.txt"].find("Ivan"), std::string::npos);
  EXPECT_EQ(p.journal, (std::vector<std::string>{"read dvisitor.ctl", "create aside dvisitor.txt",
                                                 "read t.log", "rename dvisitor.txt"}));
}

// The cases of support/run_cases.h on the fake platform.
TEST(Run, ControlLinesThatWouldPassTheTextLimitFailBeforeThePreviousReportIsTouched) {
  for (const testing_support::LongControlLineCase& c : testing_support::longControlLineCases()) {
    SCOPED_TRACE(c.what());
    const std::string control = c.file();
    const std::string dir = c.line == 1 ? std::string(c.length, 'c') : "";
    const std::string path = dir + "dvisitor.txt";
    // A day without sessions never lays a row or the totals: the control
    // file is at fault all the same.
    for (const std::string& log : {kToday + "\r\n" + session("Ivan"), kToday + "\r\n"}) {
      FakePlatform p;
      p.dirs.insert(dir.empty() ? "." : dir.substr(0, dir.size() - 1));
      p.files["dvisitor.ctl"] = control;
      p.files[path] = "old";
      p.files["t.log"] = log;
      const int status = run(p, "t.log");
      if (!c.error) {
        EXPECT_EQ(status, 0) << (p.errors.empty() ? "" : p.errors[0]);
        continue;
      }
      EXPECT_EQ(status, 1);
      EXPECT_EQ(p.errors, std::vector<std::string>{c.error});
      EXPECT_EQ(p.files[path], "old");
      EXPECT_EQ(p.journal, std::vector<std::string>{"read dvisitor.ctl"});
    }
  }
}

// Every line end CR CR LF makes two lines of each, whole groups or not:
// the run fails before it touches the report.
TEST(Run, AControlFileOfCrCrLfLineEndsFailsBeforeThePreviousReportIsTouched) {
  const std::vector<std::string> ten = testing_support::controlLines();
  const std::vector<std::string> three(ten.begin(), ten.begin() + 3);
  for (const std::vector<std::string>& lines : {ten, three}) {
    FakePlatform p;
    p.files["dvisitor.ctl"] = testing_support::controlFile(lines, "\r\r\n");
    p.files["dvisitor.txt"] = "old";
    p.files["t.log"] = kToday + "\r\n" + session("Ivan");
    EXPECT_EQ(run(p, "t.log"), 1);
    EXPECT_EQ(p.errors, std::vector<std::string>{"dvisitor.ctl: " + crCrLfHint()});
    EXPECT_EQ(p.files["dvisitor.txt"], "old");
    EXPECT_EQ(p.journal, std::vector<std::string>{"read dvisitor.ctl"});
  }
}

TEST(Run, ADraftThatCannotTakeTheReportsPlaceLeavesThePreviousReport) {
  FakePlatform p;
  p.files["dvisitor.ctl"] = kTen;
  p.files["dvisitor.txt"] = "old";
  p.files["t.log"] = kToday + "\r\n" + session("Ivan");
  p.renameFails = true;
  EXPECT_EQ(run(p, "t.log"), 1);
  EXPECT_EQ(p.files["dvisitor.txt"], "old");
  EXPECT_TRUE(p.drafts.empty());
  EXPECT_EQ(p.errors, std::vector<std::string>{"cannot replace report dvisitor.txt"});
  EXPECT_EQ(p.journal.back(), "unlock .");
  EXPECT_EQ(p.journal.end()[-2], "discard dvisitor.txt");
}

TEST(Run, AControlFileThatIsAPipeEndsTheRunAtOnce) {
  FakePlatform p;
  p.pipes.insert("dvisitor.ctl");
  p.files["dvisitor.txt"] = "old";
  p.files["t.log"] = kToday + "\r\n" + session("Ivan");
  EXPECT_EQ(run(p, "t.log"), 1);
  // The directory is put in right after the file's name, inside the failure's own words, which is
  // what controlNotOpened does when it finds the name there.
  EXPECT_EQ(p.errors, std::vector<std::string>{"cannot read dvisitor.ctl in /bbs: a pipe"});
  EXPECT_EQ(p.files["dvisitor.txt"], "old");
}

TEST(Run, AnotherDaysSectionEndsAtTheNextDaysSeparator) {
  const std::string day20 = cp866("───────────────── 20-Дек-26");
  const std::string day21 = cp866("───────────────── 21-Дек-26");
  FakePlatform p;
  p.files["dvisitor.ctl"] = kTen;
  // The separator of the 20th stands twice, as one day may open more than once in a log. The
  // second does not end the section, so Anna still counts; the separator of the 21st does end it.
  p.files["t.log"] = day20 + "\r\n" + session("Ivan") + day20 + "\r\n" + session("Anna") +
                     day21 + "\r\n" + session("Later") + kToday + "\r\n" + session("Today");
  EXPECT_EQ(run(p, "--date 2026-12-20 t.log"), 0);
  const std::string& report = p.files["dvisitor.txt"];
  EXPECT_NE(report.find("Ivan"), std::string::npos);
  EXPECT_NE(report.find("Anna"), std::string::npos);  // a second separator of the same day
  EXPECT_EQ(report.find("Later"), std::string::npos);
  EXPECT_EQ(report.find("Today"), std::string::npos);
  EXPECT_EQ(p.screen.back(), "<7>");  // the success message's end

  // Without --date the day is today, read to the end of the log.
  EXPECT_EQ(run(p, "t.log"), 0);
  EXPECT_NE(p.files["dvisitor.txt"].find("Today"), std::string::npos);
  EXPECT_EQ(p.files["dvisitor.txt"].find("Ivan"), std::string::npos);

  // A day the log does not have ends as a day without sessions.
  EXPECT_EQ(run(p, "--date=2026-12-19 t.log"), 0);
  EXPECT_EQ(p.files.count("dvisitor.txt"), 0u);
}

TEST(Run, MessagesSayWhatToDo) {
  {
    FakePlatform p;
    EXPECT_EQ(run(p, "t.log"), 1);
    // The failure ends with the file's name, so the directory lands at the very end of the line.
    EXPECT_EQ(p.errors, std::vector<std::string>{"cannot open dvisitor.ctl in /bbs"});
  }
  {
    FakePlatform p;
    p.files["dvisitor.ctl"] = kTen;
    EXPECT_EQ(run(p, ""), 1);
    EXPECT_EQ(p.errors, std::vector<std::string>{"no log path given; see dvisitor --help"});
  }
  {
    // A report directory that is not there: line 1 names it.
    FakePlatform p;
    p.files["dvisitor.ctl"] = "out/" + kTen;
    p.files["t.log"] = kToday + "\r\n" + session("Ivan");
    EXPECT_EQ(run(p, "t.log"), 1);
    EXPECT_EQ(p.errors, std::vector<std::string>{"no directory for out/dvisitor.txt; its directory "
                                                 "is line 1 of dvisitor.ctl, \"out/\""});
  }
  {
    // ... and the warning about it, where it has one.
    FakePlatform p;
    p.files["dvisitor.ctl"] = "out/x" + kTen;
    p.files["t.log"] = kToday + "\r\n" + session("Ivan");
    EXPECT_EQ(run(p, "t.log"), 1);
    EXPECT_EQ(p.errors, std::vector<std::string>{
                            "no directory for out/xdvisitor.txt; dvisitor.ctl line 1 does not end " +
                            std::string(kBackslashPaths ? "in \\ or /" : "in /") +
                            ", so the report is written as \"out/xdvisitor.txt\""});
  }
}

// The cases of support/run_cases.h on the fake platform.
TEST(Run, AnOddLineOneIsWarnedOfAndTheReportGoesWhereItSays) {
  for (const testing_support::LineOneCase& c : testing_support::lineOneCases()) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    p.dirs.insert("txt");
    p.files["dvisitor.ctl"] = c.lineOne() + kTen;
    p.files["t.log"] = kToday + "\r\n" + session("Ivan");
    EXPECT_EQ(run(p, "t.log"), 0);
    EXPECT_NE(p.files[c.report()].find("Ivan"), std::string::npos);
    const Text warning = reportDirWarning(c.dir);
    EXPECT_EQ(!warning.empty(), kBackslashPaths ? c.warnedWithBackslashes : c.warned);
    if (warning.empty()) {
      EXPECT_EQ(p.errors, std::vector<std::string>{});
    } else {
      EXPECT_EQ(p.errors, std::vector<std::string>{"warning: dvisitor.ctl " + warning});
      EXPECT_NE(warning.find("\"" + c.report() + "\""), std::string::npos) << warning;
    }
    for (const auto& [path, bytes] : p.files) EXPECT_EQ(path.find('\xef'), std::string::npos);
  }
}

TEST(Run, ADayWithoutABulletinSaysWhyAndEndsWell) {
  const std::string day22 = cp866("───────────────── 22-Дек-26");
  struct Case {
    const char* what;
    std::string log;
    std::string tail;
    std::string error;
  };
  const Case cases[] = {
      {"no session line", "old\r\n" + kToday + "\r\nhello\r\n", "t.log",
       "no bulletin for 2026-12-23: no session line follows the day's separator in t.log"},
      {"the day not yet in the log", day22 + "\r\n" + session("Ivan"), "t.log",
       "no bulletin for 2026-12-23: no line of t.log opens that day; the last day it holds is "
       "2026-12-22 (line 1; dvisitor --date 2026-12-22 reports that day)"},
      {"a --date of the wrong year", day22 + "\r\n" + session("Ivan") + kToday + "\r\n",
       "--date 2025-12-22 t.log",
       "no bulletin for 2025-12-22: no line of t.log opens that day; the last day it holds is "
       "2026-12-23 (line 3; dvisitor --date 2026-12-23 reports that day)"},
      {"no separator of any day", session("Ivan"), "t.log",
       "no bulletin for 2026-12-23: t.log has no separator line of any day"},
      {"a last separator of no real day",
       cp866("───────────────── 31-Фев-26\r\n") + session("Ivan"), "t.log",
       "no bulletin for 2026-12-23: no line of t.log opens that day; its last separator line "
       "names no real day (line 1)"},
      {"an empty log", "", "t.log", "no bulletin for 2026-12-23: t.log holds no line"},
      {"escapes in the path", "", "\x1b[2Jt.log",
       "no bulletin for 2026-12-23: " + visiblePath("\x1b[2Jt.log") + " holds no line"},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.files["dvisitor.ctl"] = kTen;
    p.files["dvisitor.txt"] = "old";
    p.files["t.log"] = c.log;
    p.files["\x1b[2Jt.log"] = c.log;
    EXPECT_EQ(run(p, c.tail), 0) << c.what;
    EXPECT_EQ(p.files.count("dvisitor.txt"), 0u) << c.what;
    EXPECT_EQ(p.screen, std::vector<std::string>{"<clear>"}) << c.what;
    EXPECT_EQ(p.errors, std::vector<std::string>{c.error}) << c.what;
  }
}

// The cases of support/run_cases.h on the fake platform.
TEST(Run, ALogInTheWrongFormIsAFailure) {
  const std::string day = "old\r\n" + kToday + "\r\n" + session("Ivan");
  std::vector<testing_support::WrongFormCase> cases = testing_support::wrongFormCases("t.log");
  // Both: LF line ends, and the start of a separator line in UTF-8.
  cases.push_back({"LF line ends and UTF-8",
                   [](const std::string&) {
                     return "x\n" + utf8FromCp866(kToday + "\r\n" + session("Ivan")).substr(0, 60);
                   },
                   cases[0].why});
  for (const testing_support::WrongFormCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    p.files["dvisitor.ctl"] = kTen;
    p.files["dvisitor.txt"] = "old";
    p.files["t.log"] = c.log(day);
    EXPECT_EQ(run(p, "t.log"), 1);
    EXPECT_EQ(p.files["dvisitor.txt"], "old") << "a failure keeps the previous bulletin";
    EXPECT_EQ(p.screen, std::vector<std::string>{"<clear>"});
    EXPECT_EQ(p.errors, std::vector<std::string>{"no bulletin for 2026-12-23: t.log is not in the "
                                                 "form the BBS writes: " + cp866(c.why)});
  }
}

}  // namespace
}  // namespace dvisitor

namespace dvisitor {
namespace {

// Control line 2 is warned of as another code page's only when it matched
// no session line of the day, after the day's lines: a name of code page
// 866 letters may read as UTF-8 too.
TEST(Run, ANameInAnotherCodePageIsWarnedOfOnlyWhereItMatchedNothing) {
  const std::string ivan = cp866("Иван");
  const std::string windows = convertLetters(ivan, CodePage::Cp866, CodePage::Windows1251);
  struct Case {
    const char* what;
    std::string name;  ///< control line 2
    std::string log;   ///< the day's lines
    std::string warning;
  };
  const Case cases[] = {
      {"\"рап\", E0 A0 AF", cp866("рап"), session("рап"), ""},
      {"\"Ёжик\", F0 A6 A8 AA", cp866("Ёжик"), session("Ёжик"), ""},
      {"saved in UTF-8, no session of it", "Сысоп", session("Ivan"),
       "warning: dvisitor.ctl line 2 reads as UTF-8, but the log is code page 866 text, so this "
       "name in UTF-8 matches no name in it and the caller is not left out; save dvisitor.ctl as "
       "code page 866"},
      {"saved in Windows-1251, no session of it", windows, session("Иван"),
       "warning: dvisitor.ctl line 2 reads as Windows-1251 text (\"" + ivan +
           "\" there), but the log is code page 866 text, so this name matches no name in it and "
           "the caller is not left out; save dvisitor.ctl as code page 866 " +
           convertsIt(Conversion::FromWindows1251, "dvisitor.ctl")},
      {"the same bytes in the log", windows, "  10:05:20 " + windows + cp866(" закончил работу: 1 мин., 1/1\r\n"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    p.files["dvisitor.ctl"] = "\r\n" + c.name + kTen.substr(2);
    p.files["t.log"] = kToday + "\r\n" + c.log + session("Anna");
    EXPECT_EQ(run(p, "t.log"), 0);
    EXPECT_NE(p.files["dvisitor.txt"].find("Anna"), std::string::npos);
    EXPECT_EQ(p.errors, c.warning.empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{c.warning});
  }
}

// Whatever name of the code page's letters line 2 holds, a run that left
// its caller out says nothing of it.
TEST(Run, NoNameTheRunLeftOutIsWarnedOf) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 2000; ++round) {
    const std::string name = testing_support::randomCp866Name(rng, 10);
    FakePlatform p;
    p.files["dvisitor.ctl"] = "\r\n" + name + kTen.substr(2);
    p.files["t.log"] = kToday + "\r\n" + "  10:05:20 " + name +
                       cp866(" закончил работу: 15 мин., 120/5\r\n") + session("Anna");
    RunNotes notes;
    Options options;
    options.logPath = "t.log";
    ASSERT_EQ(runStages(p, options, &notes), 0);
    ASSERT_EQ(notes.excludedLines, 1u) << testing::PrintToString(name);
    ASSERT_EQ(p.errors, std::vector<std::string>{}) << testing::PrintToString(name);
  }
}

}  // namespace
}  // namespace dvisitor
