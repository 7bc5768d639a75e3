#pragma once
// What the run needs from the operating system, kept small so that each
// system's implementation is one file and tests can use a fake.
//
// Paths are byte strings: the log path as the command line gave it and the
// report path as the control file spells it (code page 866). Each
// implementation passes them to its system in its own way.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/files.h"

namespace dvisitor {

/// The text screen: clearing, a foreground colour of the 16-colour palette
/// and whole lines. Redirected, it writes plain CR LF lines only. A
/// terminal whose TERM is "dumb" is sent no escape sequence, neither clear
/// nor colour, and one with NO_COLOR set to anything no colour.
class Console {
 public:
  virtual ~Console() = default;
  virtual void clear() = 0;
  virtual void colour(int colour) = 0;
  /// One line in code page 866.
  virtual void line(std::string_view text) = 0;
  /// One line of code page 866 text, with no control byte in it, shown in
  /// the terminal's encoding: as it is where the locale's code set is code
  /// page 866, in UTF-8 otherwise; a Windows console gets its characters.
  /// No colour, no screen control; redirected output gets the same text.
  virtual void textLine(std::string_view text) = 0;
  /// Last call of the run: restores the terminal. False when anything
  /// written to the console was lost.
  virtual bool finish() = 0;
};

/// A lock held on a file; destroying the holder lets go of it.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  /// How long the run waits for a file that another process holds: the
  /// lock of another run, and on Windows a report that a reader has open.
  std::chrono::milliseconds waitBound = std::chrono::seconds(30);
  /// Called by lockExclusive after each try that finds the lock held, with
  /// how long it has waited so far (0 after the first), so that the caller
  /// can say that it waits. Empty: nobody is told.
  std::function<void(std::chrono::milliseconds waited)> whileWaiting;

  /// The local date, read once per run.
  virtual Date today() = 0;

  /// Opening fails with FileNotFound only for a missing file in an existing
  /// directory; a missing directory, a directory given as a file, access
  /// and every other error are Io.
  virtual std::unique_ptr<ByteSource> openRead(const std::string& path) = 0;
  /// Opens for appending, creating the file when it is missing.
  virtual std::unique_ptr<OutputFile> openAppend(const std::string& path) = 0;
  /// Deleting fails with FileNotFound also when the directory is missing.
  virtual void remove(const std::string& path) = 0;
  /// Locks path against every other process that locks it here, waiting
  /// up to waitBound while one holds it (telling whileWaiting); then fails
  /// with Io "another dvisitor run holds PATH". Null where the file system keeps no locks
  /// (some network shares), or when path is no regular file: the caller
  /// goes on without. Opening fails as in openRead.
  virtual std::unique_ptr<FileLock> lockExclusive(const std::string& path) = 0;

  // A check asks what the two calls that change files would do, and
  // changes nothing.

  /// Fails as remove(path) would; deletes nothing.
  virtual void probeRemove(const std::string& path) = 0;
  /// Fails as openAppend(path) would where no file of that name is (the
  /// run has just deleted it): the directory is missing, is no directory,
  /// or may not be written to. Creates nothing.
  virtual void probeCreate(const std::string& path) = 0;

  /// Whether path names a plain file, which reads the same when it is
  /// opened again (not a pipe, a device or a directory, and there).
  virtual bool isPlainFile(const std::string& path) = 0;

  /// The current directory, where the control file is looked for, as a
  /// path in the form of the tail's; empty when the system cannot say.
  virtual std::string currentDirectory() = 0;

  virtual Console& console() = 0;
  /// One line on standard error, for failures the console does not show.
  virtual void error(std::string_view message) = 0;
};

/// The platform of the system the program was built for.
std::unique_ptr<Platform> systemPlatform();

/// The program's arguments from main's, its own name left out, as byte
/// strings in the form of the paths above. Joining them is the command
/// line's rule (commandTail in run/options.h).
std::vector<std::string> commandArguments(int argc, char** argv);

}  // namespace dvisitor
