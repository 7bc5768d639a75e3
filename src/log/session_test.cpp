#include "log/session.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/failure.h"
#include "support/cp866.h"
#include "support/session_line.h"
#include "support/sessions.h"

namespace dvisitor {
namespace {

using testing_support::cp866;

using testing_support::sessionLine;

using Fields = testing_support::SessionCopy;
using testing_support::copyOf;

/// Decodes line with decoder; nothing when it gives no session.
std::optional<Fields> decode(SessionDecoder& decoder, const std::string& line) {
  Session s;
  if (!decoder.decodeLine(line, s)) return std::nullopt;
  return copyOf(s);
}

std::optional<Fields> decode(const std::string& line) {
  SessionDecoder decoder("");
  return decode(decoder, line);
}

std::string loginTimeOf(const std::string& line, float minutes) {
  std::string time(8, '?');
  computeLoginTime(line, minutes, time.data());
  return time;
}

TEST(DecodeLine, CutsTheFields) {
  SessionDecoder decoder("");
  auto r = decode(decoder, sessionLine("10:05:20", "Ivan", "15 мин., 120/5"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "Ivan");
  EXPECT_EQ(r->loginTime, "09:50:20");
  EXPECT_EQ(r->minutes, "15");
  EXPECT_EQ(r->download, "120");
  EXPECT_EQ(r->upload, "5");
  EXPECT_EQ(r->minutesValue, 15);
  EXPECT_EQ(r->downloadValue, 120);
  EXPECT_EQ(r->uploadValue, 5);
  EXPECT_TRUE(decoder.sawSessionLine());
}

TEST(DecodeLine, Fields) {
  struct Case {
    std::string line;
    std::string name, minutes, download, upload;
    double uploadValue;
  };
  const Case cases[] = {
      {sessionLine("10:05:20", "Ivan", "15 мин., 120/5"), "Ivan", "15", "120", "5", 5},
      {sessionLine("10:05:20", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "1 мин., 1/1"),
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "1", "1", "1", 1},
      // a name holding " з" stays whole: the phrase itself ends it
      {sessionLine("10:05:20", "Petr зверь", "7 мин., 3/4"), "Petr зверь", "7", "3", "4", 4},
      // two characters before "ми": empty minutes
      {cp866("  10:05:20 Ann закончил работу:  ми.., 1/2"), "Ann", "", "1", "2", 2},
      // upload cut to five characters; "5 Kb" reads as 5
      {sessionLine("10:05:20", "Bob", "15 мин., 3/5 Kb and more"), "Bob", "15", "3", "5 Kb ", 5},
      {sessionLine("10:05:20", "Bob", "15 мин., 1234567/123456"), "Bob", "15", "1234567", "12345", 12345},
      // a transfer text is twenty characters
      {sessionLine("10:05:20", "Bob", "15 мин., 12345678901234567/8"), "Bob", "15",
       "12345678901234567", "8", 8},
  };
  for (const Case& c : cases) {
    auto r = decode(c.line);
    ASSERT_TRUE(r) << c.line;
    EXPECT_EQ(r->name, cp866(c.name));
    EXPECT_EQ(r->minutes, c.minutes);
    EXPECT_EQ(r->download, c.download);
    EXPECT_EQ(r->upload, c.upload);
    EXPECT_EQ(r->uploadValue, c.uploadValue);
  }
}

TEST(DecodeLine, LinesWithoutTheirMarkersAreNotSessionLines) {
  const std::string cases[] = {
      cp866("  10:05:20 Ivan вошел в систему"),
      cp866("  10:05 закончил работу: 15 мин., 1/2"),         // phrase before position 13
      cp866("  10:05:20 Ivan закончил работу: 15 мин"),       // "ми" but no slash after it
      cp866("  10:05:20 Ivan закончил работу: 15 min., 1/2"), // no "ми"
      cp866("  10:05:20 Ivan закончил работу:ми 1/2"),        // "ми" before p + 19
      cp866("  10:05:20 Ivan закончил работу: 1 мин., 120 5"),
      cp866("  10:05:20 Ivan закончил работу: 1 мин.,                      /5"),
  };
  for (const std::string& l : cases) {
    SessionDecoder decoder("");
    EXPECT_FALSE(decode(decoder, l)) << l;
    EXPECT_FALSE(decoder.sawSessionLine()) << l;
  }
}

TEST(DecodeLine, ExcludedUserGivesNoRowButCounts) {
  SessionDecoder decoder("Sysop");
  EXPECT_FALSE(decode(decoder, sessionLine("10:05:20", "Sysop", "15 мин., 1/2")));
  EXPECT_TRUE(decoder.sawSessionLine());
  // Only an exact match is left out.
  EXPECT_TRUE(decode(decoder, sessionLine("10:05:20", "Sysop ", "15 мин., 1/2")));
  EXPECT_TRUE(decode(decoder, sessionLine("10:05:20", "sysop", "15 мин., 1/2")));
  // A name holding " з" is whole, so the excluded name must be too.
  EXPECT_TRUE(decode(decoder, sessionLine("10:05:20", "Sysop зверь", "15 мин., 1/2")));
  SessionDecoder wholeName(cp866("Sysop зверь"));
  EXPECT_FALSE(decode(wholeName, sessionLine("10:05:20", "Sysop зверь", "15 мин., 1/2")));
  // The excluded user's line counts even without its markers.
  SessionDecoder markerless("Sysop");
  EXPECT_FALSE(decode(markerless, cp866("  10:05:20 Sysop закончил работу: 15 min")));
  EXPECT_TRUE(markerless.sawSessionLine());
}

TEST(LoginTime, FromTheEndTime) {
  struct Case { std::string end; float minutes; std::string expected; };
  const Case cases[] = {
      {"10:20:20", 15, "10:05:20"},
      {"10:15:20", 15, "10:00:20"},
      {"10:05:20", 15, "09:50:20"},
      {"10:05:20", 65, "09:00:20"},
      {"10:05:20", 0, "10:05:20"},
      // beyond one borrowed hour, or before midnight: a 24-hour clock
      {"00:05:20", 15, "23:50:20"},
      {"10:05:20", 125, "08:00:20"},
      {"00:00:00", 1440, "00:00:00"},
      {"01:00:00", 3000, "23:00:00"},
      {"10:05:20", 1e20f, "17:33:20"},
      // fractions keep the plain rule
      {"10:05:20", 0.5f, "10:4.:20"},
      {"00:00:20", 0.5f, "01:59:20"},
      {"00:00:00", 0.5f, "01:59:00"},
      {"ab:cd:ef", 0, "00:00:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(loginTimeOf("  " + c.end, c.minutes), c.expected) << c.end << " " << c.minutes;
}

TEST(DecodeLine, MinutesTooLargeForTheClockOverflow) {
  try {
    decode(sessionLine("10:05:20", "Ivan", "1e39 мин., 1/2"));
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::Overflow);
  }
}

// A clock of digits and whole minutes are worked out in integers; a clock
// field written " 9" reads as 9 too but takes the general way.
TEST(LoginTime, DigitsAndBlankedDigitsAgree) {
  for (int h = 0; h <= 9; ++h) {
    for (int m = 0; m <= 9; h == 0 || h == 9 ? ++m : m += 3) {
      const std::string digits = "  0" + std::to_string(h) + ":0" + std::to_string(m) + ":07";
      const std::string blanked = "   " + std::to_string(h) + ": " + std::to_string(m) + ":07";
      for (float d : {0.f, 1.f, 5.f, 9.f, 10.f, 59.f, 60.f, 61.f, 69.f, 70.f, 125.f, 600.f,
                      1439.f, 1440.f, 1500.f, 3000.f, 16777215.f, 16777216.f, 1e20f, -1.f, -0.f})
        EXPECT_EQ(loginTimeOf(digits, d), loginTimeOf(blanked, d)) << digits << " " << d;
    }
  }
}

// The minutes field as the number rule reads it, whole or not, and the
// login time from that value in single precision, whatever the clock.
TEST(DecodeLine, MinutesTakeTheLoginTimeOfTheRule) {
  const std::string clocks[] = {"10:05:20", "00:05:20", "23:59:59", "00:00:00", " 9:05:20", "ab:cd:ef"};
  const std::string minutes[] = {"0", "15", "59", "60", "65", "125", "1439", "1440", "3000", "15 ",
                                 " 15", "1 5", "1.5", "0.5", "16777215", "16777216", "16777217",
                                 "99999999", "123456789", "&H1F", "1e2", "-3", "15Kb", "15\x01"};
  for (const std::string& clock : clocks) {
    for (const std::string& m : minutes) {
      const std::string line = sessionLine(clock, "Ivan", m + " мин., 120/5");
      Session s;
      SessionDecoder decoder("");
      ASSERT_TRUE(decoder.decodeLine(line, s)) << line;
      const double value = parseNumberInGeneral(m);
      std::string rule(8, '?');
      computeLoginTime(line, static_cast<float>(value), rule.data());
      EXPECT_EQ(std::string(s.loginTime, 8), rule) << clock << " " << m;
      EXPECT_EQ(s.minutesValue, value) << clock << " " << m;
    }
  }
}

}  // namespace
}  // namespace dvisitor
