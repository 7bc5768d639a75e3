#include "text/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/failure.h"

namespace dvisitor {

void throwSubstringRange() {
  throw Failure(FailureKind::IllegalCall, "substring out of range");
}

Text substring(std::string_view s, long start, long length) {
  return Text(substringView(s, start, length));
}

namespace {
std::size_t joinedSize(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view p : parts) size += p.size();
  if (size > kTextLimit)
    throw Failure(FailureKind::IllegalCall,
                  "text of " + std::to_string(size) + " characters is longer than " +
                      std::to_string(kTextLimit));
  return size;
}
}  // namespace

Text join(std::initializer_list<std::string_view> parts) {
  std::size_t size = joinedSize(parts);
  Text out;
  out.reserve(size);
  for (std::string_view p : parts) out += p;
  return out;
}

void overlay(Text& target, long start, long length, std::string_view src) {
  if (start < 1 || static_cast<std::size_t>(start) > target.size() || length < 0)
    throw Failure(FailureKind::IllegalCall, "overlay out of range");
  std::size_t from = static_cast<std::size_t>(start - 1);
  std::size_t n = std::min({static_cast<std::size_t>(length), src.size(),
                            target.size() - from});
  target.replace(from, n, src.substr(0, n));
}

void overlay(Text& target, long start, long length,
             std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view p : parts) size += p.size();
  if (size > kTextLimit) joinedSize(parts);  // throws
  if (start < 1 || static_cast<std::size_t>(start) > target.size() || length < 0)
    throw Failure(FailureKind::IllegalCall, "overlay out of range");
  char* at = target.data() + (start - 1);
  std::size_t room =
      std::min(static_cast<std::size_t>(length), target.size() - static_cast<std::size_t>(start - 1));
  for (std::string_view p : parts) {
    const std::size_t n = std::min(room, p.size());
    at = std::copy_n(p.data(), n, at);
    room -= n;
  }
}

