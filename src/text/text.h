#pragma once
// The text and number rules shared by every module. Texts are byte strings
// in code page 866 with 1-based positions; nothing here knows about code
// pages or case. All functions are pure; a misuse or an out-of-range result
// throws Failure. Where a rule has a shortcut for its common case, the
// shortcut stands inline and falls back to the rule.

#include <charconv>
#include <cstdint>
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

/// Writes at two the two characters of numberText(x) after its sign
/// position, "0"-padded.
inline void twoDigit(float x, char* two);

/// total + value rounded half to even; outside 64 bits it is an overflow.
inline std::int64_t addRounded(std::int64_t total, double value);

// The rules in general, out of line; the common cases inline below.

[[noreturn]] void throwSubstringRange();
double parseNumberInGeneral(std::string_view s);
void twoDigitInGeneral(float x, char* two);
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

inline double parseNumber(std::string_view s) {
  // A whole number of plain digits, the usual field ("37", "37 Кб",
  // "120,"), read as it stands where nothing after it could continue it:
  // the end, or after blanks a byte that is no digit, point or exponent.
  std::uint64_t whole = 0;
  const char* end = s.data() + s.size();
  const auto [stop, error] = std::from_chars(s.data(), end, whole);
  if (error == std::errc() && stop != s.data()) {
    const char* next = stop;
    while (next != end && (*next == ' ' || *next == '\t' || *next == '\n' || *next == '\r')) ++next;
    if (next == end || !(*next == '.' || *next == 'E' || *next == 'e' || *next == 'D' ||
                         *next == 'd' || (*next >= '0' && *next <= '9')))
      return static_cast<double>(whole);
  }
  return parseNumberInGeneral(s);
}

inline void twoDigit(float x, char* two) {
  // Whole values below 100 are the clock's: their two digits.
  if (x > -100 && x < 100 && static_cast<float>(static_cast<int>(x)) == x) {
    const int n = static_cast<int>(x) < 0 ? -static_cast<int>(x) : static_cast<int>(x);
    two[0] = static_cast<char>('0' + n / 10);
    two[1] = static_cast<char>('0' + n % 10);
    return;
  }
  twoDigitInGeneral(x, two);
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
