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
  /// The names the directory holds, in order.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

/// The program's path and its wrapper, as the environment says.
std::vector<std::string> programCommand();

/// Runs the program with args in dir. setup runs in the child before exec
/// (limits, users); it must be async-signal-safe enough for a child.
Outcome runProgram(const std::string& dir, const std::vector<std::string>& args,
                   void (*setup)() = nullptr);

/// The same with another command in place of programCommand().
Outcome runCommand(std::vector<std::string> command, const std::string& dir,
                   const std::vector<std::string>& args, void (*setup)() = nullptr);

/// Holds started children back until released, so that they start together
/// rather than one fork apart.
class StartGate {
 public:
  StartGate();
  ~StartGate();
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;
  /// Lets every child waiting at the gate go on to start the program.
  void open();
  /// In the child: returns once the gate is open.
  void pass() const;

 private:
  int read_ = -1, write_ = -1;
};

/// A program started and not yet waited for; its standard output and error
/// go to files of its own, so that several may run in one directory.
class Started {
 public:
  Started(const std::string& dir, const std::vector<std::string>& args,
          const StartGate* gate = nullptr, void (*setup)() = nullptr);
  /// The same with another command in place of programCommand().
  Started(std::vector<std::string> command, const std::string& dir,
          const std::vector<std::string>& args, const StartGate* gate = nullptr,
          void (*setup)() = nullptr);
  ~Started();  ///< ends it, if finish was not called
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  /// Waits for the program to end.
  Outcome finish();
  /// Sends the program a signal.
  void signal(int sig) const;
  /// What the program has written on standard error so far.
  std::string errorsSoFar() const;

 private:
  int pid_ = -1;
  std::string outPath_, errPath_;
};

/// Today's local date as the program will see it.
struct LocalDate { int year, month, day; };
LocalDate localToday();
/// The day before it, by the local calendar.
LocalDate localYesterday();

/// Whether the program under test is the Windows build (run under wine).
bool windowsProgram();

/// UTF-8 text as the program writes it to a file or a pipe: as it is from
/// the POSIX build, in the UTF-8 locale the tests give it; from the Windows
/// build in the code page DVISITOR_CODE_PAGE names (the OEM code page of
/// the locale the wrapper gives wine: 866 for ru_RU, 437 for en_US and for
/// an unset one, the default), each character it lacks as '?'.
std::string asWritten(const std::string& utf8);

}  // namespace dvisitor::testing_support
