// The messages README.md, the manual page and doc/formats.md quote as the
// program's: each must be a line the built program says on one of the runs
// below, so that the papers cannot drift from the program unseen. README
// gives the fixes that the messages of both systems' programs name (iconv
// and unix2dos on Linux, PowerShell's lines on Windows), and the program
// tested names its own system's.
//
// A quoted message is a code span of the markdown files, or a \(lq...\(rq
// quote of the manual page, that begins with "dvisitor: " (a line of
// standard error) or with the square of a status line. "..." in a quote
// stands for words left out. The runs' lines are taken as said: the
// run's directory is shown as /srv/bbs, as the papers' examples have it;
// the Windows program's own words for a system error (which the papers say
// differ) stand for the Linux program's.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/code_page.h"
#include "base/conversions.h"
#include "cli/option_table.h"
#include "log/day_section.h"
#include "support/account_text.h"
#include "support/control_file.h"
#include "support/cp866.h"
#include "support/holding_run.h"
#include "support/plain_bulletin.h"
#include "support/program.h"
#include "support/session_line.h"
#include "text/code_pages.h"

namespace dvisitor {
namespace {

using testing_support::asWritten;
using testing_support::control;
using testing_support::controlFile;
using testing_support::controlLines;
using testing_support::cp866;
using testing_support::HoldingRun;
using testing_support::hangGuard;
using testing_support::Outcome;
using testing_support::outputLines;
using testing_support::plainBulletin;
using testing_support::runProgram;
using testing_support::session;
using testing_support::Started;
using testing_support::TempDir;
using testing_support::windowsProgram;

// ---- the quotes -----------------------------------------------------------------

struct Quote {
  std::string paper;  ///< where it stands
  std::string text;   ///< in UTF-8, as the paper shows it
};

std::string sourceFile(const std::string& path) {
  const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path();
  std::ifstream f(root / path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

const std::string kSquare = "\xe2\x96\xa0";  // ■

bool isMessage(const std::string& text) {
  return text.rfind("dvisitor: ", 0) == 0 || text.rfind(kSquare + " ", 0) == 0;
}

/// Blanks and line ends in a row as one blank: a quote may be broken
/// across the paper's lines.
std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

/// The code spans of a markdown text outside its fenced blocks.
std::vector<Quote> markdownQuotes(const std::string& paper) {
  std::string text;
  // Fenced blocks are commands and pictures, not quotes: left out.
  std::istringstream lines(sourceFile(paper));
  bool fenced = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("```") != std::string::npos && line.find_first_not_of(' ') == line.find("```")) {
      fenced = !fenced;
      continue;
    }
    if (!fenced) text += line + "\n";
  }
  std::vector<Quote> quotes;
  for (std::size_t at = 0; (at = text.find('`', at)) != std::string::npos;) {
    const std::size_t end = text.find('`', at + 1);
    if (end == std::string::npos) break;
    const std::string span = oneLine(text.substr(at + 1, end - at - 1));
    if (isMessage(span)) quotes.push_back({paper, span});
    at = end + 1;
  }
  return quotes;
}

/// A manual page's text with its escapes made characters.
std::string unescaped(const std::string& roff) {
  static const std::pair<const char*, const char*> kEscapes[] = {
      {"\\-", "-"}, {"\\e", "\\"}, {"\\&", ""}, {"\\ ", " "}, {"\\[u25A0]", "\xe2\x96\xa0"},
      {"\\(lq", "\xe2\x80\x9c"}, {"\\(rq", "\xe2\x80\x9d"}};
  std::string out;
  for (std::size_t i = 0; i < roff.size();) {
    bool done = false;
    for (const auto& [escape, character] : kEscapes) {
      if (roff.compare(i, std::strlen(escape), escape) == 0) {
        out += character;
        i += std::strlen(escape);
        done = true;
        break;
      }
    }
    if (!done) out += roff[i++];
  }
  return out;
}

/// A request line's arguments as the page shows them: the alternating font
/// requests (.RB, .BR, ...) join them, the others set them apart.
std::string requestText(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = line.find(' ');
  const std::string request = line.substr(0, i);
  while (i != std::string::npos && i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::string arg;
    if (line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') arg += line[++i];
        else if (line[i] == '"') { ++i; break; }
        else arg += line[i];
      }
    } else {
      const std::size_t end = line.find(' ', i);
      arg = line.substr(i, end - i);
      i = end;
    }
    args.push_back(arg);
  }
  const bool alternating = request.size() == 3 && request.find_first_not_of(".BIR") == std::string::npos;
  std::string text;
  for (const std::string& a : args) text += (text.empty() || alternating ? "" : " ") + a;
  return text;
}

/// The \(lq...\(rq quotes of a manual page: of its lines for the system
/// of the program tested (@ON_LINUX@ or @ON_WINDOWS@) and of both.
std::vector<Quote> manualQuotes(const std::string& paper) {
  std::vector<Quote> quotes;
  std::istringstream lines(sourceFile(paper));
  const std::string mine = windowsProgram() ? "@ON_WINDOWS@" : "@ON_LINUX@";
  const std::string other = windowsProgram() ? "@ON_LINUX@" : "@ON_WINDOWS@";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(other, 0) == 0) continue;
    if (line.rfind(mine, 0) == 0) line.erase(0, mine.size());
    if (line.rfind(".\\\"", 0) == 0) continue;  // a comment
    const std::string text = unescaped(line[0] == '.' ? requestText(line) : line);
    const std::string open = "\xe2\x80\x9c", close = "\xe2\x80\x9d";
    for (std::size_t at = 0; (at = text.find(open, at)) != std::string::npos;) {
      const std::size_t end = text.find(close, at);
      if (end == std::string::npos) break;
      const std::string quote = oneLine(text.substr(at + open.size(), end - at - open.size()));
      if (isMessage(quote)) quotes.push_back({paper, quote});
      at = end;
    }
  }
  return quotes;
}

