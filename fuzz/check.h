#pragma once
// What every fuzz target shares: a check that stops the fuzzer with a
// message, and a byte source that hands out its bytes in uneven pieces.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/line_reader.h"

#define FUZZ_CHECK(cond)                                                      \
  do {                                                                        \
    if (!(cond)) {                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__,  \
                   #cond);                                                    \
      std::abort();                                                           \
    }                                                                         \
  } while (0)

namespace dvisitor::fuzzing {

/// Serves its bytes in pieces of 1 ... 16 bytes chosen by a pattern, as a
/// pipe or a slow disk would, so that every refill point is exercised.
class ChunkedSource : public ByteSource {
 public:
  ChunkedSource(std::string bytes, unsigned pattern)
      : bytes_(std::move(bytes)), pattern_(pattern) {}
  std::size_t read(char* buf, std::size_t size) override {
    std::size_t piece = pattern_ == 0 ? size : 1 + (pattern_ >> (step_++ % 28)) % 16;
    std::size_t n = std::min({size, piece, bytes_.size() - pos_});
    bytes_.copy(buf, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  unsigned pattern_;
  unsigned step_ = 0;
  std::size_t pos_ = 0;
};

/// A printable form of a few bytes for the messages of a failed check.
inline std::string shown(std::string_view s) {
  std::string out;
  for (unsigned char c : s.substr(0, 80)) {
    if (c >= 0x20 && c < 0x7f) out += static_cast<char>(c);
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace dvisitor::fuzzing
