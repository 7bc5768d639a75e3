#include "text/bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace dvisitor::bytes {
namespace {

// Each helper against the plain code that says what it computes.

TEST(Bytes, AgreeWithPlainLoops) {
  std::mt19937 rng(3);
  for (int round = 0; round < 20000; ++round) {
    std::string s(9 + rng() % 80, ' ');
    for (char& c : s) c = static_cast<char>(rng());
    const char* p = s.data();
    SCOPED_TRACE(testing::PrintToString(s));

    const std::size_t n = 1 + rng() % 8;
    const std::size_t other = rng() % 8 == 0 ? SIZE_MAX - rng() % 3 : rng() % 10;
    ASSERT_EQ(lesser(n, other), std::min(n, other));
    ASSERT_EQ(lesser(other, n), std::min(other, n));

    const std::size_t m = rng() % 20;
    std::string copy(m, '-');
    if (m <= s.size()) {
      copyShort(copy.data(), p, m);
      ASSERT_EQ(copy, s.substr(0, m));
    }
  }
}

}  // namespace
}  // namespace dvisitor::bytes
