#pragma once
// Text and number rules shared by every module. Texts are byte strings in
// code page 866 with 1-based positions; nothing here knows about code pages
// or case. All functions are pure; a misuse or an out-of-range result throws
// Failure.

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dvisitor {

using Text = std::string;

/// The longest text the program handles. Longer lines are cut on reading;
/// a join that would pass it is an illegal call.
inline constexpr std::size_t kTextLimit = 32767;

/// Characters start ... start+length-1 of s, as far as they exist.
Text substring(std::string_view s, long start, long length);
/// The same characters as a view into s.
inline std::string_view substringView(std::string_view s, long start, long length);

/// Smallest 1-based position >= from at which pattern occurs in s, or 0.
inline std::size_t findText(std::string_view s, std::string_view pattern,
                            std::size_t from = 1);

/// Concatenation; a text longer than kTextLimit is an illegal call.
Text join(std::initializer_list<std::string_view> parts);

/// Replaces, from start, min(length, |src|, chars left) characters of
/// target by those of src. The target keeps its length.
void overlay(Text& target, long start, long length, std::string_view src);

/// overlay(target, start, length, join(parts)) without building the join;
/// the join's length is still bound by kTextLimit.
void overlay(Text& target, long start, long length,
             std::initializer_list<std::string_view> parts);

/// Reads a number the way the log's fields are read: leading blanks,
/// &H/&O integers, blanks inside decimals ignored, garbage gives 0.
inline double parseNumber(std::string_view s);

/// " 12", "-5": the sign position, then plain digits.
Text numberText(std::int64_t x);

/// Single-precision form: seven significant digits, ".5", "1.234568E+07".
Text numberText(float x);

/// Two characters of numberText(x) after its sign position, "0"-padded.
Text twoDigit(float x);

/// total + value rounded half to even; outside 64 bits it is an overflow.
inline std::int64_t addRounded(std::int64_t total, double value);

// The common cases inline, the rest out of line.

[[noreturn]] void throwSubstringRange();
double parseNumberInGeneral(std::string_view s);
std::int64_t addRoundedInGeneral(std::int64_t total, double value);

inline std::string_view substringView(std::string_view s, long start, long length) {
  if (start < 1 || length < 0) throwSubstringRange();
  std::size_t from = static_cast<std::size_t>(start - 1);
  if (from >= s.size()) return {};
  return s.substr(from, static_cast<std::size_t>(length));
}

inline std::size_t findText(std::string_view s, std::string_view pattern,
                            std::size_t from) {
  if (s.empty() || from < 1 || from > s.size()) return 0;
  std::size_t at = s.find(pattern, from - 1);
  return at == std::string_view::npos ? 0 : at + 1;
}

/// memcpy(to, from, n) in at most two overlapping moves of a fixed size:
/// fields and names are short, and a loop that ends at a different count
/// each time keeps the processor guessing.
inline void copyShort(char* to, const char* from, std::size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(to, from, n);
      return;
    }
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    // 1 to 3 bytes: the first, the middle and the last
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

namespace detail {
/// The high bit of each byte of w that equals c, and no other bit.
inline std::uint64_t bytesEqual(std::uint64_t w, char c) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kLow7 = 0x7f7f7f7f7f7f7f7f;
  const std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));  // c becomes 0
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

/// One to eight bytes at s, the first in the lowest byte, read without
/// touching a byte outside s and without a loop: two loads that may overlap.
inline std::uint64_t loadShort(const char* s, std::size_t n) {
  if (n >= 4) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, s, 4);
    std::memcpy(&hi, s + n - 4, 4);
    return std::uint64_t{lo} | (std::uint64_t{hi} << (8 * (n - 4)));
  }
  // 1 to 3 bytes: the first, the middle and the last
  auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(s[i])}; };
  return byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
}

/// Whether every byte of w under mask (FFh or 00h a byte) is a digit.
inline bool digitBytes(std::uint64_t w, std::uint64_t mask) {
  const std::uint64_t zeros = 0x3030303030303030 & mask, high = 0xf0f0f0f0f0f0f0f0 & mask;
  // Each byte 30h ... 39h: its high half is 3, and adding 6 keeps it so.
  w &= mask;
  return (w & high) == zeros && ((w + (0x0606060606060606 & mask)) & high) == zeros;
}

/// The value of the n (1 ... 8) digits in the high bytes of w, or false
/// when one of them is not a digit.
inline bool digitsLast(std::uint64_t w, std::size_t n, std::uint64_t& value) {
  constexpr std::uint64_t kZeros = 0x3030303030303030;
  // The low bytes become zeros: eight digits of the same number (shifted
  // in two steps, as eight digits shift them out whole).
  const std::uint64_t low = ~std::uint64_t{0} >> 1 >> (8 * n - 1);
  w = (w & ~low) | (kZeros & low);
  if (!digitBytes(w, ~std::uint64_t{0})) return false;
  w -= kZeros;
  w = (w * 10 + (w >> 8)) & 0x00ff00ff00ff00ff;
  w = (w * 100 + (w >> 16)) & 0x0000ffff0000ffff;
  value = (w * 10000 + (w >> 32)) & 0xffffffff;
  return true;
}

/// The value of one to eight plain digits, or false when s is not that.
/// Worked on as one word: log fields are a few digits of varying length,
/// and a loop over them ends at a different count every time.
inline bool plainDigits(std::string_view s, std::uint64_t& value) {
  const std::size_t n = s.size();
  if (n - 1 >= 8 || std::endian::native != std::endian::little) return false;
  return digitsLast(loadShort(s.data(), n) << (8 * (8 - n)), n, value);
}

/// plainDigits of a field with eight bytes or more of its line before
/// its end: read as the one word that ends with it, without a branch on
/// its length.
inline bool plainDigitsEndingAt(std::string_view field, std::uint64_t& value) {
  const std::size_t n = field.size();
  if (n - 1 >= 8 || std::endian::native != std::endian::little) return false;
  std::uint64_t w;
  std::memcpy(&w, field.data() + n - 8, 8);
  return digitsLast(w, n, value);
}
}  // namespace detail

inline double parseNumber(std::string_view s) {
  // Most fields are a few plain digits and nothing else.
  std::uint64_t whole;
  if (detail::plainDigits(s, whole)) return static_cast<double>(whole);
  return parseNumberInGeneral(s);
}

inline std::int64_t addRounded(std::int64_t total, double value) {
  // Whole values within 2^53 add as they are.
  if (value >= -0x1p53 && value <= 0x1p53) {
    auto whole = static_cast<std::int64_t>(value);
    std::int64_t sum;
    if (static_cast<double>(whole) == value && !__builtin_add_overflow(total, whole, &sum))
      return sum;
  }
  return addRoundedInGeneral(total, value);
}

}  // namespace dvisitor
