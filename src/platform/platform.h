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
#include "base/failure.h"
#include "base/files.h"
#include "base/visible.h"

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
  /// One line of code page 866 text made of visible() pieces, shown in
  /// the terminal's encoding: as it is where the locale's code set is code
  /// page 866, in UTF-8 otherwise; a Windows console gets its characters.
  /// No colour, no screen control; redirected output gets the same text.
  /// A control byte that is left is escaped all the same.
  virtual void textLine(std::string_view text) = 0;
  /// Last call of the run: restores the terminal. False when anything
  /// written to the console was lost.
  virtual bool finish() = 0;
};

/// What a path names.
enum class FileType { Missing, Plain, Directory, Pipe, Device, Socket, Other };

/// "a pipe (FIFO)", "a device" and so on, for messages.
inline const char* describe(FileType type) {
  switch (type) {
    case FileType::Missing: return "missing";
    case FileType::Plain: return "a plain file";
    case FileType::Directory: return "a directory";
    case FileType::Pipe: return "a pipe (FIFO)";
    case FileType::Device: return "a device";
    case FileType::Socket: return "a socket";
    case FileType::Other: break;
  }
  return "not a plain file";
}

/// What deleting a previous report that is read-only fails with (POSIX:
/// none of its write permission bits set, as chmod a-w leaves it; Windows:
/// the read-only attribute): the run keeps it, as the sysop who protected
/// it means, and writes no new one.
inline Failure readOnlyReport(const std::string& path) {
  return Failure(FailureKind::Io,
                 "report " + visiblePath(path) + " is read-only and is kept; no new report is written");
}

/// The name in the report's directory under which a new report named name
/// is written before it takes the report's place: one the BBS never shows.
inline std::string draftName(const std::string& name) { return name + ".new"; }

/// A lock held on a file; destroying the holder lets go of it.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  /// How long the run waits for a file that another process holds: the
  /// lock of another run, and on Windows a report that a reader has open
  /// and a file to read that a writer has open shut to readers.
  std::chrono::milliseconds waitBound = std::chrono::seconds(30);
  /// Called by lockDirectoryOf after each try that finds the lock held, and
  /// by openRead after each that finds the file held, with how long it has
  /// waited so far (0 after the first), so that the caller can say that it
  /// waits. Empty: nobody is told.
  std::function<void(std::chrono::milliseconds waited)> whileWaiting;

  /// The local date, read once per run.
  virtual Date today() = 0;

  /// Opening fails with FileNotFound only for a missing file in an existing
  /// directory; a missing directory, a directory given as a file, access
  /// and every other error are Io. A file that another process holds open
  /// shut to readers (Windows) is tried again up to waitBound (telling
  /// whileWaiting), then fails as it did.
  virtual std::unique_ptr<ByteSource> openRead(const std::string& path) = 0;
  /// Fails as openRead(path) would for a link on its way or a file at its
  /// end that the system's rules refuse to read (another user's link, say),
  /// so that the run can end before it touches anything; opens and reads
  /// nothing, and leaves every other failure to openRead.
  virtual void probeRead(const std::string& path) { static_cast<void>(path); }
  /// openRead for a file that must be a plain one, or a link to one: a
  /// pipe, a device or a socket fails at once with Io and a message that
  /// says what it is, and opening never waits (for a pipe's writer, say).
  virtual std::unique_ptr<ByteSource> openPlain(const std::string& path) = 0;
  /// Looks at the previous report at path before a new one is made to
  /// take its place: fails with readOnlyReport where it is a read-only
  /// file (the file itself: a link is looked at, never followed), which
  /// the run keeps, with Io where it is a directory, and with FileNotFound
  /// where nothing is there (also when the directory is missing). Changes
  /// nothing.
  virtual void lookAtReport(const std::string& path) = 0;
  /// Starts the new report of path: a new file in path's directory, under
  /// a name the BBS never shows, opened for writing. Nothing is followed
  /// and nothing is waited for: the draft is created only as a new file
  /// (POSIX: with no name at all where the file system can), so that no
  /// link, pipe or file that another process put there is written through
  /// or opened; a draft a killed run left is removed first. Fails with Io
  /// and a message that names path. The draft takes path's place when it
  /// is put in place, and is removed when it is let go of before; its
  /// removeTarget deletes the report instead. Also fails where the control
  /// file may direct no report there (see the platform's own file).
  virtual std::unique_ptr<DraftFile> createAside(const std::string& path) = 0;
  /// Locks the directory that holds path against every other process that
  /// locks it here, whatever path it names it by, waiting up to waitBound
  /// while one holds it (telling whileWaiting); then fails with Io
  /// "another dvisitor run holds PATH". Null where the directory cannot be opened (the run meets the
  /// reason when it deletes and creates the file) or keeps no locks (some
  /// network shares): the caller goes on without.
  virtual std::unique_ptr<FileLock> lockDirectoryOf(const std::string& path) = 0;

  // A check asks what the calls that change files would do, and changes
  // nothing.

  /// Fails as a draft's removeTarget would (of kind FileNotFound also
  /// when the directory is missing, readOnlyReport for a read-only file);
  /// deletes nothing.
  virtual void probeRemove(const std::string& path) = 0;
  /// Fails as putting a draft in place of path would, where lookAtReport
  /// passed: the report's name may not be taken away from its directory
  /// (no right to write it, the sticky bit, an immutable file). Nothing at
  /// path passes. Changes nothing.
  virtual void probeReplace(const std::string& path) = 0;
  /// Fails as createAside(path) would: the directory is missing, is no
  /// directory, may not be written to, is on a read-only file system or on
  /// one where no file can be made. Creates nothing.
  virtual void probeCreate(const std::string& path) = 0;

  /// What path names, links followed; looks at it without opening it.
  virtual FileType typeOf(const std::string& path) = 0;
  /// Whether path names a plain file, which reads the same when it is
  /// opened again (not a pipe, a device or a directory, and there).
  bool isPlainFile(const std::string& path) { return typeOf(path) == FileType::Plain; }

  /// The current directory, where the control file is looked for, as a
  /// path in the form of the tail's; empty when the system cannot say.
  virtual std::string currentDirectory() = 0;
  /// Makes path the current directory, for the rest of the process.
  /// Throws Failure(Io) "cannot change to directory PATH: ..." when it is
  /// missing, no directory or may not be entered; nothing is changed then.
  virtual void changeDirectory(const std::string& path) = 0;

  virtual Console& console() = 0;
  /// One line on standard error, for failures the console does not show:
  /// "dvisitor: " and message, which may hold outside text (paths, control
  /// lines, option words), shown as the account of a check is: every
  /// control byte left escaped as visible() escapes it (withoutControls),
  /// and the bytes of 80h and above in the terminal's encoding.
  virtual void error(std::string_view message) = 0;
};

/// The platform of the system the program was built for.
std::unique_ptr<Platform> systemPlatform();

/// The program's arguments from main's, its own name left out.
struct CommandArguments {
  /// Each argument as a byte string in the form of the paths above.
  /// Joining them is the command line's rule (readArguments in
  /// cli/arguments.h).
  std::vector<std::string> words;
  /// True for each word that code page 866 cannot spell (an argument that
  /// came as UTF-16 with a character the code page lacks, which the word
  /// holds as '?'); empty when every word is spelt as given.
  std::vector<bool> unspelt;
};

CommandArguments commandArguments(int argc, char** argv);

}  // namespace dvisitor