std::vector<Quote> allQuotes() {
  std::vector<Quote> quotes;
  for (const char* paper : {"README.md", "doc/formats.md"})
    for (Quote& q : markdownQuotes(paper)) quotes.push_back(std::move(q));
  for (Quote& q : manualQuotes("doc/dvisitor.1.in")) quotes.push_back(std::move(q));
  return quotes;
}

// ---- what the program says --------------------------------------------------

/// line with every word that names the run's directory (the current
/// directory a message gives, "/tmp/..." or under wine "Z:\tmp\...") as
/// the papers' /srv/bbs.
std::string asInThePapers(std::string line, const TempDir& dir) {
  const std::string name = std::filesystem::path(dir.path()).filename().string();
  for (std::size_t at; (at = line.find(name)) != std::string::npos;) {
    const std::size_t from = line.rfind(' ', at) == std::string::npos ? 0 : line.rfind(' ', at) + 1;
    line.replace(from, at + name.size() - from, "/srv/bbs");
  }
  return line;
}

/// What the runs said: standard error as the program writes it to a file
/// (UTF-8 from the POSIX build, the console's code page from the Windows
/// one: asWritten), standard output in code page 866, which the papers
/// show in UTF-8.
struct Said {
  std::vector<std::string> lines;
  void add(const Outcome& o, const TempDir& dir) {
    for (const std::string& l : outputLines(o.err)) errors.push_back(asInThePapers(l, dir));
    for (const std::string& l : outputLines(o.out)) lines.push_back(utf8FromCp866(asInThePapers(l, dir)));
  }
  /// Whether a line of either stream says quote (given in UTF-8).
  bool anySays(const std::string& quote) const;
  std::vector<std::string> errors;
};

