/*
 * Tests the survey of a log by holding the fast readers to slow reference versions in
 * testing_support that go line by line. The same log text is given to both, whole or in pieces of
 * various sizes, and the two results must agree. Hand-written logs pin down exact line numbers,
 * flags and messages; random ones, drawn from fixed seeds so that a failure repeats, join the
 * bytes the line rules turn on. The helpers that return a survey or a form make this comparison on
 * the way, so a test that calls them checks more than its own expectations. The last tests cover
 * separators in other code pages and dates read from day keys.
 */
#include "log/survey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "base/conversions.h"
#include "base/files.h"
#include "log/day_section.h"
#include "support/cp866.h"
#include "support/survey_by_lines.h"
#include "text/code_pages.h"
#include "text/line_reader.h"

namespace dvisitor {

// GoogleTest finds this by the argument's namespace, so it must stand in dvisitor itself and not
// in the unnamed namespace below. The tests compare two surveys by this text: a field added to
// LogSurvey but not printed here would drop out of the comparison with the plain survey.
void PrintTo(const LogSurvey& s, std::ostream* os) {
  *os << "lines " << s.lines << ", separator " << s.separatorLine << ", next day " << s.nextDayLine
      << " " << testing::PrintToString(s.nextDayKey) << ", separators " << s.separators << ", last "
      << s.lastSeparatorLine << " " << testing::PrintToString(s.lastSeparatorKey) << ", CR ends "
      << s.crEndsALine << ", LF " << s.lineFeed << ", UTF-8 " << s.looksLikeUtf8;
}

namespace {

using testing_support::cp866;

/// Hands out the log a byte at a time.
class Bytewise : public ByteSource {
 public:
  // Keeps a view only, so the log's string must outlive the source.
  explicit Bytewise(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(char* buf, std::size_t size) override {
    // Zero tells the caller that the log is over; surveyLog stops reading at it.
    if (bytes_.empty() || size == 0) return 0;
    *buf = bytes_.front();
    bytes_.remove_prefix(1);
    return 1;
  }

 private:
  std::string_view bytes_;
};

/// The survey, after checking that it gives what the plain one does, the
/// log read whole and a byte at a time.
LogSurvey survey(const std::string& log, const Text& separator) {
  // Reading uses a source up, so each of the three surveys gets its own over the same text.
  StringSource plain(log), whole(log);
  Bytewise bytewise(log);
  const LogSurvey byLines = testing_support::surveyLogByLines(plain, separator);
  const LogSurvey s = surveyLog(whole, separator);
  EXPECT_EQ(testing::PrintToString(s), testing::PrintToString(byLines)) << testing::PrintToString(log);
  // With one byte to each add(), the surveyor meets the end of a piece after every byte and must
  // put the unfinished line back each time. This is the hardest use of its carry.
  EXPECT_EQ(testing::PrintToString(surveyLog(bytewise, separator)), testing::PrintToString(byLines))
      << testing::PrintToString(log);
  return s;
}

TEST(Survey, LineNumbersOfTheSeparators) {
  const Text day20 = daySeparator(makeDayKey({2026, 12, 20}));
  const Text day21 = daySeparator(makeDayKey({2026, 12, 21}));
  const Text day22 = daySeparator(makeDayKey({2026, 12, 22}));
  const std::string log = "old\r\n" + day20 + "\r\na\r\n" + day21 + "\r\nb\r\n" + day21 +
                          " again\r\n" + day22 + "\r\nc\r\n";
  LogSurvey s = survey(log, day21);
  EXPECT_EQ(s.lines, 8u);
  EXPECT_EQ(s.separatorLine, 4u);
  EXPECT_EQ(s.nextDayLine, 7u);  // the same day's second separator does not end it
  EXPECT_EQ(s.nextDayKey, makeDayKey({2026, 12, 22}));
  EXPECT_EQ(s.separators, 4u);
  EXPECT_EQ(s.lastSeparatorLine, 7u);
  EXPECT_EQ(s.lastSeparatorKey, makeDayKey({2026, 12, 22}));
  EXPECT_TRUE(s.crEndsALine);
  EXPECT_FALSE(s.looksLikeUtf8);

  // For a day the log lacks, nextDayLine stays 0 too, since another day's separator counts as the
  // next only once the day's own was seen. The last separator is noted whatever day is asked for.
  s = survey(log, daySeparator(makeDayKey({2026, 12, 23})));
  EXPECT_EQ(s.separatorLine, 0u);
  EXPECT_EQ(s.nextDayLine, 0u);
  EXPECT_EQ(s.lastSeparatorLine, 7u);
}

TEST(Survey, WhatTheFileIs) {
  const Text sep = daySeparator(makeDayKey({2026, 12, 21}));
  struct Case {
    const char* what;
    std::string log;
    std::uint64_t lines;
    bool crEndsALine;
    bool utf8;
  };
  // A CR right after an LF is a character and ends nothing: "a\n\rb\rc" is two lines, ended by its
  // second CR alone. In the case of separate reads, the LF is byte number kBlockSize, so the CR
  // after it opens the next block and the rule must hold across the two.
  const Case cases[] = {
      {"CR LF", sep + "\r\nx\r\n", 2, true, false},
      {"LF line ends: one line", sep + "\nx\ny\n", 1, false, false},
      {"an LF's CR is a character", "a\n\rb", 1, false, false},
      {"no line end at the end", "a\r\nb", 2, true, false},
      {"after 1Ah nothing counts", "a\r\n\x1a\r\n\r\n", 1, true, false},
      {"converted to UTF-8", "───────────────── 21-Дек-26\r\n  Иван закончил работу\r\n", 2, true,
       true},
      {"empty", "", 0, false, false},
      {"a CR after LF, then one that ends the line", "a\n\rb\rc", 2, true, false},
      {"LF and CR in separate reads", std::string(LineReader::kBlockSize - 1, 'a') + "\n\rb", 1,
       false, false},
      {"UTF-8 broken late", "\xd0\x98\xd0\xb2 " + std::string(1000, 'a') + "\x8f\r\n", 1, true,
       false},
  };
  // An LF anywhere before the end, a line end's or not.
  for (const char* log : {"a\r\n", "a\nb", "\n", "a\r\n\x1a"}) {
    EXPECT_TRUE(survey(log, sep).lineFeed) << log;
  }
  // In the last of these the LF comes after the 1Ah, and add() cuts the bytes there before it
  // looks for one.
  for (const char* log : {"", "a\rb", "a\x1a\n"}) {
    EXPECT_FALSE(survey(log, sep).lineFeed) << log;
  }
  for (const Case& c : cases) {
    LogSurvey s = survey(c.log, sep);
    EXPECT_EQ(s.lines, c.lines) << c.what;
    EXPECT_EQ(s.crEndsALine, c.crEndsALine) << c.what;
    EXPECT_EQ(s.looksLikeUtf8, c.utf8) << c.what;
  }
}

/// Hands out the log in pieces of random sizes, as a pipe would.
class Pieces : public ByteSource {
 public:
  // The generator is shared by reference with the test that builds the logs, so the seed fixes
  // both the logs and the way they are cut.
  Pieces(std::string_view bytes, std::mt19937& rng) : bytes_(bytes), rng_(rng) {}
  std::size_t read(char* buf, std::size_t size) override {
    // One to 200 bytes, but no more than fit or are left. The result is 0 only when nothing is
    // left (or size is 0), as a source must not signal its end early.
    std::size_t n = std::min({size, bytes_.size(), std::size_t{1} + rng_() % 200});
    // About one read in four takes all that fits, so that large pieces are mixed with small ones.
    if (rng_() % 4 == 0) n = std::min(size, bytes_.size());
    std::copy_n(bytes_.data(), n, buf);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::mt19937& rng_;
};

TEST(Survey, PiecesOfAnySizeGiveWhatTheWholeLogGives) {
  const Text day = daySeparator(makeDayKey({2026, 12, 21}));
  const Text other = daySeparator(makeDayKey({2026, 12, 22}));
  // Lines and bytes about the line rules' edges: CR, LF, NUL, 1Ah, the box
  // line, separators whole and cut, and lines of every length about 64.
  const std::string pieces[] = {"\r", "\n", "\r\n", "\n\r", std::string(1, '\0'), "\x1a",
                                "\xc4", day, other, day.substr(0, 20), "\0" + day, "text",
                                std::string(60, 'a'), std::string(63, 'b'), "\xd0\x98",
                                std::string(40000, 'c')};
  // Every ending of lines about 64 bytes long.
  for (std::size_t k = 54; k < 140; ++k)
    for (const char* end : {"\r", "\rb", "\r\n", "\r\nb", "\n", "b", "\n\r", "\r\r"})
      survey(std::string(k, 'a') + end, day);
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    std::string log;
    const int count = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < count; ++i) {
      const std::string& piece = pieces[rng() % std::size(pieces)];
      // When drawn, the line of 40000 bytes goes in about one time in eight, which keeps most
      // rounds short. A piece passed over gets no line end either.
      if (piece.size() > 1000 && rng() % 8 != 0) continue;
      log += piece;
      if (rng() % 3 == 0) log += "\r\n";
    }
    // In six of the rounds the log opens with an LF as the last byte of a full block and a CR as
    // the first byte after it.
    if (round % 500 == 0) log = std::string(LineReader::kBlockSize - 1, 'x') + "\n\r" + log;
    StringSource plain(log);
    // From here to the end of the round this name hides the array of the same name, which is
    // needed only while the log is built.
    Pieces pieces(log, rng);
    const LogSurvey want = testing_support::surveyLogByLines(plain, day);
    ASSERT_EQ(testing::PrintToString(surveyLog(pieces, day)), testing::PrintToString(want))
        << testing::PrintToString(log);
  }
}

/// The form of a log, the shortcut for UTF-8 separators checked against
/// its plain rule on the way.
LogForm formOfLog(const std::string& log) {
  // lookAtForm reads from the start up to three times: for the survey, for UTF-8 separators, then
  // for another code page. The lambda therefore makes a new source at each call. The day asked for
  // does not matter to wrongForm, which looks at no day's line.
  const LogForm form = lookAtForm([&] { return std::make_unique<StringSource>(log); },
                                  daySeparator(makeDayKey({2026, 12, 23})));
  // With a separator of code page 866 in the log, lookAtForm does not search for UTF-8 ones and
  // leaves the flag false, so the plain rule would not have to agree. It does not search a log of
  // no lines either, hence the test of lines below.
  if (form.survey.separators == 0) {
    StringSource plain(log);
    EXPECT_EQ(form.utf8Separators, form.survey.lines > 0 && testing_support::holdsUtf8SeparatorByLines(plain))
        << testing::PrintToString(log);
  }
  return form;
}

TEST(Survey, AWrongFormSaysWhyAndWhatToDo) {
  const Text sep = daySeparator(makeDayKey({2026, 12, 21}));
  const std::string utf8Sep = "───────────────── 21-Дек-26";
  // These texts repeat the wording of wrongForm, so a change to a message there has to be made
  // here as well.
  const std::string lf = "no line of it ends in CR: its lines end in LF alone, and the log needs "
                         "CR LF line ends " + convertsIt(Conversion::LineEnds, "t.log");
  const std::string utf8 = "its separator lines are written in UTF-8, but the BBS writes code "
                           "page 866 " + convertsIt(Conversion::FromUtf8, "t.log");
  struct Case {
    const char* what;
    std::string log;
    std::string form;
  };
  // In "x\n\ry\n\r" both CRs follow an LF and are characters, so no CR ends a line and the LF
  // message is due. Where two faults meet, their messages are joined by "; ", line ends first. A
  // box line takes three bytes in UTF-8: substr(3) leaves sixteen of them, and the first 51 bytes
  // are all seventeen without the blank.
  const Case cases[] = {
      {"the BBS's own", cp866("журнал\r\n") + sep + "\r\nx\r\n", ""},
      {"empty", "", ""},
      {"only a 1Ah", "\x1a", ""},
      {"no separator at all", "x\r\ny\r\n", ""},
      {"LF line ends", sep + "\nx\n", lf},
      {"one line without an end", "x", ""},
      {"one line with an LF", "x\ny", lf},
      {"LFs after the 1Ah only", "x\x1a\n\n", ""},
      {"LF CR line ends", "x\n\ry\n\r", lf},
      {"in UTF-8", "old\r\n" + utf8Sep + "\r\n" + utf8Sep + " again\r\n", utf8},
      {"UTF-8 and LF", utf8Sep + "\nx\n", lf + "; " + utf8},
      // a separator of code page 866 too: the log is not plainly UTF-8
      {"UTF-8 and code page 866", utf8Sep + "\r\n" + sep + "\r\n", ""},
      // sixteen box lines, or no blank after them, begin no separator
      {"not quite", utf8Sep.substr(3) + "\r\n" + utf8Sep.substr(0, 51) + "x\r\n", ""},
      {"a box line among other text", "a " + utf8Sep + "\r\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(wrongForm(formOfLog(c.log), "t.log"), c.form) << c.what;
}

TEST(Survey, UTF8SeparatorsFoundFastAreTheLinesRules) {
  const std::string utf8Sep = "───────────────── 21-Дек-26";
  // Several pieces hold the byte 94h, by which the fast search finds its lines, without a whole
  // separator start. Halves of a box line may also meet and form one, or be parted by a line end.
  const std::string pieces[] = {utf8Sep, utf8Sep.substr(0, 51), utf8Sep.substr(3), "\xe2\x94",
                                "\x94\x80", "\r", "\n", "\r\n", "\n\r", std::string(1, '\0'),
                                "\x1a", " ", "x", cp866("текст"), std::string(40000, 'y')};
  std::mt19937 rng(18);
  for (int round = 0; round < 3000; ++round) {
    std::string log;
    const std::size_t count = rng() % 12;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& p = pieces[rng() % std::size(pieces)];
      if (p.size() > 1000 && rng() % 4 != 0) continue;  // the long line now and then
      log += p;
    }
    StringSource plain(log);
    Pieces fast(log, rng);
    ASSERT_EQ(holdsUtf8Separator(fast), testing_support::holdsUtf8SeparatorByLines(plain))
        << testing::PrintToString(log);
  }
}

// The number a warning gives a line, read again from the log's start by
// where the reader stood after it: each line's own, whatever its line end,
// across the reader's blocks, with NULs and a 1Ah.
TEST(Survey, TheLineEndingWhereTheReaderStands) {
  const std::string pieces[] = {"\r", "\n", "\r\n", "\n\r", "\r\r", std::string(1, '\0'),
                                "\x1a", "x", "long line of text", std::string(300, 'y')};
  std::mt19937 rng(12);
  for (int round = 0; round < 3000; ++round) {
    std::string log;
    // The count is drawn once, in the loop's first part; drawn in the condition, it would change
    // at every step.
    for (std::size_t i = 0, n = rng() % 16; i < n; ++i) log += pieces[rng() % std::size(pieces)];
    StringSource source(log);
    // Blocks are 16 to 79 bytes, so the piece of 300 characters spans at least four of them.
    LineReader reader(source, 16 + rng() % 64);  // small blocks: lines across them
    for (std::uint64_t line = 1; !reader.atEnd(); ++line) {
      reader.readLine();
      StringSource again(log);
      // lineEndingAt counts from the log's first byte, so every line needs a fresh source.
      ASSERT_EQ(lineEndingAt(again, reader.offset()), line) << testing::PrintToString(log);
    }
  }
}

// Separators saved in another code page are told by their month, whatever
// stands for the box line; code page 866's own, and other lines, are not.
TEST(Survey, SeparatorsOfAnotherCodePage) {
  const Text day = daySeparator(makeDayKey({2026, 5, 1}));  // "Май"
  std::string koi8 = convertLetters(day, CodePage::Cp866, CodePage::Koi8R);
  // In KOI8-R the byte C4h is the letter "д". "Май" has none, so after the conversion this still
  // changes the box lines alone.
  std::replace(koi8.begin(), koi8.end(), '\xc4', '\x80');
  std::string windows = day;
  // This comes before the conversion because C4h is "Д" in Windows-1251; in code page 866 it is
  // the box line only.
  std::replace(windows.begin(), windows.end(), '\xc4', '-');
  windows = convertLetters(windows, CodePage::Cp866, CodePage::Windows1251);
  EXPECT_EQ(separatorCodePage(koi8 + " rest"), CodePage::Koi8R);
  EXPECT_EQ(separatorCodePage(windows), CodePage::Windows1251);
  EXPECT_EQ(separatorCodePage("?" + windows.substr(1)), CodePage::Cp866);  // not seventeen alike
  // Seventeen box lines, a blank and nine characters of date make 27, so 26 lose the year's last
  // digit, and a cut separator is not recognised.
  EXPECT_EQ(separatorCodePage(windows.substr(0, 26)), CodePage::Cp866);
  for (int month = 1; month <= 12; ++month)
    EXPECT_EQ(separatorCodePage(daySeparator(makeDayKey({2026, month, 1}))), CodePage::Cp866);
  // A month in Latin letters tells nothing of the code page.
  EXPECT_EQ(separatorCodePage(std::string(17, '-') + " 01-May-26"), CodePage::Cp866);
  const std::string bytes = "first\r\n" + windows + "\r\nlast\r\n";
  StringSource log(bytes);
  // The first line is passed over, as it gives code page 866, which stands for no finding; the
  // second gives the answer.
  EXPECT_EQ(otherCodePageOfSeparators(log), CodePage::Windows1251);
}

// A day key has two digits for the year, and the second argument picks the century: 99 seen from
// 2026 is 1999, 27 years off, and not 2099, 73 years off. Likewise 01 seen from 1999 is 2001.
TEST(DateOfDayKey, CenturyNearestTheDay) {
  auto text = [](std::optional<Date> d) {
    return d ? std::to_string(d->year) + "-" + std::to_string(d->month) + "-" +
                   std::to_string(d->day)
             : "none";
  };
  EXPECT_EQ(text(dateOfDayKey(makeDayKey({2026, 12, 22}), 2026)), "2026-12-22");
  EXPECT_EQ(text(dateOfDayKey(makeDayKey({1999, 12, 31}), 2026)), "1999-12-31");
  EXPECT_EQ(text(dateOfDayKey(makeDayKey({2001, 1, 1}), 1999)), "2001-1-1");
  // The month is a known one, but it has no 31st day, so there is no date.
  EXPECT_EQ(text(dateOfDayKey(cp866("31-Фев-26"), 2026)), "none");
  EXPECT_EQ(text(dateOfDayKey("22-Dec-26", 2026)), "none");
}

}  // namespace
}  // namespace dvisitor
