#pragma once
// Runs the built program the way a BBS event does: in a directory of its
// own, with standard output and standard error redirected to files.
//
// DVISITOR_EXE names another build of the program (a Windows one, say) and
// DVISITOR_WRAPPER a command to run it with (wine).

#include <string>
#include <vector>

namespace dvisitor::testing_support {

struct Outcome {
  int status = -1;      ///< exit status, or -1 when killed by a signal
  std::string out;      ///< standard output, bytes as written
  std::string err;      ///< standard error
  int signal = 0;       ///< the signal that killed it, if one did
  long maxRssKiB = 0;   ///< the child's peak resident memory
};

/// A fresh directory under the system's temporary one, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const;
  /// The file's bytes, or nothing when it does not exist.
  bool exists(const std::string& name) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

/// The program's path and its wrapper, as the environment says.
std::vector<std::string> programCommand();

/// Runs the program with args in dir. setup runs in the child before exec
/// (limits, users); it must be async-signal-safe enough for a child.
Outcome runProgram(const std::string& dir, const std::vector<std::string>& args,
                   void (*setup)() = nullptr);

/// Today's local date as the program will see it.
struct LocalDate { int year, month, day; };
LocalDate localToday();

}  // namespace dvisitor::testing_support
