#include "log/survey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "base/files.h"
#include "log/day_section.h"
#include "support/cp866.h"

namespace dvisitor {
namespace {

using testing_support::cp866;

LogSurvey survey(const std::string& log, const Text& separator) {
  StringSource source(log);
  return surveyLog(source, separator);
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
  EXPECT_EQ(s.lineEndCrs, 8u);
  EXPECT_FALSE(s.looksLikeUtf8);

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
    std::uint64_t lines, crs;
    bool utf8;
  };
  const Case cases[] = {
      {"CR LF", sep + "\r\nx\r\n", 2, 2, false},
      {"LF line ends: one line", sep + "\nx\ny\n", 1, 0, false},
      {"an LF's CR is a character", "a\n\rb", 1, 0, false},
      {"no line end at the end", "a\r\nb", 2, 1, false},
      {"after 1Ah nothing counts", "a\r\n\x1a\r\n\r\n", 1, 1, false},
      {"converted to UTF-8", "───────────────── 21-Дек-26\r\n  Иван закончил работу\r\n", 2, 2,
       true},
      {"empty", "", 0, 0, false},
  };
  for (const Case& c : cases) {
    LogSurvey s = survey(c.log, sep);
    EXPECT_EQ(s.lines, c.lines) << c.what;
    EXPECT_EQ(s.lineEndCrs, c.crs) << c.what;
    EXPECT_EQ(s.looksLikeUtf8, c.utf8) << c.what;
  }
}

LogForm formOfLog(const std::string& log) { return formOf(survey(log, Text(27, 'x'))); }

TEST(Survey, AWrongFormSaysWhyAndWhatToDo) {
  const Text sep = daySeparator(makeDayKey({2026, 12, 21}));
  const std::string utf8Sep = "───────────────── 21-Дек-26";
  const std::string lf = "no line of it ends in CR: its lines end in LF alone, and the log needs "
                         "CR LF line ends (unix2dos converts it)";
  const std::string utf8 = "its separator lines are written in UTF-8, but the BBS writes code "
                           "page 866 (iconv -f UTF-8 -t CP866 converts it)";
  struct Case {
    const char* what;
    std::string log;
    std::string form;
  };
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
  for (const Case& c : cases) EXPECT_EQ(wrongForm(formOfLog(c.log)), c.form) << c.what;
}

/// A log handed over a few bytes at a time, so that the reader's blocks
/// end everywhere.
class Trickle : public ByteSource {
 public:
  Trickle(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  std::size_t read(char* buf, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, bytes_.size() - at_});
    std::memcpy(buf, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t piece_, at_ = 0;
};

TEST(Survey, TheRunsLookAtTheFormIsTheSurveys) {
  const std::string utf8Sep = "───────────────── 21-Дек-26";
  const std::string pieces[] = {
      daySeparator(makeDayKey({2026, 12, 21})), daySeparator(makeDayKey({2026, 3, 5})),
      daySeparator(makeDayKey({2026, 12, 21})).substr(0, 20), Text(17, '\xc4') + " 99-xyz-26",
      utf8Sep, utf8Sep.substr(0, 51), utf8Sep.substr(3), "\xe2\x94", "\r", "\n", "\r\n",
      "\n\r", std::string(1, '\0'), "\x1a", " ", "x", cp866("текст"), std::string(40000, 'y')};
  std::mt19937 rng(18);
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 3000; ++round) {
    std::string log;
    const std::size_t count = below(12);
    for (std::size_t i = 0; i < count; ++i) {
      std::string p = pieces[below(std::size(pieces))];
      if (p.size() > 1000 && below(4) != 0) continue;  // the long line now and then
      log += p;
    }
    const LogForm plain = formOfLog(log);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      int opened = 0;
      const LogForm quick = lookAtForm([&] {
        ++opened;
        return std::make_unique<Trickle>(log, piece);
      });
      ASSERT_EQ(quick, plain) << "round " << round << ", pieces of " << piece << ": "
                              << testing::PrintToString(log);
      ASSERT_LE(opened, 2);
    }
  }
}

TEST(DateOfDayKey, CenturyNearestTheDay) {
  auto text = [](std::optional<Date> d) {
    return d ? std::to_string(d->year) + "-" + std::to_string(d->month) + "-" +
                   std::to_string(d->day)
             : "none";
  };
  EXPECT_EQ(text(dateOfDayKey(makeDayKey({2026, 12, 22}), 2026)), "2026-12-22");
  EXPECT_EQ(text(dateOfDayKey(makeDayKey({1999, 12, 31}), 2026)), "1999-12-31");
  EXPECT_EQ(text(dateOfDayKey(makeDayKey({2001, 1, 1}), 1999)), "2001-1-1");
  EXPECT_EQ(text(dateOfDayKey(cp866("31-Фев-26"), 2026)), "none");
  EXPECT_EQ(text(dateOfDayKey("22-Dec-26", 2026)), "none");
}

}  // namespace
}  // namespace dvisitor
