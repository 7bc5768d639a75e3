#include "text/visible.h"

namespace dvisitor {

namespace {
bool escaped(unsigned char c) { return c < 0x20 || c == 0x7f || c == 0xff; }

/// Whether a backslash before after would be read as the start of an
/// escape: before a letter of one, a backslash or a byte that is escaped.
bool startsEscape(std::string_view after) {
  if (after.empty()) return false;
  const char c = after.front();
  return std::string_view("exrnt\\").find(c) != std::string_view::npos ||
         escaped(static_cast<unsigned char>(c));
}
}  // namespace

Text hexEscape(unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  return {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
}

Text visible(std::string_view text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '\\' && startsEscape(text.substr(i + 1))) {
      out += "\\\\";
      continue;
    }
    if (!escaped(c)) {
      out += ch;
      continue;
    }
    switch (c) {
      case 0x1b: out += "\\e"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += hexEscape(c);
    }
  }
  return out;
}

}  // namespace dvisitor
