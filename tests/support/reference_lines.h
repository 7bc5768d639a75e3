#pragma once
// The line rules of the BBS's text files, written byte by byte in the
// plainest way, as the yardstick for the program's faster reader and for
// the fuzzers. Slow on purpose: it must be obviously right.

#include <string>
#include <vector>

namespace dvisitor::testing_support {

inline constexpr std::size_t kReferenceLimit = 32767;

/// Every line of the file, by the rules: the file ends at its first 1Ah;
/// CR ends a line and swallows one LF right after it; another LF is a
/// character and so is a CR right after that LF; NULs are dropped; a line
/// keeps its first 32767 characters.
inline std::vector<std::string> referenceLines(const std::string& bytes) {
  std::string file = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < file.size()) {
    std::string line;
    auto keep = [&](char c) {
      if (c != '\0' && line.size() < kReferenceLimit) line += c;
    };
    while (i < file.size()) {
      char c = file[i++];
      if (c == '\r') {
        if (i < file.size() && file[i] == '\n') ++i;
        break;
      }
      keep(c);
      if (c == '\n' && i < file.size() && file[i] == '\r') keep(file[i++]);
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace dvisitor::testing_support
