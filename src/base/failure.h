#pragma once
// The one exception type of the program. Every operation that cannot go on
// throws a Failure; only the run sequence catches it and decides, from the
// phase in force and the failure's kind, how the run ends.

#include <stdexcept>
#include <string>

namespace dvisitor {

enum class FailureKind {
  FileNotFound,   ///< the only kind the trap treats specially
  PastEnd,        ///< a line was read when none remained
  IllegalCall,    ///< a text would grow past the text limit, or a bad argument
  Overflow,       ///< a number or a total left its range
  Io,             ///< every other failure of the system: access, disk, names
  WrongForm,      ///< a log that plainly is not the text the BBS writes
};

class Failure : public std::runtime_error {
 public:
  Failure(FailureKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  FailureKind kind() const { return kind_; }

 private:
  FailureKind kind_;
};

}  // namespace dvisitor
