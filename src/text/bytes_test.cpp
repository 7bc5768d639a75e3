/*
 * Checks the word helpers and the search loops by running them on pseudo-random text and comparing
 * each result with a byte-by-byte loop or a standard string search. The generators start from
 * fixed seeds. One string per round feeds many helpers, so its length and the offsets into it are
 * chosen to keep each wide load inside the string. Helpers with a precondition, such as a non-zero
 * mask or digits only, are called only when the round's data meets it.
 */
#include "text/bytes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

namespace dvisitor::bytes {
namespace {

// Each helper against the plain byte loop that says what it computes.

std::string randomBytes(std::mt19937& rng, std::size_t n) {
  // Mostly a few bytes around the ones searched for, so that hits, misses
  // and near misses (a carry into the next byte) all come up.
  static const std::string kBytes("/\r\n09:.-\xac\xa8\x80\xff\x7f\0\x01 a", 17);
  std::string s(n, ' ');
  for (char& c : s) c = kBytes[rng() % kBytes.size()];
  // About one byte in ten is then overwritten with an arbitrary value, so bytes outside the list
  // turn up too.
  for (char& c : s)
    if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) c = static_cast<char>(rng());
  return s;
}

// Shifting puts byte i at bits 8i whatever the machine's byte order, so "12" gives 0x3231. The
// cast stops bytes from 80h up from sign-extending over the higher ones; n must not exceed 8.
Word plainLoad(const char* p, std::size_t n) {
  Word w = 0;
  for (std::size_t i = 0; i < n; ++i) w |= Word{static_cast<unsigned char>(p[i])} << (8 * i);
  return w;
}

TEST(Bytes, AgreeWithPlainLoops) {
  std::mt19937 rng(3);
  for (int round = 0; round < 20000; ++round) {
    // At least nine bytes, because pairsAt reads p[0] to p[8].
    const std::string s = randomBytes(rng, 9 + rng() % 80);
    const char* p = s.data();
    const char c = s[rng() % s.size()];
    SCOPED_TRACE(testing::PrintToString(s) + " c " + std::to_string(static_cast<unsigned char>(c)));

    ASSERT_EQ(loadWord(p), plainLoad(p, 8));
    char stored[8];
    storeWord(stored, loadWord(p));
    ASSERT_EQ(std::string_view(stored, 8), s.substr(0, 8));
    const std::size_t n = 1 + rng() % 8;
    ASSERT_EQ(loadShort(p, n), plainLoad(p, n));

    Word equal = 0, digits = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      if (p[i] == c) equal |= Word{0x80} << (8 * i);
      // Whole bytes are set here, as allDigits is checked against them below; digitsIn marks only
      // the high bit, hence the & kHigh.
      if (p[i] >= '0' && p[i] <= '9') digits |= Word{0xff} << (8 * i);
    }
    ASSERT_EQ(equalTo(loadWord(p), c), equal);
    ASSERT_EQ(digitsIn(loadWord(p)), digits & kHigh);
    ASSERT_EQ(loadNumberStart(p, n), plainLoad(p, n) << (8 * (8 - n)));
    ASSERT_EQ(loadNumberStart(p, 8 + n), plainLoad(p, 8));
    // The load begins at p itself: for n = 3 the argument is p + 5 and the three wanted bytes land
    // on top. The bytes below hold preceding text, so lastBytes masks them off.
    ASSERT_EQ(loadNumberStartInLine(p + 8 - n, n) & lastBytes(n), plainLoad(p + 8 - n, n) << (8 * (8 - n)));
    if (s.size() >= 16) {
      ASSERT_EQ(loadNumberStartInLine(p + 8 - n, 8 + n), plainLoad(p + 8 - n, 8));
    }
    if (equal) {
      std::size_t first = 0, last = 7;
      while (p[first] != c) ++first;
      while (p[last] != c) --last;
      ASSERT_EQ(firstByte(equal), first);
      ASSERT_EQ(lastByte(equal), last);
    }
    const Word mask = static_cast<Word>(rng()) << 32 | static_cast<Word>(rng());
    // Bit 0 of each random byte decides the whole byte, since allDigits accepts only
    // all-or-nothing bytes in its mask.
    Word byteMask = 0;
    for (std::size_t i = 0; i < 8; ++i)
      if (mask >> (8 * i) & 1) byteMask |= Word{0xff} << (8 * i);
    ASSERT_EQ(allDigits(loadWord(p), byteMask), (digits & byteMask) == byteMask);
    ASSERT_EQ(allDigits(loadWord(p)), digits == kAll);

    std::uint64_t plainValue = 0;
    bool plainDigits = true;
    for (std::size_t i = 8 - n; i < 8; ++i) {
      plainDigits = plainDigits && p[i] >= '0' && p[i] <= '9';
      // A non-digit may wrap this value, which is harmless because it is compared only when
      // plainDigits holds.
      plainValue = plainValue * 10 + static_cast<std::uint64_t>(p[i] - '0');
    }
    ASSERT_EQ(lastBytes(n), kAll << (8 * (8 - n)));
    if (plainDigits) {
      // the same digits at the top of their word, and further down
      ASSERT_EQ(digitsValueAt(loadWord(p), n, n), plainValue);
      if (n < 8) {
        // One byte further down, the digits start at byte 8 - (n + 1), so m is n + 1; n = 8 would
        // push m past its limit.
        ASSERT_EQ(digitsValueAt(loadWord(p) >> 8, n, n + 1), plainValue);
      }
    }

    // The range may be empty or stop before c, so misses occur: lastIndexOf reports npos,
    // firstIndexOfNear the size.
    const std::size_t size = rng() % (s.size() + 1);
    const std::size_t plainLast = std::string_view(p, size).rfind(c);
    ASSERT_EQ(lastIndexOf(p, size, c), plainLast);
    ASSERT_EQ(firstIndexOfNear(p, size, c), std::min(std::string_view(p, size).find(c), size));

    Word pairs = 0;
    for (std::size_t i = 0; i < 8; ++i)
      if (p[i] == '\xac' && p[i + 1] == '\xa8') pairs |= Word{0x80} << (8 * i);
    ASSERT_EQ(pairsAt(p, '\xac', '\xa8'), pairs);

    // Lengths 0 to 19 cover both the overlapping words (8 to 16) and memcmp on either side.
    const std::size_t m = rng() % 20;
    if (2 * m <= s.size()) {
      ASSERT_EQ(sameBytes(p, p + m, m), std::string_view(p, m) == std::string_view(p + m, m));
      ASSERT_TRUE(sameBytes(p, s.substr(0, m).data(), m));
    }
  }
}

