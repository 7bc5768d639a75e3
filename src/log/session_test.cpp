#include "log/session.h"

#include <gtest/gtest.h>

#include <random>

#include "run/failure.h"
#include "../tests/support/cp866.h"

namespace dvisitor {
namespace {

using testing_support::cp866;

/// A session line as the BBS writes it.
std::string line(const std::string& time, const std::string& name,
                 const std::string& tail) {
  return cp866("  " + time + " " + name + " закончил работу: " + tail);
}

TEST(DecodeLine, CutsTheFields) {
  SessionDecoder decoder;
  ControlSettings settings;
  auto r = decoder.decodeLine(line("10:05:20", "Ivan", "15 мин., 120/5"), settings);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "Ivan              ");
  EXPECT_EQ(r->loginTime, "09:50:20");
  EXPECT_EQ(r->minutes, "15");
  EXPECT_EQ(r->download, "120");
  EXPECT_EQ(r->upload, "5");
  EXPECT_EQ(r->minutesValue, 15);
  EXPECT_EQ(r->downloadValue, 120);
  EXPECT_EQ(r->uploadValue, 5);
  EXPECT_EQ(decoder.lastName(), "Ivan");
}

TEST(DecodeLine, Fields) {
  struct Case {
    std::string line;
    std::string name, minutes, download, upload;
    double uploadValue;
  };
  const Case cases[] = {
      {line("10:05:20", "Ivan", "15 мин., 120/5"), "Ivan              ", "15", "120", "5", 5},
      // exactly 18 characters: no padding; longer: kept whole
      {line("10:05:20", "ABCDEFGHIJKLMNOPQR", "1 мин., 1/1"), "ABCDEFGHIJKLMNOPQR", "1", "1", "1", 1},
      {line("10:05:20", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "1 мин., 1/1"),
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "1", "1", "1", 1},
      // a name holding " з" stays whole: the phrase itself ends it
      {line("10:05:20", "Petr зверь", "7 мин., 3/4"), "Petr зверь        ", "7", "3", "4", 4},
      // two characters before "ми": empty minutes
      {cp866("  10:05:20 Ann закончил работу:  ми.., 1/2"), "Ann               ", "", "1", "2", 2},
      // upload cut to five characters; "5 Kb" reads as 5
      {line("10:05:20", "Bob", "15 мин., 3/5 Kb and more"), "Bob               ", "15", "3", "5 Kb ", 5},
      {line("10:05:20", "Bob", "15 мин., 1234567/123456"), "Bob               ", "15", "1234567", "12345", 12345},
      // a transfer text is twenty characters
      {line("10:05:20", "Bob", "15 мин., 12345678901234567/8"), "Bob               ", "15",
       "12345678901234567", "8", 8},
  };
  for (const Case& c : cases) {
    SessionDecoder decoder;
    auto r = decoder.decodeLine(c.line, ControlSettings{});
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
    SessionDecoder decoder;
    EXPECT_FALSE(decoder.decodeLine(l, ControlSettings{})) << l;
    EXPECT_EQ(decoder.lastName(), "") << l;
  }
}

TEST(DecodeLine, ExcludedUserGivesNoRowButCounts) {
  ControlSettings settings;
  settings.excludedUser = "Sysop";
  SessionDecoder decoder;
  EXPECT_FALSE(decoder.decodeLine(line("10:05:20", "Sysop", "15 мин., 1/2"), settings));
  EXPECT_EQ(decoder.lastName(), "Sysop");
  // Only an exact match is left out.
  EXPECT_TRUE(decoder.decodeLine(line("10:05:20", "Sysop ", "15 мин., 1/2"), settings));
  EXPECT_TRUE(decoder.decodeLine(line("10:05:20", "sysop", "15 мин., 1/2"), settings));
  EXPECT_EQ(decoder.lastName(), "sysop");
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
      {"ab:cd:ef", 0, "00:00:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(loginTime("  " + c.end, c.minutes), c.expected) << c.end << " " << c.minutes;
}

TEST(DecodeLine, MinutesTooLargeForTheClockOverflow) {
  SessionDecoder decoder;
  try {
    decoder.decodeLine(line("10:05:20", "Ivan", "1e39 мин., 1/2"), ControlSettings{});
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
        EXPECT_EQ(loginTime(digits, d), loginTime(blanked, d)) << digits << " " << d;
    }
  }
}

// The decoder reads the short fields after the phrase word by word; the
// rules read them character by character. Both must cut the same fields
// from every line, whatever the lengths of its fields.
std::optional<SessionRecord> decodeByTheRules(const std::string& line) {
  const std::size_t p = findText(line, kSessionPhrase, 13);
  if (p == 0) return std::nullopt;
  const std::size_t q = findText(line, "\xac\xa8", p + 19);  // "ми"
  if (q == 0) return std::nullopt;
  const Text transfer = substring(line, static_cast<long>(q) + 6, 20);
  const std::size_t k = findText(transfer, "/");
  if (k == 0) return std::nullopt;
  SessionRecord r;
  r.name = substring(line, 12, static_cast<long>(p) - 12);
  r.name.resize(std::max(r.name.size(), kNameWidth), ' ');
  r.minutes = substring(line, static_cast<long>(p) + 18, static_cast<long>(q - p) - 19);
  r.download = substring(transfer, 1, static_cast<long>(k) - 1);
  r.upload = substring(transfer, static_cast<long>(k) + 1, 5);
  r.minutesValue = parseNumberInGeneral(r.minutes);
  r.downloadValue = parseNumberInGeneral(r.download);
  r.uploadValue = parseNumberInGeneral(r.upload);
  return r;
}

TEST(DecodeLine, AgreesWithTheRulesOnFieldsOfAnyLength) {
  std::mt19937 rng(11);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto text = [&](const std::string& alphabet, int most) {
    std::string t;
    for (int n = below(most + 1); n > 0; --n) t += alphabet[below(static_cast<int>(alphabet.size()))];
    return t;
  };
  const std::string digits = "0123456789", noisy = "0123456789012345 ./-+:&H\xac\xa8";
  const std::string markers[] = {cp866(" мин., "), cp866(" ми"), cp866(" мин.,"), cp866("ми"),
                                 " min., ", ""};
  SessionDecoder decoder;
  const ControlSettings settings;
  for (int i = 0; i < 20000; ++i) {
    std::string l = "  1" + std::to_string(below(10)) + ":" + std::to_string(10 + below(50)) +
                    ":07 " + text("AbcXyz \xa1", 12) + std::string(kSessionPhrase) + " ";
    l += text(below(4) ? digits : noisy, below(6) ? 3 : 12);
    l += markers[below(6)];
    l += text(below(4) ? digits : noisy, 6) + (below(5) ? "/" : "") + text(below(4) ? digits : noisy, 8);
    if (below(8) == 0) l.resize(static_cast<std::size_t>(below(static_cast<int>(l.size()) + 1)));
    std::optional<SessionRecord> expected;
    bool expectedFails = false;
    try {
      expected = decodeByTheRules(l);
      if (expected) expected->loginTime = loginTime(l, static_cast<float>(expected->minutesValue));
    } catch (const Failure&) {
      expectedFails = true;
    }
    try {
      std::optional<SessionRecord> got = decoder.decodeLine(l, settings);
      ASSERT_FALSE(expectedFails) << testing::PrintToString(l);
      ASSERT_EQ(got.has_value(), expected.has_value()) << testing::PrintToString(l);
      if (!got) continue;
      EXPECT_EQ(got->name, expected->name) << testing::PrintToString(l);
      EXPECT_EQ(got->minutes, expected->minutes) << testing::PrintToString(l);
      EXPECT_EQ(got->download, expected->download) << testing::PrintToString(l);
      EXPECT_EQ(got->upload, expected->upload) << testing::PrintToString(l);
      EXPECT_EQ(got->loginTime, expected->loginTime) << testing::PrintToString(l);
      EXPECT_EQ(got->minutesValue, expected->minutesValue) << testing::PrintToString(l);
      EXPECT_EQ(got->downloadValue, expected->downloadValue) << testing::PrintToString(l);
      EXPECT_EQ(got->uploadValue, expected->uploadValue) << testing::PrintToString(l);
    } catch (const Failure&) {
      ASSERT_TRUE(expectedFails) << testing::PrintToString(l);
    }
  }
}

}  // namespace
}  // namespace dvisitor
