/*
 * Checks the separator line from both sides: building it from a date, and recognising it in a log.
 * The first tests compare the key and the separator with bytes written out here; the later ones
 * then cut, extend or spoil separators built by the same functions. seekToday looks for one given
 * day, separatorDayKey accepts any day, and the last test has SessionDecoder stop where another
 * day begins.
 */
#include "log/day_section.h"
#include "log/session.h"
#include "support/cp866.h"
#include "support/memory_source.h"
#include "support/session_line.h"

#include <gtest/gtest.h>

namespace dvisitor {
namespace {

// The months are spelled out again as code page 866 bytes, so that a slip in the table of the code
// under test shows. Day 5 and year 2003 also need their leading zeros.
TEST(DayKey, AllTwelveMonths) {
  const char* expected[12] = {
      "05-\x9f\xad\xa2-03", "05-\x94\xa5\xa2-03", "05-\x8c\xa0\xe0-03",
      "05-\x80\xaf\xe0-03", "05-\x8c\xa0\xa9-03", "05-\x88\xee\xad-03",
      "05-\x88\xee\xab-03", "05-\x80\xa2\xa3-03", "05-\x91\xa5\xad-03",
      "05-\x8e\xaa\xe2-03", "05-\x8d\xae\xef-03", "05-\x84\xa5\xaa-03"};
  for (int month = 1; month <= 12; ++month)
    EXPECT_EQ(makeDayKey({2003, month, 5}), expected[month - 1]) << month;
}

TEST(DayKey, DayAndYearDigits) {
  EXPECT_EQ(makeDayKey({2003, 3, 1}), "01-\x8c\xa0\xe0-03");
  EXPECT_EQ(makeDayKey({2002, 12, 21}), "21-\x84\xa5\xaa-02");
  // 2100 % 100 is 0, which must still give two digits.
  EXPECT_EQ(makeDayKey({2100, 1, 31}), "31-\x9f\xad\xa2-00");
  // A month out of range leaves its place empty, but both hyphens stay.
  EXPECT_EQ(makeDayKey({2026, 13, 1}), "01--26");
}

TEST(DaySeparator, SeventeenLinesBlankAndKey) {
  Text sep = daySeparator(makeDayKey({2002, 12, 21}));
  // 17 box lines, a blank and a key of 9 make the 27 characters.
  EXPECT_EQ(sep, std::string(17, '\xc4') + " 21-\x84\xa5\xaa-02");
  EXPECT_EQ(sep.size(), 27u);
}

TEST(SeekToday, FindsTheFirstLineStartingWithTheSeparator) {
  const Text sep = daySeparator(makeDayKey({2002, 12, 21}));
  const Text yesterday = daySeparator(makeDayKey({2002, 12, 20}));
  struct Case { std::string log; bool found; std::string next; };
  // next is the line the reader must stand on afterwards, empty when the separator was the last
  // line. An eighteenth box line fails because it stands where the blank should be. The NUL inside
  // a separator does no harm, since the reader leaves it out of the line before the comparison.
  const Case cases[] = {
      {yesterday + "\r\nold\r\n" + sep + "\r\ntoday\r\n", true, "today"},
      {sep + " more text\r\ntoday", true, "today"},
      {"x" + sep + "\r\ntoday", false, ""},
      {" " + sep.substr(1) + "\r\ntoday", false, ""},
      {sep.substr(1) + "\r\ntoday", false, ""},              // sixteen lines
      {"\xc4" + sep + "\r\ntoday", false, ""},               // eighteen lines
      {sep.substr(0, 26) + "\r\n", false, ""},
      {sep, true, ""},                                       // last line
      {sep.substr(0, 5) + std::string(1, '\0') + sep.substr(5) + "\r\ntoday", true, "today"},
      {"old\n" + sep + "\r\ntoday", false, ""},               // LF is not a line end
      {sep + "\r\n" + sep + "\r\ntoday", true, sep},         // a later one is a line
  };
  for (const Case& c : cases) {
    MemorySource source(c.log);
    LineReader log(source);
    EXPECT_EQ(seekToday(log, sep), c.found) << testing::PrintToString(c.log);
    // A log that is used up gives an empty next, as the case of the last line expects.
    std::string next = log.atEnd() ? "" : log.readLine();
    if (c.found) {
      EXPECT_EQ(next, c.next);
    } else {
      // A failed search must have gone through the whole log.
      EXPECT_TRUE(log.atEnd());
    }
  }
}

TEST(SeparatorDayKey, AnyDaysSeparatorGivesItsKey) {
  const Text key = makeDayKey({2002, 12, 21});
  const Text sep = daySeparator(key);
  struct Case { std::string line; std::string key; };
  // The bad lines each break one rule: the length of the rule, the length of the line, the month,
  // a digit of the day, or the blank. key.substr(3) drops "21-", so that "2x-" takes its place.
  const Case cases[] = {
      {sep, key},
      {sep + " and more", key},
      {daySeparator(makeDayKey({2026, 5, 1})), makeDayKey({2026, 5, 1})},
      {sep.substr(1), ""},                          // sixteen lines
      {"\xc4" + sep, ""},                           // eighteen lines
      {sep.substr(0, 26), ""},
      {std::string(17, '\xc4') + " 21-Dec-02", ""},  // no month of the table
      {std::string(17, '\xc4') + " 2x-" + key.substr(3), ""},
      {std::string(17, '\xc4') + "-" + key, ""},
      {"", ""},
  };
  // The key returned is a view into c.line, which outlives the comparison.
  for (const Case& c : cases)
    EXPECT_EQ(separatorDayKey(c.line), c.key) << testing::PrintToString(c.line);
}

TEST(DaySection, TheSectionEndsAtASeparatorOfAnotherDay) {
  using testing_support::session;
  const Text sep = daySeparator(makeDayKey({2026, 12, 20}));
  const Text next = daySeparator(makeDayKey({2026, 12, 21}));
  struct Case { std::string log; std::vector<std::string> names; };
  // The section is that of the 20th and next opens the 21st. Text after the key does not matter: "
  // again" leaves it the same day, and the LF after next still ends the section. When next is the
  // first line, no session is given at all.
  const Case cases[] = {
      {session("A") + session("B") + next + "\r\n" + session("C"), {"A", "B"}},
      {session("A") + sep + " again\r\n" + session("B"), {"A", "B"}},  // the same day goes on
      {session("A") + next.substr(1) + "\r\n" + session("B"), {"A", "B"}},  // no separator
      {session("A") + "x" + next + "\r\n" + session("B"), {"A", "B"}},  // not at the line's start
      {session("A") + next.substr(0, 20) + std::string(1, '\0') + next.substr(20) + "\r\n" +
           session("B"), {"A"}},  // a NUL is no byte of the line
      {session("A") + "\xc4\xc4\r\n" + session("B") + next + "\n\r\n" + session("C"), {"A", "B"}},
      {next + "\r\n" + session("A"), {}},
      {session("A"), {"A"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // A block of 7 bytes is shorter than a separator of 27, so the separator is spread over
    // several reads; the names must be the same as with the usual block size.
    for (std::size_t block : {std::size_t{7}, LineReader::kBlockSize}) {
      MemorySource source(c.log);
      LineReader log(source, block);
      SessionDecoder decoder("");
      // Set before the first session is read, so that a separator on the very first line counts.
      decoder.endSectionAtOtherDay(sep);
      Session s;
      std::vector<std::string> names;
      while (decoder.nextSession(log, s)) names.emplace_back(s.name);
      // Asked once more after the end, the decoder must not go on to the sessions behind the
      // separator, such as C in the first case.
      EXPECT_FALSE(decoder.nextSession(log, s));  // ended for good
      EXPECT_EQ(names, c.names) << testing::PrintToString(c.log) << " " << block;
    }
  }
}

}  // namespace
}  // namespace dvisitor
