#pragma once
// The one exception type of the program. Every operation that cannot go on
// throws a Failure; only the run sequence catches it and decides, from the
// phase in force and the failure's kind, how the run ends.

#include <stdexcept>
#include <string>
#include <string_view>

namespace dvisitor {

enum class FailureKind {
  FileNotFound,   ///< the only kind the trap treats specially
  PastEnd,        ///< a line was read when none remained
  IllegalCall,    ///< a text would grow past the text limit, or a bad argument
  Overflow,       ///< a number or a total left its range
  Io,             ///< every other failure of the system: access, disk, names
  WrongForm,      ///< a log that plainly is not the text the BBS writes
  OutOfMemory,    ///< a std::bad_alloc, wherever it came from
};

class Failure : public std::runtime_error {
 public:
  Failure(FailureKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  FailureKind kind() const { return kind_; }

 private:
  FailureKind kind_;
};

/// What a std::bad_alloc becomes: "out of memory while " and what the
/// program was doing ("reading the log").
inline Failure outOfMemory(std::string_view doing) {
  return Failure(FailureKind::OutOfMemory, "out of memory while " + std::string(doing));
}

}  // namespace dvisitor
