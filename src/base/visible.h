#pragma once
// Outside text (the log, the control file, paths, the command line) as it
// may be shown on a terminal: a caller chooses their own name, so no byte
// of it is sent as it is when the terminal would act on it instead of
// showing it. Every line the program shows, on standard output and on
// standard error, goes through this one rule; the platform then gives the
// bytes of 80h and above in the terminal's encoding.

#include <string>
#include <string_view>

#include "base/system.h"

namespace dvisitor {

namespace visible_detail {
inline bool escaped(unsigned char c) { return c < 0x20 || c == 0x7f || c == 0xff; }

/// Whether a backslash before after would be read as the start of an
/// escape: before a letter of one, a backslash or a byte that is escaped.
inline bool startsEscape(std::string_view after) {
  if (after.empty()) return false;
  const char c = after.front();
  return std::string_view("exrnt\\").find(c) != std::string_view::npos ||
         escaped(static_cast<unsigned char>(c));
}
}  // namespace visible_detail

/// The byte c as \xNN, whatever it is.
inline std::string hexEscape(unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  return {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
}

/// text with every control byte written as an escape: \e for ESC, \r, \n
/// and \t, \xNN for the others, DEL and the no-break space FFh included. A
/// backslash is doubled where it would read as an escape (before e, x, r,
/// n, t, a backslash or an escaped byte), so that no escape is mistaken for
/// text and a Windows path reads as it is. The result holds no byte below 20h.
inline std::string visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '\\' && visible_detail::startsEscape(text.substr(i + 1))) {
      out += "\\\\";
      continue;
    }
    if (!visible_detail::escaped(c)) {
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

/// A path as every message and the account of --check show it. On Linux
/// (windows false) as visible() shows any text. On Windows, where "\\"
/// separates directories, every backslash stays as it is, and a control
/// byte (below 20h, DEL or FFh) is shown as <XX>, its value in two
/// hexadecimal capitals: no Windows path holds "<" or ">", so the escape
/// cannot be read as part of one. The result holds no byte below 20h.
inline std::string visiblePath(std::string_view path, bool windows = kWindows) {
  if (!windows) return visible(path);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (visible_detail::escaped(c))
      out += {'<', kHex[c >> 4], kHex[c & 15], '>'};
    else
      out += ch;
  }
  return out;
}

/// The last step of every line before a terminal, on standard output and
/// standard error: any control byte escaped as visible() escapes it, and
/// nothing else changed. Pieces that visible() has made already pass
/// unchanged, and a line's backslashes stay as they are (a Windows path
/// reads as it is written); where a value must be told apart from its
/// escapes, the line quotes it through visible().
inline std::string withoutControls(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char ch : line) {
    if (visible_detail::escaped(static_cast<unsigned char>(ch)))
      out += visible(std::string_view(&ch, 1));
    else
      out += ch;
  }
  return out;
}

}  // namespace dvisitor
