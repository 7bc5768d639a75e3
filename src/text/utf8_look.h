#pragma once
// Whether bytes read as UTF-8 rather than code page 866: a file converted
// to UTF-8 has its Russian letters as well-formed sequences of two bytes,
// while code page 866 text breaks that form at almost every letter.

#include <cstdint>
#include <string_view>

namespace dvisitor {

class Utf8Look {
 public:
  /// The next bytes of the text; a sequence may go on into the next call.
  void add(std::string_view bytes) {
    for (char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      if (pending_ > 0) {
        if (c >= low_ && c <= high_) {
          low_ = 0x80;
          high_ = 0xbf;
          if (--pending_ == 0) ++sequences_;
          longer_ = longer_ || pending_ > 0;
          continue;
        }
        ++broken_;  // the sequence ends early; c starts afresh
        pending_ = 0;
      }
      if (c < 0x80) continue;
      low_ = 0x80;
      high_ = 0xbf;
      if (c >= 0xc2 && c <= 0xdf) {
        pending_ = 1;
      } else if (c >= 0xe0 && c <= 0xef) {
        pending_ = 2;
        if (c == 0xe0) low_ = 0xa0;   // no overlong form
        if (c == 0xed) high_ = 0x9f;  // no surrogate
      } else if (c >= 0xf0 && c <= 0xf4) {
        pending_ = 3;
        if (c == 0xf0) low_ = 0x90;
        if (c == 0xf4) high_ = 0x8f;
      } else {
        ++broken_;
      }
    }
  }
  /// At least one character of more than one byte and nothing that breaks
  /// the form, a sequence cut off at the end included.
  bool looksLikeUtf8() const { return sequences_ > 0 && broken_ == 0 && pending_ == 0; }
  /// looksLikeUtf8, and every character of more than one byte is of two:
  /// Cyrillic, Greek, a Latin letter with its mark. Their first bytes,
  /// C2h-DFh, are box lines in code page 866, where no letter is: no text
  /// of code page 866 letters reads so, while three bytes may ("рап" is
  /// E0 A0 AF).
  bool looksLikeUtf8Letters() const { return looksLikeUtf8() && !longer_; }
  /// Whether the form is broken already, so that no later byte can make
  /// the text read as UTF-8: the bytes need not be looked at any more.
  bool decided() const { return broken_ > 0; }

 private:
  int pending_ = 0;  ///< continuation bytes still to come
  unsigned char low_ = 0x80, high_ = 0xbf;  ///< the range of the next one
  std::uint64_t sequences_ = 0;
  std::uint64_t broken_ = 0;
  bool longer_ = false;  ///< a character of three or four bytes
};

}  // namespace dvisitor