TEST(Bytes, FindByProbesAgreesWithAPlainSearch) {
  // Haystacks of every length up to a few vector widths, dense in the
  // pattern's bytes, so that hits and near misses fall at every place,
  // the vector loops' ends included. Each loop is run by itself as well:
  // the SSE2 loop, which the program passes over where there is AVX2, and
  // the plain one, which otherwise only finishes a wider loop's work.
  std::mt19937 rng(9);
  // The patterns are 16, 2, 1, 27 and 3 bytes long, so both ways of comparing in sameBytes are
  // used.
  const std::string patterns[] = {"\xa7\xa0\xaa\xae\xad\xe7\xa8\xab \xe0\xa0\xa1\xae\xe2\xe3:", "ab", "a",
                                  std::string(17, '\xc4') + " 24-Dec-26", "xyx"};
  for (int round = 0; round < 4000; ++round) {
    const std::string& pattern = patterns[rng() % std::size(patterns)];
    std::string alphabet = pattern + "\r\n -";
    std::string hay(rng() % 300, ' ');
    for (char& c : hay) c = alphabet[rng() % alphabet.size()];
    for (int k = rng() % 3; k > 0 && hay.size() >= pattern.size(); --k)
      hay.replace(rng() % (hay.size() - pattern.size() + 1), pattern.size(), pattern);
    // The probes may coincide or come in reverse order; coinciding ones send the widest loop to
    // findFromByte.
    const Probes probes{rng() % pattern.size(), rng() % pattern.size()};
    for (ProbeLoop loop : {ProbeLoop::Widest, ProbeLoop::Sse2, ProbeLoop::Plain})
      ASSERT_EQ(findByProbes(hay.data(), hay.size(), pattern, probes, loop),
                std::min(hay.find(pattern), hay.size()))
          << testing::PrintToString(hay) << " " << testing::PrintToString(pattern) << " loop "
          << static_cast<int>(loop);
  }
}

TEST(Bytes, PlacesOf64AndBitCountAgreeWithPlainLoops) {
  std::mt19937 rng(5);
  for (int round = 0; round < 5000; ++round) {
    const std::string s = randomBytes(rng, 64);
    const char a = s[rng() % s.size()], b = '\r', c = '\xc4', d = s[rng() % s.size()];
    std::uint64_t as = 0, bs = 0, cds = 0;
    for (int i = 0; i < 64; ++i) {
      as |= std::uint64_t{s[i] == a} << i;
      bs |= std::uint64_t{s[i] == b} << i;
      cds |= std::uint64_t{s[i] == c || s[i] == d} << i;
    }
    const Places64 places = placesOf64(s.data(), a, b, c, d);
    ASSERT_EQ(places.a, as) << testing::PrintToString(s);
    ASSERT_EQ(places.b, bs) << testing::PrintToString(s);
    ASSERT_EQ(places.cOrD, cds) << testing::PrintToString(s);
    const std::uint64_t x = (std::uint64_t{rng()} << 32 | rng()) & (std::uint64_t{rng()} << 32 | rng());
    int bits = 0;
    for (int i = 0; i < 64; ++i) bits += (x >> i) & 1;
    ASSERT_EQ(bitCount(x), bits);
  }
  EXPECT_EQ(bitCount(~std::uint64_t{0}), 64);
  EXPECT_EQ(bitCount(0), 0);
}

TEST(Bytes, DigitsValueOfEightDigits) {
  // Neighbours merge in three steps: 12 34 56 78, then 1234 5678, then the whole number.
  EXPECT_EQ(digitsValue(loadWord("12345678")), 12345678u);
  EXPECT_EQ(digitsValue(loadWord("00000000")), 0u);
  EXPECT_EQ(digitsValue(loadWord("99999999")), 99999999u);
}

}  // namespace
}  // namespace dvisitor::bytes
