/*
 * Checks the text and number rules against tables of worked inputs: slices, search, joins and
 * overlays first, then the reading and writing of numbers and rounded sums. The tables pin single
 * values and the kind of Failure thrown at the limits. Two further tests hold the inline shortcuts
 * against the general rules, one over random texts and edge values, one over whole numbers around
 * the two-digit range. There outcome turns a result or a Failure into one string, so that both
 * paths can be compared even where they throw. The tests share no state.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "base/failure.h"

namespace dvisitor {
namespace {

// A start past the end is no misuse: position 6 of five characters gives an empty text. What
// throws is a start below 1 or a negative length.
TEST(Substring, TakesWhatExists) {
  EXPECT_EQ(substring("abcde", 6, 1), "");
  EXPECT_EQ(substring("abcde", 4, 10), "de");
  EXPECT_EQ(substring("abcde", 2, 0), "");
  EXPECT_EQ(substring("abcde", 1, 5), "abcde");
  EXPECT_THROW(substring("abc", 0, 1), Failure);
  EXPECT_THROW(substring("abc", 1, -1), Failure);
}

TEST(FindText, FirstPositionFrom) {
  EXPECT_EQ(findText("abcabc", "bc"), 2u);
  // From position 3 the search begins at offset 2, passes the first "bc" and finds offset 4, which
  // is position 5. A start past the end gives 0, as for "abc" from 4.
  EXPECT_EQ(findText("abcabc", "bc", 3), 5u);
  EXPECT_EQ(findText("abcabc", "x"), 0u);
  EXPECT_EQ(findText("", "x"), 0u);
  EXPECT_EQ(findText("abc", "c", 4), 0u);
}

TEST(Join, FailsPastTheTextLimit) {
  EXPECT_EQ(join({"ab", "", "c"}), "abc");
  // The limit itself is still allowed: 32766 + 1 characters make 32767 and pass, while one more
  // below is an illegal call.
  EXPECT_EQ(join({Text(kTextLimit - 1, 'x'), "y"}).size(), kTextLimit);
  try {
    join({Text(kTextLimit, 'x'), "y"});
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::IllegalCall);
  }
}

TEST(Overlay, KeepsTheTargetLength) {
  struct Case { long start, length; std::string src, expected; };
  // The first row copies min(8, 4, 9) = 4 characters. In the third only three are left from
  // position 8, so the Z of WXYZ is dropped.
  const Case cases[] = {
      {2, 8, "WXYZ", "aWXYZfghij"},  // the shortest of the three limits wins
      {2, 2, "WXYZ", "aWXdefghij"},
      {8, 8, "WXYZ", "abcdefgWXY"},
      {10, 1, "WXYZ", "abcdefghiW"},
      {1, 0, "WXYZ", "abcdefghij"},
  };
  for (const Case& c : cases) {
    Text t = "abcdefghij";
    overlay(t, c.start, c.length, c.src);
    EXPECT_EQ(t, c.expected) << c.start << "," << c.length;
  }
  Text t = "abc";
  // Unlike substring, overlay refuses a start just past the end, here 4 in a text of three
  // characters.
  EXPECT_THROW(overlay(t, 4, 1, "x"), Failure);
  EXPECT_THROW(overlay(t, 0, 1, "x"), Failure);
}

TEST(ParseNumber, ReadsFieldsLikeTheLog) {
  struct Case { std::string text; double expected; };
  // Several rows leave the inline shortcut on purpose. In "1 2" the digits stop at a blank with
  // another digit behind it, so the general rule reads 12; "&18" is octal and stops at the 8,
  // giving 1; 18446744073709551616 is 2^64, one more than from_chars can put into 64 bits.
  const Case cases[] = {
      {"15", 15}, {"007", 7}, {"5 \x8a\xa1", 5}, {"1 2", 12}, {"-3", -3},
      {".5", 0.5}, {"12E", 12}, {"abc", 0}, {"", 0}, {"  \t\n42", 42},
      {"- 3", -3}, {"1\r2", 12}, {"1.5.5", 1.5}, {"+", 0}, {".", 0},
      {"1e3", 1000}, {"2D2", 200}, {"1E+", 1}, {"1e-2", 0.01},
      {"&H1F", 31}, {"&h1f", 31}, {"&O17", 15}, {"&17", 15}, {"&18", 1},
      {"&", 0}, {"&X1", 0}, {"& H1", 0}, {"\r5", 5}, {"\r&H1F", 0}, {"1E-99999", 0},
      {"0.000000000000000000000000000000001e33", 1},
      {std::string(1000, '1') + "e-999", 1.1111111111111111},
      // whole numbers of every length, to past 64 bits
      {"12345678", 12345678}, {"00000000", 0}, {"99999999", 99999999},
      {"120,", 120}, {"37 Kb", 37}, {"3 7", 37}, {"3 .5", 3.5}, {"3 e2", 300},
      {"18446744073709551615", 18446744073709551615.0},
      {"18446744073709551616", 18446744073709551616.0}, {"99999999999999999999999", 1e23},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(parseNumber(c.text), c.expected) << c.text;
}

TEST(ParseNumber, TooLargeForADoubleIsAnOverflow) {
  // The hexadecimal text stands for about 16^300, near 1E361, so the overflow rule holds for
  // integers as well as for exponents.
  for (const std::string& text : std::vector<std::string>{"1e309", "1D99999", "&H" + std::string(300, 'F'),
                           std::string(400, '9')}) {
    try {
      parseNumber(text);
      FAIL() << text;
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::Overflow) << text;
    }
  }
}

TEST(NumberText, Integers) {
  EXPECT_EQ(numberText(std::int64_t{0}), " 0");
  EXPECT_EQ(numberText(std::int64_t{5}), " 5");
  EXPECT_EQ(numberText(std::int64_t{12}), " 12");
  EXPECT_EQ(numberText(std::int64_t{-5}), "-5");
  // The magnitude of INT64_MIN does not fit the type, so a form that negates first and then prints
  // would fail here.
  EXPECT_EQ(numberText(INT64_MIN), "-9223372036854775808");
}

TEST(NumberText, SinglePrecision) {
  struct Case { float x; std::string expected; };
  // 1E-7 still fits seven decimal places and stays plain, while 1.5E-7 needs eight and takes an
  // exponent. Floats are 1 apart near 9999999.5, so that literal already is 10000000.
  const Case cases[] = {
      {0.0f, " 0"},         {5.0f, " 5"},           {-5.0f, "-5"},
      {0.5f, " .5"},        {59.5f, " 59.5"},       {-0.25f, "-.25"},
      {0.1f, " .1"},        {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"}, {10000000.0f, " 1E+07"},
      {1e20f, " 1E+20"},    {-1e20f, "-1E+20"},     {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"}, {9999999.5f, " 1E+07"}, {3.3333333f, " 3.333333"},
      {0.0001f, " .0001"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(c.x), c.expected) << c.x;
}

Text twoDigitText(float x) {
  // The '?' fill shows up in the result if twoDigit leaves a place unwritten.
  Text two(2, '?');
  twoDigit(x, two.data());
  return two;
}

TEST(TwoDigit, DropsTheSignAndPads) {
  struct Case { float x; std::string expected; };
  // These are the first two characters after the sign position: " 100" gives "10" and "-1E+20"
  // gives "1E". A single character gets a leading 0.
  const Case cases[] = {{0, "00"}, {5, "05"}, {9, "09"}, {12, "12"}, {-1, "01"},
                        {100, "10"}, {-12, "12"}, {0.5f, ".5"}, {3.5f, "3."},
                        {-1e20f, "1E"}};
  for (const Case& c : cases) EXPECT_EQ(twoDigitText(c.x), c.expected) << c.x;
}

TEST(AddRounded, TiesGoToEven) {
  struct Case { std::int64_t total; double value; std::int64_t expected; };
  // It is the sum that is rounded, not the value: 1 + 0.5 = 1.5 goes up to 2, and 2 + 0.5 = 2.5
  // goes down to 2.
  const Case cases[] = {
      {0, 2.5, 2}, {0, 3.5, 4}, {1, 0.5, 2}, {2, 0.5, 2}, {0, -2.5, -2},
      {0, -0.5, 0}, {10, 0.4999, 10}, {10, 0.6, 11}, {0, 1e15, 1000000000000000},
      {INT64_MAX - 1, 1, INT64_MAX}, {INT64_MIN, 0.5, INT64_MIN},
      {32767, 1, 32768},
      // sums that leave and come back into range: a whole part past 2^63
      // either way, and a rounding that lifts the sum back to the bottom
      {INT64_MIN, 0x1p63, 0}, {-1, 0x1p63, INT64_MAX},
      {INT64_MAX, -0x1.fffffffffffffp63, INT64_MIN + 2047},
      {INT64_MIN, -0.3, INT64_MIN}, {INT64_MIN, -0.5, INT64_MIN},
      {INT64_MIN + 1, -1.5, INT64_MIN}, {INT64_MAX, -1.5, INT64_MAX - 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(addRounded(c.total, c.value), c.expected) << c.total << "+" << c.value;
}

TEST(AddRounded, LeavingSixtyFourBitsIsAnOverflow) {
  struct Case { std::int64_t total; double value; };
  // INT64_MAX is odd, so its tie with 0.5 goes up to 2^63 and out of range. INT64_MIN is even, so
  // -0.5 would stay in range and it takes -0.7 to leave it.
  const Case cases[] = {{INT64_MAX, 1}, {INT64_MIN, -1}, {0, 1e19}, {0, -1e300},
                        {INT64_MAX, 0.5}, {INT64_MIN, -1.5}, {INT64_MIN, -0.7},
                        {0, 0x1p63}, {0, -0x1p64}, {INT64_MAX, 0x1.fffffffffffffp63}};
  for (const Case& c : cases) {
    try {
      addRounded(c.total, c.value);
      FAIL() << c.total << "+" << c.value;
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::Overflow);
    }
  }
}

// The fast paths of parseNumber and addRounded must give what the general
// rules give, failures included.
template <class F>
std::string outcome(F f) {
  try {
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart, so equal strings mean
    // equal results.
    out.precision(17);
    out << f();
    return out.str();
  } catch (const Failure& failure) {
    return "failure " + std::to_string(static_cast<int>(failure.kind()));
  }
}

TEST(NumberFastPaths, AgreeWithTheGeneralRules) {
  std::mt19937 rng(7);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // with the bytes just outside the digits, and digits enough to pass
  // 64 bits
  const std::string alphabet = "0123456789000999  .-+eEdD&HhOo\t\n\rK/:?,\x8a\xa1\xb9\xf9";
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    // Up to 23 characters, two thirds of them plain digits on average, make numbers longer than
    // the 20 digits of 2^64 likely enough to occur.
    for (int n = below(24); n > 0; --n)
      s += below(3) ? static_cast<char>('0' + below(10)) : alphabet[below(static_cast<int>(alphabet.size()))];
    const std::string general = outcome([&] { return parseNumberInGeneral(s); });
    ASSERT_EQ(outcome([&] { return parseNumber(s); }), general) << testing::PrintToString(s);
  }
  // 2.5 is in the shortcut's range but not whole, and 2^53 + 2 is whole but out of range; both
  // must fall back to the general rule.
  const double values[] = {0, -0.0, 1, -1, 2.5, 3.5, -2.5, 0.49999999999999994, 1e15, 0x1p53,
                           -0x1p53, 0x1p53 + 2, 0x1p62, 1e19, -1e300, 12345.0, 7.25};
  const std::int64_t totals[] = {0, 1, -7, 32767, INT64_MAX, INT64_MAX - 1, INT64_MIN,
                                 INT64_MIN + 1, 1LL << 53};
  for (double v : values)
    for (std::int64_t t : totals)
      EXPECT_EQ(outcome([&] { return addRounded(t, v); }),
                outcome([&] { return addRoundedInGeneral(t, v); }))
          << t << " + " << v;
}

TEST(TwoDigit, WholeValuesFollowTheNumberText) {
  for (int n = -150; n <= 150; ++n) {
    const float x = static_cast<float>(n);
    // The expected text comes from numberText itself. The range runs past 100 on both sides, where
    // twoDigit leaves its shortcut.
    Text rule = substring(numberText(x), 2, 2);
    if (rule.size() < 2) rule = "0" + rule;
    EXPECT_EQ(twoDigitText(x), rule) << n;
  }
}

}  // namespace
}  // namespace dvisitor
