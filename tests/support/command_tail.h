#pragma once
// Command lines as tests write them: one tail, the arguments joined by
// single blanks, split again at each blank.

#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_line.h"

namespace dvisitor::testing_support {

/// The words of tail between single blanks; joined again, they are the tail.
inline std::vector<std::string_view> tailWords(std::string_view tail) {
  std::vector<std::string_view> words;
  for (std::size_t from = 0;;) {
    const std::size_t blank = tail.find(' ', from);
    words.push_back(tail.substr(from, blank - from));
    if (blank == std::string_view::npos) break;
    from = blank + 1;
  }
  return words;
}

/// readArguments on the words of tail: the same as on the arguments the
/// tail was joined from, where no argument holds a blank.
inline TailReading readTail(std::string_view tail, bool slashQuestion = kSlashQuestion) {
  return readArguments(tailWords(tail), slashQuestion);
}

/// The program run on the words of tail; returns the exit status.
inline int run(Platform& platform, std::string_view tail) {
  const std::vector<std::string_view> words = tailWords(tail);
  return dvisitor::run(platform, std::vector<std::string>(words.begin(), words.end()));
}

}  // namespace dvisitor::testing_support