namespace {

[[noreturn]] void overflow(const char* what) {
  throw Failure(FailureKind::Overflow, what);
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

/// "&H1F", "&O17", "&17": the part after the ampersand.
double parseRadix(std::string_view s) {
  int base = 8;
  std::size_t i = 0;
  if (!s.empty() && (s[0] == 'H' || s[0] == 'h')) {
    base = 16;
    i = 1;
  } else if (!s.empty() && (s[0] == 'O' || s[0] == 'o')) {
    i = 1;
  }
  double value = 0;
  for (; i < s.size(); ++i) {
    int c = static_cast<unsigned char>(s[i]);
    int digit;
    if (isDigit(c)) digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    if (digit >= base) break;
    value = value * base + digit;
  }
  if (std::isinf(value)) overflow("number too large");
  return value;
}

}  // namespace

double parseNumberInGeneral(std::string_view s) {
  std::size_t i = 0;
  // Kept on purpose: leading blanks are blank, tab and LF; CR only inside a number.
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  if (i < s.size() && s[i] == '&') return parseRadix(s.substr(i + 1));

  // Inside a decimal number every blank is skipped, wherever it stands.
  auto next = [&]() -> int {
    while (i < s.size() &&
           (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
      ++i;
    return i < s.size() ? static_cast<unsigned char>(s[i]) : -1;
  };
  bool negative = false;
  int c = next();
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++i;
  }
  std::string digits;      // mantissa digits, leading zeros dropped
  long pointShift = 0;     // value = digits * 10^(pointShift + exponent)
  bool anyDigit = false, point = false;
  for (c = next(); c != -1; c = next()) {
    if (isDigit(c)) {
      anyDigit = true;
      if (!(digits.empty() && c == '0')) digits += static_cast<char>(c);
      if (point) --pointShift;
      // Only the first digits matter for a double; later integer digits
      // still scale the value.
      if (digits.size() > 800) {
        digits.pop_back();
        ++pointShift;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++i;
  }
  if (!anyDigit) return 0;
  long exponent = 0;
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    ++i;
    bool expNegative = false;
    c = next();
    if (c == '+' || c == '-') {
      expNegative = c == '-';
      ++i;
    }
    for (c = next(); isDigit(c); c = next()) {
      if (exponent < 100000000) exponent = exponent * 10 + (c - '0');
      ++i;
    }
    if (expNegative) exponent = -exponent;
  }
  if (digits.empty()) return 0;
  long scale = pointShift + exponent;
  // Order of magnitude of the leading digit: beyond double's range either
  // way the answer is known without converting.
  long magnitude = static_cast<long>(digits.size()) - 1 + scale;
  if (magnitude > 400) overflow("number too large");
  if (magnitude < -400) return negative ? -0.0 : 0.0;
  std::string canon = digits + "e" + std::to_string(scale);
  double value = 0;
  auto [end, ec] = std::from_chars(canon.data(), canon.data() + canon.size(), value);
  if (ec == std::errc::result_out_of_range) {
    if (magnitude > 0) overflow("number too large");
    value = 0;  // underflow reads as zero
  }
  return negative ? -value : value;
}

Text numberText(std::int64_t x) {
  if (x < 0) return std::to_string(x);
  return " " + std::to_string(x);
}

Text numberText(float x) {
  if (x == 0) return " 0";
  std::string sign = x < 0 ? "-" : " ";
  if (!std::isfinite(x)) return sign + "INF";  // no clock value gets here
  // Whole numbers of up to seven digits are written as they are.
  if (std::fabs(x) < 1e7f && std::trunc(x) == x) {
    return sign + std::to_string(static_cast<long>(std::fabs(x)));
  }
  // Exact decimal expansion of the float, so that rounding to seven
  // significant digits looks at the true first dropped digit.
  char buf[200];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<double>(x)),
                           std::chars_format::scientific, 120);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t e = sci.find('e');
  std::string all;
  all += sci[0];
  all += sci.substr(2, e - 2);
  int exponent = std::stoi(std::string(sci.substr(e + 1)));
  std::string d = all.substr(0, 7);
  if (all[7] >= '5') {
    int k = 6;
    while (k >= 0 && d[k] == '9') d[k--] = '0';
    if (k < 0) {
      d = "1000000";
      ++exponent;
    } else {
      ++d[k];
    }
  }
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  int n = static_cast<int>(d.size());
  int intDigits = exponent + 1;
  std::string body;
  if (intDigits <= 7 && n - intDigits <= 7) {
    if (intDigits <= 0) body = "." + std::string(-intDigits, '0') + d;
    else if (n <= intDigits) body = d + std::string(intDigits - n, '0');
    else body = d.substr(0, intDigits) + "." + d.substr(intDigits);
  } else {
    body = d.substr(0, 1);
    if (n > 1) body += "." + d.substr(1);
    std::string ex = std::to_string(std::abs(exponent));
    if (ex.size() < 2) ex = "0" + ex;
    body += (exponent < 0 ? "E-" : "E+") + ex;
  }
  return sign + body;
}

void twoDigitInGeneral(float x, char* two) {
  Text t = substring(numberText(x), 2, 2);
  if (t.size() < 2) t = "0" + t;
  two[0] = t[0];
  two[1] = t[1];
}

std::int64_t addRoundedInGeneral(std::int64_t total, double value) {
  // Split value into whole and fraction exactly; the rounding of the sum
  // depends on the parity of the sum's whole part.
  double whole = std::floor(value);
  double fraction = value - whole;
  if (std::fabs(whole) < 0x1p62) {
    std::int64_t sum;
    if (!__builtin_add_overflow(total, static_cast<std::int64_t>(whole), &sum) &&
        (fraction < 0.5 || (fraction == 0.5 && (sum & 1) == 0)))
      return sum;
  }
  if (!(std::fabs(whole) < 0x1p64)) overflow("total out of range");
  // The whole part's size fits an unsigned 64-bit word, and it has a
  // fraction only below 2^53, where one more is still that size. The sum's
  // parity is that of total plus the size, whichever the sign.
  const std::uint64_t size = static_cast<std::uint64_t>(std::fabs(whole));
  const bool odd = ((static_cast<std::uint64_t>(total) ^ size) & 1) != 0;
  const bool up = fraction > 0.5 || (fraction == 0.5 && odd);
  // The builtins add and subtract as if without bounds and say whether
  // the result is out of int64's: the exact sum, rounding included.
  std::int64_t sum;
  const bool out = whole < 0 ? __builtin_sub_overflow(total, size - up, &sum)
                             : __builtin_add_overflow(total, size + up, &sum);
  if (out) overflow("total out of range");
  return sum;
}

}  // namespace dvisitor
