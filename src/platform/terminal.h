#pragma once
// What a terminal may be sent, by the conventions of its environment.

#include <string_view>

namespace dvisitor {

struct TerminalStyle {
  bool escapes = true;  ///< clearing the screen, colours
  bool colours = true;
};

/// TERM "dumb" takes no escape sequence at all; NO_COLOR with any value but
/// the empty one takes no colour. Either may be unset (null).
inline TerminalStyle terminalStyle(const char* term, const char* noColor) {
  TerminalStyle style;
  style.escapes = !(term && std::string_view(term) == "dumb");
  style.colours = style.escapes && !(noColor && *noColor);
  return style;
}

}  // namespace dvisitor
