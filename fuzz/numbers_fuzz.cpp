// Number parsing and number text: no crash, only overflow failures, and the
// forms the report's columns rely on.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "check.h"
#include "base/failure.h"
#include "text/text.h"

using namespace dvisitor;

namespace {

/// parseNumber, with an overflow as the only failure it may give.
bool parses(std::string_view s, double& value) {
  try {
    value = parseNumber(s);
  } catch (const Failure& f) {
    FUZZ_CHECK(f.kind() == FailureKind::Overflow);
    return false;
  }
  FUZZ_CHECK(std::isfinite(value));
  return true;
}

void checkSignPosition(const Text& t, bool negative) {
  FUZZ_CHECK(t.size() >= 2);
  FUZZ_CHECK(t[0] == (negative ? '-' : ' '));
  FUZZ_CHECK(t.back() != ' ');
}

void checkInteger(std::int64_t x) {
  Text t = numberText(x);
  checkSignPosition(t, x < 0);
  for (std::size_t i = 1; i < t.size(); ++i) FUZZ_CHECK(t[i] >= '0' && t[i] <= '9');
  FUZZ_CHECK(t.size() == 1 + std::to_string(x < 0 ? -(x + 1) + std::uint64_t{1} : x).size());
}

void checkSingle(float x) {
  if (!std::isfinite(x)) return;  // the program never has one: clock values are checked
  Text t = numberText(x);
  checkSignPosition(t, x < 0);
  // Read back, the text is x to seven significant digits.
  double back = 0;
  FUZZ_CHECK(parses(t, back));
  if (x == 0) {
    FUZZ_CHECK(t == " 0");
  } else if (std::fabs(x) >= 1e-37f) {  // far from the denormals
    double err = std::fabs(back - static_cast<double>(x)) / std::fabs(static_cast<double>(x));
    if (!(err <= 5.000001e-7)) {
      std::fprintf(stderr, "numberText(%.9g) = \"%s\" reads back as %.9g\n",
                   static_cast<double>(x), t.c_str(), back);
      std::abort();
    }
  }
  char two[3] = "??";
  twoDigit(x, two);
  FUZZ_CHECK(two[0] != '?' && two[1] != '?');
}

void checkAddRounded(std::int64_t total, double value) {
  if (!std::isfinite(value)) return;  // parseNumber never gives one
  std::int64_t sum;
  try {
    sum = addRounded(total, value);
  } catch (const Failure& f) {
    FUZZ_CHECK(f.kind() == FailureKind::Overflow);
    // Only when the exact sum is out of the 64-bit range.
    long double exact = static_cast<long double>(total) + static_cast<long double>(value);
    FUZZ_CHECK(std::fabs(exact) > 9.2e18L);
    return;
  }
  // The result differs from the exact sum by at most one half, and the
  // distance to the value is a whole number.
  __extension__ typedef __int128 Wide;
  Wide delta = static_cast<Wide>(sum) - total;
  double whole = std::floor(value);
  FUZZ_CHECK(delta == static_cast<Wide>(whole) || delta == static_cast<Wide>(whole) + 1);
  double fraction = value - whole;
  if (fraction < 0.5) FUZZ_CHECK(delta == static_cast<Wide>(whole));
  if (fraction > 0.5) FUZZ_CHECK(delta == static_cast<Wide>(whole) + 1);
  if (fraction == 0.5) FUZZ_CHECK(sum % 2 == 0);
}

/// What a number reader makes of s: its value's bits, or its failure.
template <class Read>
std::string outcome(Read read) {
  try {
    const double v = read();
    char bits[sizeof v];
    std::memcpy(bits, &v, sizeof v);
    return std::string(bits, sizeof v);
  } catch (const Failure& f) {
    return "failure " + std::to_string(static_cast<int>(f.kind()));
  }
}

/// The fast paths give what their rules give.
void checkFastPaths(const std::string& s) {
  const std::string general = outcome([&] { return parseNumberInGeneral(s); });
  FUZZ_CHECK(outcome([&] { return parseNumber(s); }) == general);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::int64_t total = in.ConsumeIntegral<std::int64_t>();
  const float single = in.ConsumeFloatingPoint<float>();
  std::string rest = in.ConsumeRemainingBytesAsString();
  checkFastPaths(rest);

  double value = 0;
  if (parses(rest, value)) {
    checkAddRounded(total, value);
    checkSingle(static_cast<float>(value));
    if (std::fabs(value) < 9e18) checkInteger(static_cast<std::int64_t>(value));
  }
  checkInteger(total);
  checkSingle(single);
  checkAddRounded(total, static_cast<double>(single));
  // The raw bits of the text's first eight bytes as a float and a double,
  // to reach denormals, huge values and halves.
  if (rest.size() >= 8) {
    float f;
    double d;
    std::memcpy(&f, rest.data(), sizeof f);
    std::memcpy(&d, rest.data(), sizeof d);
    checkSingle(f);
    checkAddRounded(total, d);
  }
  return 0;
}