/// Whether line says quote: the pieces between its "..." in order, the
/// first at the line's start (after the blank before a status line).
bool says(const std::string& line, std::string quote) {
  if (windowsProgram()) {
    // The system's own words for an error are the system's.
    for (int e : {ENOENT, EACCES, EISDIR, ENOTDIR, ENOSPC, EEXIST}) {
      const std::string words = std::strerror(e);
      for (std::size_t at; (at = quote.find(words)) != std::string::npos;)
        quote.replace(at, words.size(), "...");
    }
  }
  std::vector<std::string> pieces;
  for (std::size_t from = 0;;) {
    const std::size_t dots = quote.find("...", from);
    pieces.push_back(quote.substr(from, dots - from));
    if (dots == std::string::npos) break;
    from = dots + 3;
  }
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string::npos || line.compare(at, pieces[0].size(), pieces[0]) != 0) return false;
  at += pieces[0].size();
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    at = line.find(pieces[i], at);
    if (at == std::string::npos) return false;
    at += pieces[i].size();
  }
  return true;
}

bool Said::anySays(const std::string& quote) const {
  const std::string written = asWritten(quote);
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return says(l, quote); }) ||
         std::any_of(errors.begin(), errors.end(), [&](const std::string& l) { return says(l, written); });
}

/// The papers' day: a log whose only day is 23 December 2026.
std::string dayLog() {
  return daySeparator(makeDayKey({2026, 12, 23})) + "\r\n" +
         session("09:12:40", "Ivan Petrov", "15 мин., 120/5") +
         session("11:20:00", "Anna", "25 мин., 1024/37");
}

/// A BBS directory as the papers' examples have it: the control file
/// (bulletin in txt/), txt/ and logs/tornado.log.
void bbsDirectory(const TempDir& dir, const std::string& controlFile = control("txt/")) {
  ASSERT_EQ(::mkdir((dir / "txt").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "logs").c_str(), 0755), 0);
  dir.write("dvisitor.ctl", controlFile);
  dir.write("txt/dvisitor.txt", "yesterday's bulletin");
  dir.write("logs/tornado.log", dayLog());
}

/// What a run that waits out another's lock says at the end, which takes
/// the whole wait (30 s): Concurrent.ARunWaitingPastTheBoundSaysWhatTheDocsQuote
/// makes that run, and the quick runs take its word.
const std::vector<std::string> kSaidAfterTheWholeWait = {
    "dvisitor: another dvisitor run holds txt/dvisitor.txt"};

