#pragma once
// Two helpers for short copies of fields into a row.

#include <cstddef>
#include <cstring>

namespace dvisitor::bytes {

/// The lesser of a and b, chosen without a branch: for lengths of fields
/// whose order is as random as the log's texts, where a compiler's branch
/// would be mispredicted half of the time.
inline std::size_t lesser(std::size_t a, std::size_t b) {
  return b ^ ((a ^ b) & (std::size_t{0} - static_cast<std::size_t>(a < b)));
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

}  // namespace dvisitor::bytes
