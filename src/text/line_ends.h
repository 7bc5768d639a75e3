#pragma once
// The line rule of the BBS's DOS text files (the log and the control
// file), for every reader of them:
//
//   - the file ends at its physical end or at its first 1Ah byte;
//   - a CR ends a line, unless it comes right after an LF of the line (an
//     LF that does not end a line is a character, and so is a CR right
//     after it);
//   - one LF right after a CR that ends a line belongs to that line end;
//   - NUL bytes are dropped.
//
// "Right after" means the very next byte, so in CR NUL LF the CR ends the
// line and the LF is a character of the next one.

#include <string_view>

namespace dvisitor::line_ends {

inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
inline constexpr char kEndOfFile = '\x1a';
inline constexpr char kDropped = '\0';

/// The bytes of the file: those before its first 1Ah.
constexpr std::string_view withinFile(std::string_view bytes) {
  return bytes.substr(0, bytes.find(kEndOfFile));
}

/// Whether a CR ends its line, given the byte right before it in the line
/// (none at the line's start: a CR there ends an empty line).
constexpr bool crEndsLine(bool lfRightBefore) { return !lfRightBefore; }

/// Whether the byte right after a CR that ends a line belongs to the line
/// end.
constexpr bool joinsLineEnd(char after) { return after == kLf; }

}  // namespace dvisitor::line_ends
