/*
 * Checks how command lines become options, a log path, a usage error or an answer, and that a
 * whole run then acts on them. Most tests are tables of tails read through readTail with
 * slashQuestion given outright, so the results do not hang on the platform's custom. Where the
 * bounds of a word or its spelling marks matter, readArguments gets its words directly. The tests
 * of whole runs use a FakePlatform, whose files, screen, errors and journal show afterwards what a
 * command touched.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <tuple>

#include "support/cp866.h"
#include "support/fake_platform.h"
#include "support/command_tail.h"
#include "cli/command_line.h"
#include "run/run.h"

namespace dvisitor {
namespace {

using testing_support::readTail;
using testing_support::run;

using testing_support::cp866;
using testing_support::FakePlatform;

// Each tail here is a valid command, so usageError must stay empty. The blanks matter: "--check
// my  log" loses those before the path but keeps both inside it, while in "my --check log" the
// option vanishes and one blank joins the words on either side.
TEST(ReadTail, OptionsCountWhereverTheyStand) {
  struct Case {
    const char* tail;
    Request request;
    std::optional<Date> date;
    const char* logPath;
  };
  const Case cases[] = {
      {"tornado.log", Request::Run, std::nullopt, "tornado.log"},
      {"   my log.txt ", Request::Run, std::nullopt, "my log.txt "},
      {"", Request::Run, std::nullopt, ""},
      {"--check tornado.log", Request::Check, std::nullopt, "tornado.log"},
      {"--check  my  log", Request::Check, std::nullopt, "my  log"},
      {"--date 2026-12-22 tornado.log", Request::Run, Date{2026, 12, 22}, "tornado.log"},
      {"--date=2024-02-29 t.log", Request::Run, Date{2024, 2, 29}, "t.log"},
      {"--check --date 2000-02-29 t.log", Request::Check, Date{2000, 2, 29}, "t.log"},
      {"--date 2026-01-01 --check t.log", Request::Check, Date{2026, 1, 1}, "t.log"},
      {"--check --check t.log", Request::Check, std::nullopt, "t.log"},
      {"-- -v", Request::Run, std::nullopt, "-v"},
      {"--check -- --date x", Request::Check, std::nullopt, "--date x"},
      {"--check", Request::Check, std::nullopt, ""},
      // after the log, as most tools take them
      {"logs/tornado.log --check", Request::Check, std::nullopt, "logs/tornado.log"},
      {"t.log --date 2026-12-24", Request::Run, Date{2026, 12, 24}, "t.log"},
      {"t.log --date=2026-12-24 --check", Request::Check, Date{2026, 12, 24}, "t.log"},
      {"my --check log", Request::Check, std::nullopt, "my log"},
      {"t.log -- --check", Request::Run, std::nullopt, "t.log --check"},
      {"t.log --", Request::Run, std::nullopt, "t.log"},
      {"my-log.txt", Request::Run, std::nullopt, "my-log.txt"},
      {"./--help", Request::Run, std::nullopt, "./--help"},
      {"--help", Request::Help, std::nullopt, ""},
      {"-h", Request::Help, std::nullopt, ""},
      {"--version", Request::Version, std::nullopt, ""},
      {"  --version  ", Request::Version, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    TailReading r = readTail(c.tail, false);
    EXPECT_EQ(r.usageError, "") << c.tail;
    EXPECT_EQ(r.options.request, c.request) << c.tail;
    EXPECT_EQ(r.options.date.has_value(), c.date.has_value()) << c.tail;
    // Both sides are tested, so that a missing date fails on the line above instead of being
    // dereferenced here. The days are compared as text, which a failure then prints.
    if (r.options.date && c.date) {
      EXPECT_EQ(dateText(*r.options.date), dateText(*c.date)) << c.tail;
    }
    EXPECT_EQ(r.options.logPath, c.logPath) << c.tail;
  }
}

// Pairs each mistake with its exact message and with the fallback in logIfFile. Where several
// rules could apply, the first word in error decides: "t.log -x --help" reports -x and never
// reaches --help.
TEST(ReadTail, MistakesAreUsageErrorsThatNameTheWord) {
  struct Case {
    const char* tail;
    const char* error;
    /// Whether a file of the whole tail's name would be the log: only where
    /// no word of it is one of the program's options.
    bool wholeTail;
  };
  const char* const unknownX =
      "unknown option -x; see dvisitor --help (a log of that name is given as ./-x)";
  // The message names the option as it was typed, so -C and --directory each have their own text
  // although both set the directories.
  const char* const directory = "--directory needs a directory; see dvisitor --help";
  const char* const noDate =
      "--date needs a date, written YYYY-MM-DD, or yesterday or today; see dvisitor --help";
  // An option that needs a value takes the next word, even a likely log name. So "--date t.log"
  // complains of the date t.log, and in "--directory t.log --directory" the first one has its
  // directory and only the second lacks one.
  const Case cases[] = {
      {"-v", "unknown option -v; see dvisitor --help (a log of that name is given as ./-v)", true},
      {"--verbose tornado.log", "unknown option --verbose; see dvisitor --help (a log of that "
                                "name is given as ./--verbose)", true},
      {"-V LOG", "unknown option -V; see dvisitor --help (a log of that name is given as ./-V)",
       true},
      {"-", "unknown option -; see dvisitor --help (a log of that name is given as ./-)", true},
      {"--check -x t.log", unknownX, false},
      {"--date", noDate, false},
      {"--date=", noDate, false},
      {"--date 2026-02-30 t.log", "--date 2026-02-30: no such date; it is written YYYY-MM-DD, or "
                                  "yesterday or today; see dvisitor --help", false},
      {"--date 22.12.2026 t.log", "--date 22.12.2026: no such date; it is written YYYY-MM-DD, or "
                                  "yesterday or today; see dvisitor --help", false},
      {"--date t.log", "--date t.log: no such date; it is written YYYY-MM-DD, or yesterday or "
                       "today; see dvisitor --help", false},
      {"--date 2026-12-22 --date 2026-12-23 t.log",
       "--date is given twice; see dvisitor --help", false},
      // wherever they stand
      {"t.log -v", "unknown option -v; see dvisitor --help (a log of that name is given as ./-v)",
       true},
      {"t.log --date", noDate, false},
      {"t.log --date 2026-12-32", "--date 2026-12-32: no such date; it is written YYYY-MM-DD, or "
                                  "yesterday or today; see dvisitor --help", false},
      {"t.log -C", "-C needs a directory; see dvisitor --help", false},
      {"-C  ", "-C needs a directory; see dvisitor --help", false},
      {"--directory t.log --directory", directory, false},
      {"--directory= t.log", directory, false},
      // an empty directory, as --directory= gives one: the next word is no
      // directory of its
      {"-C  bbs t.log", "-C needs a directory; see dvisitor --help", false},
      {"--directory  bbs t.log", directory, false},
      // a mistyped option beside a real one is a mistake, whatever files
      // there are
      {"--check --dat=yesterday", "unknown option --dat=yesterday; see dvisitor --help (a log of "
                                  "that name is given as ./--dat=yesterday)", false},
      {"-C bbs -x", unknownX, false},
      {"-x -- t.log", unknownX, false},
      {"t.log -x --help", unknownX, false},
      // only the forms GNU tar and make share
      {"-C/srv/bbs t.log", "unknown option -C/srv/bbs; see dvisitor --help (a log of that name is "
                           "given as ./-C/srv/bbs)", true},
  };
  for (const Case& c : cases) {
    TailReading r = readTail(c.tail, false);
    EXPECT_EQ(r.usageError, c.error) << c.tail;
    // The old reading, for a file of that whole name.
    std::string tail = c.tail;
    // The fallback is the tail without its leading blanks. The rows marked true all hold a
    // character that is not a blank, so find_first_not_of finds one and substr gets a valid start.
    EXPECT_EQ(r.logIfFile, c.wholeTail ? tail.substr(tail.find_first_not_of(' ')) : "") << c.tail;
  }
}

// The marks are given by hand, one for each word, as the ? in the text is an ordinary character
// and says nothing by itself.
TEST(ReadArguments, AWordThatCodePage866CannotSpellIsAUsageError) {
  struct Case {
    std::vector<std::string_view> words;
    std::vector<bool> unspelt;
    const char* word;  ///< the one named; empty where the words are no mistake
  };
  // The rows cover each place where a word is consumed: on its own, as the value of -C or --date,
  // joined by '=', and after "--". "2026-12-2?" must be reported for its spelling and not as an
  // impossible date, so the mark has to be looked at before the setter runs.
  const Case cases[] = {
      {{"caf?.log"}, {true}, "caf?.log"},
      {{"--check", "sub?x.log"}, {false, true}, "sub?x.log"},
      {{"-C", "?", "t.log"}, {false, true, false}, "?"},
      {{"--directory=b?s", "t.log"}, {true, false}, "--directory=b?s"},
      {{"t.log", "--", "my", "?"}, {false, false, false, true}, "?"},
      {{"--date", "2026-12-2?"}, {false, true}, "2026-12-2?"},
      // read in order: a request first is answered
      {{"--help", "caf?.log"}, {false, true}, ""},
      {{"t.log"}, {false}, ""},
  };
  for (const Case& c : cases) {
    const TailReading r = readArguments(c.words, false, c.unspelt);
    SCOPED_TRACE(c.word);
    // An empty word stands for a row without a mistake, which has no message to compare.
    if (!*c.word) {
      EXPECT_EQ(r.usageError, "");
      continue;
    }
    EXPECT_EQ(r.usageError, std::string(c.word) +
                                ": code page 866 has no character for each ? in this argument, "
                                "and the program takes its paths in code page 866; rename the "
                                "file or the directory, or give its short name (dir /x shows "
                                "it)");
    // "caf?.log" is no option, so without its mark the fallback would hold it and a file might be
    // looked for under a name that was never typed.
    EXPECT_EQ(r.logIfFile, "") << "no file has such a name";
  }
}

// Repeated directories pile up in the order given and do not replace each other: "-C / -C srv -C
// bbs" keeps all three, each to be entered from the one before. After "--" the same words belong
// to the path, and the list stays empty.
TEST(ReadTail, DirectoriesAreTakenInOrderWhereverTheyStand) {
  struct Case {
    const char* tail;
    std::vector<std::string> directories;
    const char* logPath;
  };
  const Case cases[] = {
      {"-C /srv/bbs logs/tornado.log", {"/srv/bbs"}, "logs/tornado.log"},
      {"--directory=/srv/bbs t.log", {"/srv/bbs"}, "t.log"},
      {"t.log -C bbs --check", {"bbs"}, "t.log"},
      {"-C / -C srv -C bbs t.log", {"/", "srv", "bbs"}, "t.log"},
      {"-C --check t.log", {"--check"}, "t.log"},
      {"t.log -- -C bbs", {}, "t.log -C bbs"},
  };
  for (const Case& c : cases) {
    const TailReading r = readTail(c.tail, false);
    EXPECT_EQ(r.usageError, "") << c.tail;
    EXPECT_EQ(r.options.directories, c.directories) << c.tail;
    EXPECT_EQ(r.options.logPath, c.logPath) << c.tail;
  }
  // --help still answers at once, wherever the directory is.
  EXPECT_EQ(readTail("-C /nowhere --help", false).options.request, Request::Help);
}

TEST(Directory, EnteredBeforeAnyFileAndANoDirectoryTouchesNothing) {
  // The fake's files stay by their names; what counts is the order.
  FakePlatform p = testing_support::bbsDirectory({{"tornado.log", "a log"}});
  p.dirs.insert("bbs");
  EXPECT_EQ(run(p, "tornado.log -C bbs"), 0);
  ASSERT_FALSE(p.journal.empty());
  // The first step of the journal must be the change of directory. A file opened earlier would be
  // looked for in the wrong place.
  EXPECT_EQ(p.journal.front(), "chdir bbs");
  // The name is relative, so bbs is entered below the directory the fake starts in.
  EXPECT_EQ(p.cwd, "/bbs/bbs");

  // In the last tail the first directory exists and the second does not. The run may have entered
  // bbs by then, but it must still stop before any file is opened.
  for (const char* tail : {"-C nowhere tornado.log", "--check --directory=nowhere tornado.log",
                           "-C bbs -C nowhere tornado.log"}) {
    SCOPED_TRACE(tail);
    FakePlatform q = testing_support::bbsDirectory({{"tornado.log", "a log"}});
    q.dirs.insert("bbs");
    // Copied before the run, so that the comparison below also notices a file that was created,
    // emptied or removed.
    const auto before = q.files;
    // A directory that cannot be entered gives 1; a mistake in the arguments themselves gives 2,
    // as the UsageError tests expect.
    EXPECT_EQ(run(q, tail), 1);
    EXPECT_EQ(q.files, before);
    EXPECT_TRUE(q.screen.empty());
    // rfind with position 0 tries only the start of the string, so this asks whether the step
    // begins with "chdir ". Any other kind of step would mean that something besides directories
    // was touched.
    for (const std::string& step : q.journal) EXPECT_EQ(step.rfind("chdir ", 0), 0u) << step;
    EXPECT_EQ(q.errors, std::vector<std::string>{
                            "cannot change to directory nowhere: No such file or directory"});
  }
}

// --help and --version are answered whatever stands beside them, as GNU
// programs answer them; the words are read in order, so a mistake before
// one is still a mistake, and the first request word is the one answered.
TEST(ReadTail, HelpAndVersionAnywhere) {
  // A mistake leaves default options, whose request is Run. That is why Run can mark the mistakes
  // here, and why usageError has to be checked along with it.
  struct Case {
    const char* tail;
    Request request;  ///< Run: a usage error
  };
  const Case cases[] = {
      {"t.log --help", Request::Help},
      {"--help t.log", Request::Help},
      {"--check --help", Request::Help},
      {"--check t.log --version", Request::Version},
      {"--date 2026-12-22 --help", Request::Help},
      {"--date=yesterday t.log --version", Request::Version},
      {"t.log -h", Request::Help},
      {"--version --help", Request::Version},
      {"--help --version", Request::Help},
      {"--help -x", Request::Help},
      {"--version --date 2026-02-30", Request::Version},
      {"-x --help", Request::Run},
      {"--date 2026-02-30 --version", Request::Run},
      {"--date --help", Request::Run},  // the word after --date is its date
  };
  for (const Case& c : cases) {
    const TailReading r = readTail(c.tail, false);
    EXPECT_EQ(r.options.request, c.request) << c.tail;
    EXPECT_EQ(r.usageError.empty(), c.request != Request::Run) << c.tail;
    if (c.request != Request::Run) {
      // An answer starts again from empty options, so what was read before it is gone: "--date
      // 2026-12-22 --help" keeps no date, and "t.log --help" no path.
      EXPECT_EQ(r.options.logPath, "") << c.tail;
      EXPECT_FALSE(r.options.date) << c.tail;
    }
  }
  // After "--" it is a word of the path.
  EXPECT_EQ(readTail("-- --help", false).options.request, Request::Run);
  EXPECT_EQ(readTail("-- --help", false).options.logPath, "--help");
}

TEST(ReadArguments, EachArgumentIsAWord) {
  // A blank inside an argument is part of the path, and no option begins
  // there.
  TailReading r = readArguments({"my log.txt", "--check"}, false);
  EXPECT_EQ(r.options.request, Request::Check);
  EXPECT_EQ(r.options.logPath, "my log.txt");
  // The option sits inside one argument, which is not split again, so the request stays Run and
  // the blanks around --check remain.
  r = readArguments({"my --check log"}, false);
  EXPECT_EQ(r.options.request, Request::Run);
  EXPECT_EQ(r.options.logPath, "my --check log");
  // The empty word and t.log join as " t.log", and the leading blank is dropped at the end. An
  // empty argument in front therefore does not spoil the log's name.
  r = readArguments({"", "t.log", "--date", "2026-12-22"}, false);
  EXPECT_EQ(r.options.logPath, "t.log");
  ASSERT_TRUE(r.options.date);
  EXPECT_EQ(dateText(*r.options.date), "2026-12-22");
  // The words after the mistake belong to the fallback too, although reading stopped at -x.
  r = readArguments({"t.log", "-x", "y"}, false);
  EXPECT_EQ(r.logIfFile, "t.log -x y");
  EXPECT_EQ(readArguments({}, false).options.logPath, "");
}

// The reading stores only which word was used. The date stays empty until dayOf fills it, which
// keeps the reading independent of the clock.
TEST(ReadTail, DateWordsAreReadAsWordsAndTurnedIntoDatesLater) {
  struct Case {
    const char* tail;
    Request request;
    DateWord word;
    const char* logPath;
  };
  const Case cases[] = {
      {"--date yesterday t.log", Request::Run, DateWord::Yesterday, "t.log"},
      {"--date=yesterday t.log", Request::Run, DateWord::Yesterday, "t.log"},
      {"--date today t.log", Request::Run, DateWord::Today, "t.log"},
      {"--check --date=today t.log", Request::Check, DateWord::Today, "t.log"},
      {"--date 2026-12-22 t.log", Request::Run, DateWord::None, "t.log"},
      {"-- --date yesterday", Request::Run, DateWord::None, "--date yesterday"},
  };
  for (const Case& c : cases) {
    TailReading r = readTail(c.tail, false);
    EXPECT_EQ(r.usageError, "") << c.tail;
    EXPECT_EQ(r.options.request, c.request) << c.tail;
    EXPECT_EQ(r.options.dateWord, c.word) << c.tail;
    // In this table only a date written out contains "2026", so the search tells which rows must
    // have a date already.
    EXPECT_EQ(r.options.date.has_value(), std::string(c.tail).find("2026") != std::string::npos)
        << c.tail << ": a word's date comes from the clock";
    EXPECT_EQ(r.options.logPath, c.logPath) << c.tail;
  }
  // The words are matched exactly: a capital letter, another word or one character too many makes
  // them impossible dates.
  for (const char* tail : {"--date Yesterday t.log", "--date tomorrow t.log", "--date=yesterdayx t"})
    EXPECT_NE(readTail(tail, false).usageError.find("no such date; it is written YYYY-MM-DD, or "
                                                    "yesterday or today"),
              std::string::npos)
        << tail;
  // A day given as a word counts as a date already given, although options.date is still empty.
  // The second --date is refused whether it holds a word or a written date.
  EXPECT_EQ(readTail("--date yesterday --date today t.log", false).usageError,
            "--date is given twice; see dvisitor --help");
  EXPECT_EQ(readTail("--date today --date 2026-12-22 t.log", false).usageError,
            "--date is given twice; see dvisitor --help");
}

// The first of a month is the hard case, as the day before depends on the length of the previous
// month. 1 March gives the 29th in 2024 and 2000 but the 28th in 2026 and 1900, since a century
// year is a leap year only when 400 divides it.
TEST(DayOf, YesterdayAcrossMonthsYearsAndLeapDays) {
  struct Case {
    Date today;
    DateWord word;
    const char* day;
  };
  const Case cases[] = {
      {{2026, 12, 23}, DateWord::Yesterday, "2026-12-22"},
      {{2026, 12, 23}, DateWord::Today, "2026-12-23"},
      {{2027, 1, 1}, DateWord::Yesterday, "2026-12-31"},
      {{2026, 3, 1}, DateWord::Yesterday, "2026-02-28"},
      {{2024, 3, 1}, DateWord::Yesterday, "2024-02-29"},
      {{2000, 3, 1}, DateWord::Yesterday, "2000-02-29"},
      {{1900, 3, 1}, DateWord::Yesterday, "1900-02-28"},
      {{2026, 5, 1}, DateWord::Yesterday, "2026-04-30"},
      {{2026, 8, 1}, DateWord::Yesterday, "2026-07-31"},
  };
  for (const Case& c : cases) {
    Options o;
    o.dateWord = c.word;
    const Options filled = dayOf(o, c.today);
    ASSERT_TRUE(filled.date) << c.day;
    EXPECT_EQ(dateText(*filled.date), c.day);
    EXPECT_EQ(filled.dateWord, c.word) << "the account still says how the day was named";
  }
  // Without a word the options stay as they are: no date means today to the end.
  EXPECT_FALSE(dayOf(Options{}, Date{2026, 12, 23}).date);
}

TEST(DateWord, YesterdayIsExactlyTheRunOfTheDateWrittenOut) {
  // A log across a month's and a year's end, each day with its own callers.
  auto day = [](const char* key, const char* name) {
    // One day of the log: a heading with its date, then two callers, one soon after midnight and
    // one shortly before the next. A day's limit that is off lets a neighbour's caller in or loses
    // one of its own.
    return cp866("───────────────── " + std::string(key) + "\r\n  00:10:00 " + name +
                 " закончил работу: 5 мин., 1/2\r\n  23:50:00 " + name +
                 "2 закончил работу: 15 мин., 3/4\r\n");
  };
  // The callers are named after their day, so a name found in the report shows which day was
  // counted.
  const std::string log = day("27-Фев-26", "Feb27") + day("28-Фев-26", "Feb28") +
                          day("01-Мар-26", "Mar01") + day("31-Дек-26", "Dec31") +
                          day("01-Янв-27", "Jan01");
  struct Case {
    Date clock;
    const char* written;
  };
  const Case cases[] = {{{2026, 3, 1}, "2026-02-28"}, {{2027, 1, 1}, "2026-12-31"}};
  for (const Case& c : cases) {
    for (const char* check : {"", "--check "}) {
      // Each call builds its own platform with the same clock, files and log. The two runs can
      // then differ only in how the day was named, and nothing written by one is seen by the
      // other.
      auto runIt = [&](const std::string& tail) {
        FakePlatform p;
        p.date = c.clock;
        p.files["dvisitor.ctl"] = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
        p.files["t.log"] = log;
        const int status = run(p, check + tail + " t.log");
        return std::make_tuple(status, p.files, p.screen, p.errors);
      };
      const auto word = runIt("--date yesterday");
      auto written = runIt(std::string("--date ") + c.written);
      EXPECT_EQ(std::get<0>(word), 0) << c.written;
      // The whole set of files is compared, so the report and whatever else the run writes must
      // agree byte for byte. Under --check this also holds for both spellings.
      EXPECT_EQ(std::get<1>(word), std::get<1>(written)) << check << c.written;
      EXPECT_EQ(std::get<3>(word), std::get<3>(written)) << check << c.written;
      if (*check) continue;  // the account names the command as typed
      EXPECT_EQ(std::get<2>(word), std::get<2>(written)) << c.written;
      // The clock's month tells the two rows apart: on 1 March the report must hold Feb28, on 1
      // January Dec31.
      EXPECT_NE(std::get<1>(word).at("dvisitor.txt").find(c.clock.month == 3 ? "Feb28" : "Dec31"),
                std::string::npos);
      // The callers of the clock's own day must be absent, or the run would have gone on past
      // yesterday.
      EXPECT_EQ(std::get<1>(word).at("dvisitor.txt").find(c.clock.month == 3 ? "Mar01" : "Jan01"),
                std::string::npos);
    }
  }
}

// With slashQuestion off, "/?" is a word like any other. It does not begin with '-', so it is no
// unknown option either and becomes the log path.
TEST(ReadTail, SlashQuestionOnlyWhereItIsTheCustom) {
  EXPECT_EQ(readTail("/?", true).options.request, Request::Help);
  EXPECT_EQ(readTail("/?", false).options.request, Request::Run);
  EXPECT_EQ(readTail("/?", false).options.logPath, "/?");
  EXPECT_EQ(readTail("--check /?", true).options.request, Request::Help);
  EXPECT_EQ(readTail("--check /?", false).options.logPath, "/?");
}

// Both the shape and the calendar count. "2026-1-1" lacks its zeros, and "+026-12-23" has the
// right length but a sign where a digit belongs. Year 0 is refused and year 1 is accepted.
TEST(ParseDate, RealCalendarDatesOnly) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"2026-12-23", true},  {"2024-02-29", true},  {"2000-02-29", true},
      {"1900-02-29", false}, {"2023-02-29", false}, {"2026-04-31", false},
      {"2026-13-01", false}, {"2026-00-10", false}, {"2026-01-00", false},
      {"0000-01-01", false}, {"0001-01-01", true},  {"9999-12-31", true},
      {"2026-1-1", false},   {"26-12-23", false},   {"2026/12/23", false},
      {"2026-12-23x", false}, {"+026-12-23", false}, {"", false},
  };
  for (const Case& c : cases) {
    std::optional<Date> d = parseDate(c.text);
    EXPECT_EQ(d.has_value(), c.valid) << c.text;
    if (d) {
      // A valid date must come back as the same text, which also shows that small years keep their
      // zeros, as in 0001-01-01.
      EXPECT_EQ(dateText(*d), c.text);
    }
  }
}

/// The files a sysop has where a mistake is typed.
FakePlatform bbsDirectory() { return testing_support::bbsDirectory({{"tornado.log", "a log"}}); }

TEST(UsageError, ExitsTwoWithOneLineAndTouchesNothing) {
  // No file bears the name of one of these whole tails, so the fallback in logIfFile finds nothing
  // and the error stands. "-V tornado.log" is such a case: tornado.log exists, but not under the
  // full text. In "-v --version" the mistake comes before the request and wins.
  for (const char* tail : {"-v", "--verbose", "-V tornado.log", "--date", "--date 2026-02-30 t",
                           "-v --version"}) {
    FakePlatform p = bbsDirectory();
    const auto before = p.files;
    EXPECT_EQ(run(p, tail), 2) << tail;
    EXPECT_EQ(p.files, before) << tail;
    EXPECT_TRUE(p.screen.empty()) << tail << ": not even a clear screen";
    // An assertion that ends the test, because the next line reads errors[0].
    ASSERT_EQ(p.errors.size(), 1u) << tail;
    EXPECT_NE(p.errors[0].find("dvisitor --help"), std::string::npos) << tail;
  }
}

// Neither word of "-v tornado.log" is one of the program's options, so the whole tail is kept as
// logIfFile. As a file of that name exists, the error is dropped and the run goes ahead.
TEST(UsageError, AFileOfTheWholeTailIsTheLogAsBefore) {
  FakePlatform p = bbsDirectory();
  p.files["-v tornado.log"] =
      "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4 23-\x84\xa5\xaa-26\r\n"
      "  10:05:20 Ivan \xa7\xa0\xaa\xae\xad\xe7\xa8\xab \xe0\xa0\xa1\xae\xe2\xe3: 15 \xac\xa8\xad., "
      "120/5\r\n";
  EXPECT_EQ(run(p, "-v tornado.log"), 0);
  // Ivan occurs in the file named by the whole tail and not in the text given to tornado.log, so
  // finding him shows which of the two was read.
  EXPECT_NE(p.files["dvisitor.txt"].find("Ivan"), std::string::npos);
  EXPECT_TRUE(p.errors.empty());
}

}  // namespace
}  // namespace dvisitor