/// Every run the papers' messages come from, but the one above.
Said quickRuns() {
  Said said;
  struct Run {
    const char* what;
    void (*prepare)(const TempDir&);
    std::vector<std::string> args;
  };
  const Run runs[] = {
      {"a good run", [](const TempDir& d) { bbsDirectory(d); },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"no argument", [](const TempDir& d) { bbsDirectory(d); }, {}},
      {"no control file",
       [](const TempDir& d) {
         bbsDirectory(d);
         ::unlink((d / "dvisitor.ctl").c_str());
       },
       {"logs/tornado.log"}},
      {"no log",
       [](const TempDir& d) {
         bbsDirectory(d);
         ::unlink((d / "logs/tornado.log").c_str());
       },
       {"logs/tornado.log"}},
      {"no report directory",
       [](const TempDir& d) {
         bbsDirectory(d);
         ::unlink((d / "txt/dvisitor.txt").c_str());
         ::rmdir((d / "txt").c_str());
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a control file of LF line ends",
       [](const TempDir& d) {
         std::string lf = control("txt/");
         for (std::size_t at; (at = lf.find('\r')) != std::string::npos;) lf.erase(at, 1);
         bbsDirectory(d, lf);
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a control file of CR CR LF line ends",
       [](const TempDir& d) { bbsDirectory(d, controlFile(controlLines("txt/"), "\r\r\n")); },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a blank line after the tenth",
       [](const TempDir& d) { bbsDirectory(d, control("txt/") + "\r\n"); },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"line 1 without its separator", [](const TempDir& d) { bbsDirectory(d, control("txt")); },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a control file in UTF-8", [](const TempDir& d) { bbsDirectory(d, control("txt/", "Сысоп")); },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a day the log does not hold", [](const TempDir& d) { bbsDirectory(d); },
       {"--date", "2026-12-24", "logs/tornado.log"}},
      {"a log in UTF-8",
       [](const TempDir& d) {
         bbsDirectory(d);
         d.write("logs/tornado.log", utf8FromCp866(dayLog()));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a Ctrl-Z inside the log",
       [](const TempDir& d) {
         bbsDirectory(d);
         d.write("logs/tornado.log", daySeparator(makeDayKey({2026, 12, 23})) + "\r\n" +
                                         session("09:12:40", "Ivan Petrov", "15 мин., 120/5") +
                                         "\x1a" + session("11:20:00", "Anna", "25 мин., 1024/37"));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"separators with months in English",
       [](const TempDir& d) {
         bbsDirectory(d);
         d.write("logs/tornado.log", std::string(kSeparatorRuleSize, kSeparatorRuleByte) +
                                         " 23-Jan-26\r\n" + session("Ivan"));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"separators drawn with \"=\"",
       [](const TempDir& d) {
         bbsDirectory(d);
         d.write("logs/tornado.log", std::string(kSeparatorRuleSize, '=') + " 23-" +
                                         russianMonth(12) + "-26\r\n" + session("Ivan"));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a number cut by its column",
       [](const TempDir& d) {
         bbsDirectory(d);
         d.write("logs/tornado.log",
                 dayLog() + session("12:00:00", "Oleg", "5 мин., 1234567/1"));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a session line that cannot be read",
       [](const TempDir& d) {
         bbsDirectory(d);
         d.write("logs/tornado.log", dayLog() + session("12:00:00", "Oleg", "5 мин., 1024 1"));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a session behind an LF without a CR",
       [](const TempDir& d) {
         bbsDirectory(d);
         std::string alex = session("12:00:00", "Alex", "12 мин., 20/3");
         alex.replace(alex.size() - 2, 2, "\n");
         d.write("logs/tornado.log", dayLog() + alex + session("12:05:00", "Дмитрий К.", "7 мин., 300/5"));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a minutes marker in another form",
       [](const TempDir& d) {
         bbsDirectory(d);
         d.write("logs/tornado.log", dayLog() + session("12:00:00", "Alex", "12 мин, 300/5"));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a day that opens again after another day's separator",
       [](const TempDir& d) {
         bbsDirectory(d);
         const std::string day = daySeparator(makeDayKey({2026, 12, 23})) + "\r\n";
         d.write("logs/tornado.log", dayLog() + cp866("───────────────── 01-Янв-80\r\n") +
                                         session("00:05:00", "Max", "1 мин., 1/1") + day +
                                         session("12:00:00", "Oleg", "5 мин., 10/1"));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a day whose only session line cannot be read",
       [](const TempDir& d) {
         bbsDirectory(d);
         d.write("logs/tornado.log", daySeparator(makeDayKey({2026, 12, 23})) + "\r\n" +
                                         session("12:00:00", "Oleg", "5 мин., 1024 1"));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a day without a session line",
       [](const TempDir& d) {
         bbsDirectory(d);
         d.write("logs/tornado.log", daySeparator(makeDayKey({2026, 12, 23})) + "\r\n" +
                                         cp866("  08:50:01 Ivan Petrov вошел в систему\r\n"));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a total out of range",
       [](const TempDir& d) {
         bbsDirectory(d);
         d.write("logs/tornado.log", dayLog() + session("12:00:00", "Oleg", "5 мин., 1E19/1"));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"line 2 in Windows-1251",
       [](const TempDir& d) {
         bbsDirectory(d, control("txt/", convertLetters(cp866("Сысоп"), CodePage::Cp866,
                                                        CodePage::Windows1251)));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a colour string in UTF-8",
       [](const TempDir& d) {
         bbsDirectory(d, testing_support::controlFile(
                             {"txt/", "Sysop", "|09", "|0E", "|0Я", "|0B", "|0A", "|0C", "", "|0D"}));
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"an unknown option", [](const TempDir& d) { bbsDirectory(d); }, {"-v"}},
      {"a read-only bulletin",
       [](const TempDir& d) {
         bbsDirectory(d);
         ASSERT_EQ(::chmod((d / "txt/dvisitor.txt").c_str(), 0444), 0);
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      // Root may replace a file in any directory: a directory in the
      // bulletin's place cannot be replaced, for root neither ("Access
      // denied" on Windows).
      {"a bulletin that cannot be replaced",
       [](const TempDir& d) {
         bbsDirectory(d);
         ::unlink((d / "txt/dvisitor.txt").c_str());
         ASSERT_EQ(::mkdir((d / "txt/dvisitor.txt").c_str(), 0755), 0);
       },
       {"--date", "2026-12-23", "logs/tornado.log"}},
      {"a directory of -C that is not there", [](const TempDir& d) { bbsDirectory(d); },
       {"-C", "bbs", "logs/tornado.log"}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    TempDir dir;
    run.prepare(dir);
    said.add(runProgram(dir.path(), run.args), dir);
  }
  // A run that waits for another one, which then lets go.
  TempDir dir;
  bbsDirectory(dir);
  {
    HoldingRun holder(dir.path(), dir / "txt/dvisitor.txt");
    EXPECT_TRUE(holder.holding());
    Started waiting(dir.path(), {"--date", "2026-12-23", "logs/tornado.log"}, nullptr, hangGuard);
    for (int i = 0; i < 2500; ++i) {  // up to 25 s for a slow start (wine)
      if (waiting.errorsSoFar().find("waiting for another") != std::string::npos) break;
      ::usleep(10000);
    }
    holder.end();
    said.add(waiting.finish(), dir);
  }
  return said;
}

std::string listed(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "\n  " + l;
  return s;
}

TEST(DocsMessages, EveryQuotedMessageIsSaid) {
  const std::vector<Quote> quotes = allQuotes();
  for (const char* paper : {"README.md", "doc/formats.md", "doc/dvisitor.1.in"}) {
    EXPECT_TRUE(std::any_of(quotes.begin(), quotes.end(), [&](const Quote& q) { return q.paper == paper; }))
        << paper << ": no message found in it; is it still where this test looks?";
  }
  Said said = quickRuns();
  for (const std::string& line : kSaidAfterTheWholeWait) said.errors.push_back(line);
  for (const Quote& q : quotes) {
    EXPECT_TRUE(said.anySays(q.text))
        << q.paper << " quotes a message the program does not say:\n  " << q.text
        << "\nwhat the runs said:" << listed(said.lines) << listed(said.errors);
  }
  // The fixes this system's program names, which the papers give (below).
  const bool windows = windowsProgram();
  for (const std::string& fix : {convertsIt(Conversion::FromWindows1251, "dvisitor.ctl", windows),
                                 convertsIt(Conversion::FromUtf8, "logs/tornado.log", windows)}) {
    EXPECT_TRUE(std::any_of(said.errors.begin(), said.errors.end(), [&](const std::string& l) {
      return l.find(asWritten(fix)) != std::string::npos;
    })) << fix << "\nwhat the runs said:" << listed(said.errors);
  }
}

/// The tool a conversion's clause names: "iconv -f UTF-8 -t CP866", a
/// PowerShell line, "an editor that saves code page 866".
std::string toolOf(const std::string& clause) {
  std::string tool = clause.substr(1, clause.find(" converts it") - 1);
  const std::string powerShell = "in PowerShell, ";
  if (tool.rfind(powerShell, 0) == 0) tool.erase(0, powerShell.size());
  return tool;
}

TEST(DocsMessages, READMEGivesEachSystemsFixesAsItsProgramNamesThem) {
  // A command may be broken across README's lines.
  const std::string readme = oneLine(sourceFile("README.md"));
  for (const bool windows : {false, true}) {
    for (const Conversion c : {Conversion::LineEnds, Conversion::FromUtf8,
                               Conversion::FromWindows1251, Conversion::FromKoi8R}) {
      const std::string tool = toolOf(convertsIt(c, "dvisitor.ctl", windows));
      EXPECT_NE(readme.find(tool), std::string::npos)
          << "README.md does not give what the " << (windows ? "Windows" : "Linux")
          << " program names: " << tool;
    }
  }
}

TEST(DocsMessages, AQuoteIsReadAsItIsMeant) {
  // The matching itself: the pieces between "..." in order, from the start.
  EXPECT_TRUE(says("dvisitor: warning: dvisitor.ctl line 1 does not end in /, so ...",
                   "dvisitor: warning: dvisitor.ctl line 1 ..."));
  EXPECT_TRUE(says(" \xe2\x96\xa0 Can't open file dvisitor.ctl! Exiting...",
                   kSquare + " Can't open file dvisitor.ctl! Exiting..."));
  EXPECT_FALSE(says("dvisitor: another dvisitor run holds dvisitor.ctl",
                    "dvisitor: another dvisitor run holds txt/dvisitor.txt"));
  EXPECT_FALSE(says("note: dvisitor: x", "dvisitor: x"));
  EXPECT_TRUE(says("dvisitor: a b c", "dvisitor: a ... c"));
  EXPECT_FALSE(says("dvisitor: a b c", "dvisitor: c ... a"));
  // The papers' own markup.
  EXPECT_EQ(requestText(".RB \\(lq \"dvisitor: \" ...\\(rq"), "\\(lqdvisitor: ...\\(rq");
  EXPECT_EQ(unescaped("\\(lqdvisitor: \\-\\-date 2026\\-12\\-23\\(rq"),
            "\xe2\x80\x9c" "dvisitor: --date 2026-12-23" "\xe2\x80\x9d");
}

// ---- the manual's options ----------------------------------------------------

/// An entry of the manual's OPTIONS: the line after .TP, as the page shows
/// it, and the text below it.
struct ManualOption {
  std::string heading;
  std::string text;
};

std::vector<ManualOption> manualOptions() {
  std::vector<ManualOption> options;
  std::istringstream lines(sourceFile("doc/dvisitor.1.in"));
  bool inOptions = false, heading = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH OPTIONS";
    if (!inOptions) continue;
    if (line == ".TP") {
      options.emplace_back();
      heading = true;
      continue;
    }
    if (options.empty()) continue;
    std::string text = unescaped(line[0] == '.' ? requestText(line) : line);
    for (const char* font : {"\\fR", "\\fP", "\\fB", "\\fI"})
      for (std::size_t at; (at = text.find(font)) != std::string::npos;) text.erase(at, 3);
    (heading ? options.back().heading : options.back().text) += text + " ";
    heading = false;
  }
  return options;
}

/// The words of a heading: "-C DIR, --directory=DIR" is -C, DIR,
/// --directory and DIR.
std::vector<std::string> headingWords(const std::string& heading) {
  std::vector<std::string> words;
  std::string word;
  for (char c : heading + " ") {
    if (c == ' ' || c == ',' || c == '=') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The manual tells of each option the program reads, under the names and
// with the value's name that the table, and so --help, give it.
TEST(DocsOptions, TheManualNamesEveryOptionAsTheTableDoes) {
  const std::vector<ManualOption> manual = manualOptions();
  ASSERT_FALSE(manual.empty()) << "no .TP under .SH OPTIONS in doc/dvisitor.1.in";
  for (const OptionRow& row : optionRows()) {
    const auto entry = std::find_if(manual.begin(), manual.end(), [&](const ManualOption& m) {
      const std::vector<std::string> words = headingWords(m.heading);
      return std::find(words.begin(), words.end(), row.longName) != words.end();
    });
    ASSERT_NE(entry, manual.end()) << row.longName << " has no entry in the manual's OPTIONS";
    const std::vector<std::string> words = headingWords(entry->heading);
    for (std::string_view name : {row.shortName, row.valueName}) {
      if (name.empty()) continue;
      EXPECT_NE(std::find(words.begin(), words.end(), name), words.end())
          << entry->heading << "lacks " << name;
    }
    if (row.kind == OptionKind::Value) {
      const std::string joined = std::string(row.longName) + "=" + std::string(row.valueName);
      EXPECT_NE(entry->heading.find(joined), std::string::npos) << entry->heading << "lacks " << joined;
    }
    if (!row.slashName.empty()) {
      EXPECT_NE(entry->text.find(row.slashName), std::string::npos) << entry->text;
    }
  }
}

// The one run of the tests that waits out the whole bound, under the name
// CI runs beside the others: it ends, says so in the words the papers
// quote, and touches nothing; once the holder is done the next run goes
// ahead.
TEST(Concurrent, ARunWaitingPastTheBoundSaysWhatTheDocsQuote) {
  TempDir dir;
  bbsDirectory(dir);
  const std::string report = dir / "txt/dvisitor.txt";
  const std::string previous = dir.read("txt/dvisitor.txt");
  const std::vector<std::string> args = {"--date", "2026-12-23", "logs/tornado.log"};
  {
    HoldingRun holder(dir.path(), report);
    ASSERT_TRUE(holder.holding());
    struct stat before {}, after {};
    ASSERT_EQ(::stat(report.c_str(), &before), 0);
    const Outcome o = runProgram(dir.path(), args, hangGuard);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    const std::vector<std::string> lines = outputLines(o.err);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "dvisitor: waiting for another dvisitor run, which holds txt/dvisitor.txt, "
                         "for up to 30 s ...",
                         "dvisitor: another dvisitor run holds txt/dvisitor.txt"}));
    for (const std::string& line : kSaidAfterTheWholeWait)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
          << line << "\nwhat the run said:" << listed(lines);
    ASSERT_EQ(::stat(report.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // neither deleted nor replaced
    EXPECT_EQ(dir.read("txt/dvisitor.txt"), previous);
  }
  const Outcome o = runProgram(dir.path(), args);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(dir.read("txt/dvisitor.txt"),
            plainBulletin(control("txt/"), dayLog(), daySeparator(makeDayKey({2026, 12, 23}))));
}


// README's line that turns the edited control file back into the BBS's
// form, and the fix a run gives for CR CR LF line ends, make CR LF line
// ends of a file edited with LF or with CR LF ones.
TEST(DocsFixes, TheControlFilesConversionsMakeCrLfLineEnds) {
  if (windowsProgram()) GTEST_SKIP() << "the Linux tools";
  const std::string readme = sourceFile("README.md");
  const std::size_t at = readme.find("iconv -f UTF-8 -t CP866 ctl.txt");
  ASSERT_NE(at, std::string::npos);
  const std::string back = readme.substr(at, readme.find('\n', at) - at);
  const std::vector<std::string> lines = controlLines("txt/", "Сысоп");
  const std::string want = cp866(controlFile(lines));
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    TempDir dir;
    dir.write("ctl.txt", controlFile(lines, end));
    const std::string command = "cd '" + dir.path() + "' && " + back;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(dir.read("dvisitor.ctl"), want);
  }

  TempDir dir;
  bbsDirectory(dir, cp866(controlFile(lines, "\r\r\n")));
  const Outcome failed = runProgram(dir.path(), {"--date", "2026-12-23", "logs/tornado.log"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(dir.read("txt/dvisitor.txt"), "yesterday's bulletin");
  const std::size_t sed = failed.err.find("sed -i "), mends = failed.err.find(" mends it");
  ASSERT_TRUE(sed != std::string::npos && mends != std::string::npos) << failed.err;
  const std::string command = "cd '" + dir.path() + "' && " + failed.err.substr(sed, mends - sed);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(dir.read("dvisitor.ctl"), want);
  EXPECT_EQ(runProgram(dir.path(), {"--date", "2026-12-23", "logs/tornado.log"}).status, 0);
}

}  // namespace
}  // namespace dvisitor
