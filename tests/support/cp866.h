#pragma once
// Tests write their code page 866 texts in UTF-8 and convert them here, by
// the program's own table of the code page (base/code_page.h).

#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/code_page.h"

namespace dvisitor::testing_support {

inline std::string cp866(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xe0) == 0xc0) { cp = c & 0x1f; n = 2; }
    else if ((c & 0xf0) == 0xe0) { cp = c & 0x0f; n = 3; }
    else throw std::invalid_argument("cp866: unsupported UTF-8");
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
    i += static_cast<std::size_t>(n);
    int b = -1;
    if (cp < 0x80) {
      b = static_cast<int>(cp);
    } else {
      // The program's own table, read backwards.
      for (int byte = 0x80; byte <= 0xff && b < 0; ++byte)
        if (unicodeOf(static_cast<unsigned char>(byte)) == cp) b = byte;
    }
    if (b < 0) throw std::invalid_argument("cp866: character not in the table");
    out += static_cast<char>(b);
  }
  return out;
}

/// A name of 1 to longest characters drawn at random from code page 866's
/// letters (А-п, р-ё), a blank, a full stop and Latin letters: a name the
/// control file and the log may hold, whatever its bytes read as in UTF-8.
inline std::string randomCp866Name(std::mt19937& rng, std::size_t longest) {
  static const std::string letters = [] {
    std::string l = "abzAZ .";
    for (int c = 0x80; c <= 0xaf; ++c) l += static_cast<char>(c);
    for (int c = 0xe0; c <= 0xf1; ++c) l += static_cast<char>(c);
    return l;
  }();
  std::string name(1 + rng() % longest, ' ');
  for (char& c : name) c = letters[rng() % letters.size()];
  return name;
}

}  // namespace dvisitor::testing_support
