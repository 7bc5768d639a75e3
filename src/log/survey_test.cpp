#include "log/survey.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "log/day_section.h"
#include "support/cp866.h"
#include "text/line_reader.h"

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
  EXPECT_TRUE(s.crEndsALine);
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
    std::uint64_t lines;
    bool crEndsALine;
    bool utf8;
  };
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
  for (const Case& c : cases) {
    LogSurvey s = survey(c.log, sep);
    EXPECT_EQ(s.lines, c.lines) << c.what;
    EXPECT_EQ(s.crEndsALine, c.crEndsALine) << c.what;
    EXPECT_EQ(s.looksLikeUtf8, c.utf8) << c.what;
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
