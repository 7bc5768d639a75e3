// The platform on Linux and other POSIX systems.

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "platform/platform.h"
#include "platform/posix/trusted_links.h"
#include "platform/terminal.h"
#include "base/code_page.h"
#include "base/failure.h"
#include "base/visible.h"

namespace dvisitor {

namespace {

std::string reason(int err) { return std::strerror(err); }

[[noreturn]] void fail(FailureKind kind, const std::string& what,
                       const std::string& path, int err) {
  throw Failure(kind, what + " " + visiblePath(path) + ": " + reason(err));
}

/// The directory that would hold path.
std::string parentOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
}

/// The last part of path: the name of the file in its directory.
std::string nameOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

/// Removes what is at name in dir, a draft of the report at path that a
/// killed run left, or whatever another process put at a draft's name: a
/// link is removed, never followed. Nothing there is what it is for.
void removeLeftover(int dir, const std::string& name, const std::string& path) {
  // Looked for first: on a read-only file system even a missing name
  // cannot be deleted, and creating then says why.
  struct stat st;
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return;
  if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) return;
  const int err = errno;
  throw Failure(FailureKind::Io, "cannot create report " + visiblePath(path) + ": cannot remove " + visiblePath(name) +
                                     ", which stands where the new report is written first: " +
                                     reason(err));
}

/// Whether the directory that would hold path exists.
bool parentExists(const std::string& path) {
  struct stat st;
  return ::stat(parentOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// Whether st is that of a plain file with none of its write permission
/// bits set, as chmod a-w leaves it: a report the run keeps.
bool readOnlyFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

/// For deleting, a missing directory is file not found too.
FailureKind removeFailureKind(int err) {
  return err == ENOENT || err == ENOTDIR ? FailureKind::FileNotFound : FailureKind::Io;
}

enum class CodeSet { Utf8, Cp866, Other };

/// A locale's code set by its name, in any case.
CodeSet codeSetNamed(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "utf-8" || name == "utf8") return CodeSet::Utf8;
  if (name == "ibm866" || name == "cp866" || name == "866") return CodeSet::Cp866;
  return CodeSet::Other;
}

/// ENOENT in an existing directory is the only "file not found" of opening.
FailureKind openFailureKind(const std::string& path, int err) {
  return err == ENOENT && parentExists(path) ? FailureKind::FileNotFound
                                             : FailureKind::Io;
}

FileType typeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileType::Plain;
  if (S_ISDIR(mode)) return FileType::Directory;
  if (S_ISFIFO(mode)) return FileType::Pipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileType::Device;
  if (S_ISSOCK(mode)) return FileType::Socket;
  return FileType::Other;
}

/// The locale's code set, asked of the system the first time it counts.
CodeSet codeSet() {
  static const CodeSet set = [] {
    std::setlocale(LC_CTYPE, "");
    return codeSetNamed(nl_langinfo(CODESET));
  }();
  return set;
}

/// A line of code page 866 text without control bytes in the terminal's
/// encoding: as it is in a code page 866 locale, UTF-8 otherwise.
std::string inTerminalEncoding(std::string_view text) {
  return codeSet() == CodeSet::Cp866 ? std::string(text) : utf8FromCp866(text);
}

/// The flags of a file that keep it from being deleted, or a directory
/// from having names added or taken away: errno's value for them, or 0.
int attributesRefusal(const std::string& path, bool appendOnlyCounts) {
  struct statx sx;
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) != 0) return 0;
  std::uint64_t refusing = STATX_ATTR_IMMUTABLE;
  if (appendOnlyCounts) refusing |= STATX_ATTR_APPEND;
  return (sx.stx_attributes_mask & sx.stx_attributes & refusing) ? EPERM : 0;
}

/// What creating a file fails with on the file system fs, or in dir, where
/// no file can be made whatever the access rights say, or 0.
int pseudoFileSystemRefusal(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0: return ENOENT;       // proc
    case 0x62656572: return EACCES;   // sysfs
    case 0x1cd1: return EACCES;       // devpts
    default: return 0;
  }
}
int pseudoFileSystemRefusal(const std::string& dir) {
  struct statfs fs;
  return ::statfs(dir.c_str(), &fs) == 0 ? pseudoFileSystemRefusal(fs) : 0;
}

/// Opens each of the standard descriptors 0, 1 and 2 that is closed on
/// /dev/null, before the program opens a file of its own: a file opened
/// later would take the lowest free number, and what the run writes to
/// standard output or error would land in it (in the bulletin, say).
/// Where /dev/null cannot be opened, the root directory holds the number,
/// which takes no write. Returns whether standard output was closed.
bool keepStandardDescriptors() {
  bool outputClosed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    outputClosed = outputClosed || fd == STDOUT_FILENO;
    int held = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (held < 0) held = ::open("/", O_RDONLY | O_DIRECTORY);
    // The lowest free number is fd, the ones below it being open.
    if (held > fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
  return outputClosed;
}

constexpr std::string_view kOutOfMemoryLine = "dvisitor: out of memory\n";

/// Writes kOutOfMemoryLine on standard error, which takes no memory.
void sayOutOfMemory() {
  ssize_t ignored = ::write(STDERR_FILENO, kOutOfMemoryLine.data(), kOutOfMemoryLine.size());
  (void)ignored;
}

std::terminate_handler gRuntimeTerminate = nullptr;

/// The C++ runtime ends the program by std::terminate where it cannot make
/// even the exception that tells of memory run out: under a limit so tight
/// that its own reserve for exceptions was never allocated at the start,
/// the first allocation that fails does so. Where memory is that short,
/// ends with status 1 and kOutOfMemoryLine, as any want of memory ends; any
/// other std::terminate is a fault of the program, left to the runtime.
[[noreturn]] void endForWantOfMemory() {
  // More than an exception takes: where this is to be had, so was that.
  if (void* room = std::malloc(4096)) {
    std::free(room);
    gRuntimeTerminate();
    std::abort();
  }
  sayOutOfMemory();
  ::_exit(1);
}

/// Makes reads and writes on fd wait again, once the file opened without
/// waiting is known to be a plain one (a file system of the network may
/// still tell a read to come back later). O_NONBLOCK is the only status
/// flag the program opens files with, so setting none clears it alone.
void clearNonBlocking(int fd) { (void)::fcntl(fd, F_SETFL, 0); }

/// Returns once the pipe at fd has a writer, or had one that has gone:
/// what opening it to read waits for.
void waitForWriter(int fd) {
  struct pollfd p = {fd, POLLIN, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

/// A file open for reading. A plain file is read at offsets of its own
/// (pread), so that it can be read again from its start through the same
/// descriptor; the holes of a sparse one are given as the NULs they are,
/// not read from the disk. Anything else is read as it comes.
class FdSource : public ByteSource {
 public:
  /// Takes fd, open on a file of st.
  FdSource(int fd, std::string path, const struct stat& st)
      : FdSource(fd, std::move(path), S_ISREG(st.st_mode), true) {
    // A file with fewer blocks than its size may have holes.
    sparse_ = plain_ && static_cast<std::uint64_t>(st.st_blocks) * 512 <
                            static_cast<std::uint64_t>(st.st_size);
    // Files are read once from start to end: let the system read ahead.
    // Only a hint, so its outcome does not matter.
    (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~FdSource() override {
    if (owns_) ::close(fd_);
  }
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;

  std::size_t read(char* buf, std::size_t size) override {
    if (!plain_) return readAt(buf, size, -1);
    if (sparse_ && at_ >= dataEnd_) findData();
    if (sparse_) {
      if (at_ < dataStart_) {  // in a hole
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, dataStart_ - at_));
        std::memset(buf, 0, n);
        at_ += n;
        return n;
      }
      size = static_cast<std::size_t>(std::min<std::uint64_t>(size, dataEnd_ - at_));
      if (size == 0) return 0;
    }
    const std::size_t n = readAt(buf, size, static_cast<off_t>(at_));
    at_ += n;
    return n;
  }
  std::unique_ptr<ByteSource> fromStart() override {
    if (!plain_) return nullptr;
    auto again = std::unique_ptr<FdSource>(new FdSource(fd_, path_, true, false));
    again->sparse_ = sparse_;
    return again;
  }

 private:
  FdSource(int fd, std::string path, bool plain, bool owns)
      : fd_(fd), path_(std::move(path)), plain_(plain), owns_(owns) {}

  /// Up to size bytes at offset (-1: where the file stands).
  std::size_t readAt(char* buf, std::size_t size, off_t offset) {
    for (;;) {
      const ssize_t n = offset < 0 ? ::read(fd_, buf, size) : ::pread(fd_, buf, size, offset);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) fail(FailureKind::Io, "cannot read", path_, errno);
    }
  }
  /// Sets the hole and the data from at_ on: NULs up to dataStart_, then
  /// bytes to read up to dataEnd_. A file system that cannot tell says
  /// all is data.
  void findData() {
    const off_t data = ::lseek(fd_, static_cast<off_t>(at_), SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) {  // a hole to the end
        struct stat st;
        if (::fstat(fd_, &st) != 0) fail(FailureKind::Io, "cannot read", path_, errno);
        dataStart_ = dataEnd_ = std::max<std::uint64_t>(at_, static_cast<std::uint64_t>(st.st_size));
        return;
      }
      sparse_ = false;
      return;
    }
    const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
    dataStart_ = static_cast<std::uint64_t>(data);
    dataEnd_ = hole < 0 ? UINT64_MAX : static_cast<std::uint64_t>(hole);
  }

  int fd_;
  std::string path_;
  bool plain_;
  bool owns_;
  bool sparse_ = false;
  std::uint64_t at_ = 0;         ///< where a plain file is read next
  std::uint64_t dataStart_ = 0;  ///< of a sparse file: the end of the hole at at_
  std::uint64_t dataEnd_ = 0;    ///< and of the data after it
};

/// Whether a file renamed over another, or to a new name, in the
/// directory dir must be flushed to the disk first, so that a power loss
/// leaves the file that was there or the new one whole, never a part of
/// it. ext4 (its auto_da_alloc, on by default) and btrfs write a file
/// renamed over another out before the rename themselves, so only a file
/// that replaces none needs it there; tmpfs and ramfs keep nothing across
/// a power loss; every other file system gets fsync.
bool flushBeforeRename(int dir, bool replaces) {
  struct statfs fs;
  if (::fstatfs(dir, &fs) != 0) return true;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xef53:       // ext2, ext3, ext4
    case 0x9123683e:   // btrfs
      return !replaces;
    case 0x01021994:   // tmpfs
    case 0x858458f6:   // ramfs
      return false;
    default: return true;
  }
}

/// The new report, written to a file of its own in the report's directory
/// and renamed over the report when it is done. The file has no name at
/// all until then where the system can make one so (O_TMPFILE): a run
/// killed before leaves nothing. Otherwise it has draftName from the
/// start, and is removed when it is let go of before it is put in place.
class Draft : public DraftFile {
 public:
  /// dir and fd are the draft's own from here on.
  Draft(int dir, int fd, bool named, std::string path, std::string name)
      : dir_(dir), fd_(fd), named_(named), path_(std::move(path)), name_(std::move(name)),
        draft_(draftName(name_)) {}
  ~Draft() override {
    if (fd_ >= 0) ::close(fd_);
    if (named_ && !placed_) ::unlinkat(dir_, draft_.c_str(), 0);
    ::close(dir_);
  }
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;

  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(FailureKind::Io, "cannot write report", path_, errno);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void close() override {
    struct stat st;
    const bool replaces = ::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // EINVAL: a file that cannot be flushed, which then has no disk to be on.
    if (flushBeforeRename(dir_, replaces) && ::fsync(fd_) != 0 && errno != EINVAL)
      fail(FailureKind::Io, "cannot write report", path_, errno);
    if (!named_) return;  // the descriptor gives it its name
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR)
      fail(FailureKind::Io, "cannot close report", path_, errno);
  }
  void putInPlace() override {
    if (!named_) {
      giveName();
      if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR)
        fail(FailureKind::Io, "cannot close report", path_, errno);
    }
    // A link at the report's name is replaced, its target left alone.
    if (::renameat(dir_, draft_.c_str(), dir_, name_.c_str()) != 0)
      fail(FailureKind::Io, "cannot replace report", path_, errno);
    placed_ = true;
  }
  void removeTarget() override {
    // The file itself, not a link's target. The run holds the directory's
    // lock, so no other run replaces or deletes it between the look and
    // the deletion.
    struct stat st;
    if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && readOnlyFile(st))
      throw readOnlyReport(path_);
    if (::unlinkat(dir_, name_.c_str(), 0) == 0) return;
    const int err = errno;
    fail(removeFailureKind(err), "cannot delete report", path_, err);
  }

 private:
  /// Links the file without a name in as draft_. Something put at that
  /// name since the draft was made is taken away first, never written
  /// through.
  void giveName() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int tries = 0;; ++tries) {
      if (::linkat(AT_FDCWD, self.c_str(), dir_, draft_.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      const int err = errno;
      if (err != EEXIST || tries > 0) fail(FailureKind::Io, "cannot replace report", path_, err);
      removeLeftover(dir_, draft_, path_);
    }
    named_ = true;
  }

  int dir_;
  int fd_;
  bool named_;
  bool placed_ = false;
  std::string path_;   ///< the report's path, for messages
  std::string name_;   ///< the report's name in dir_
  std::string draft_;  ///< the draft's name in dir_
};

/// An flock held on a file of its own open file description.
class Flock : public FileLock {
 public:
  explicit Flock(int fd) : fd_(fd) {}
  ~Flock() override { ::close(fd_); }  // closing lets go

 private:
  int fd_;
};

/// Standard output: a colour terminal, or plain CR LF lines when redirected.
class PosixConsole : public Console {
 public:
  /// closed: standard output was closed when the program started, and
  /// /dev/null took its place: a write to it fails, as one to the closed
  /// descriptor did.
  explicit PosixConsole(bool closed) : terminal_(::isatty(STDOUT_FILENO) == 1), closed_(closed) {
    if (terminal_) {
      style_ = terminalStyle(std::getenv("TERM"), std::getenv("NO_COLOR"));
      switch (codeSet()) {
        case CodeSet::Utf8: square_ = "\u25a0"; break;
        case CodeSet::Cp866: square_ = "\xfe"; break;
        case CodeSet::Other: square_ = "#"; break;
      }
    }
  }
  void clear() override {
    if (terminal_ && style_.escapes) put("\x1b[H\x1b[2J");
  }
  void colour(int c) override {
    if (!terminal_ || !style_.colours) return;
    coloured_ = true;
    // The 16-colour palette: 0-7 normal, 8-15 bright.
    static constexpr int kSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                     90, 94, 92, 96, 91, 95, 93, 97};
    put("\x1b[" + std::to_string(kSgr[c & 15]) + "m");
  }
  void line(std::string_view text) override {
    if (!terminal_) {
      put(std::string(text) + "\r\n");
      return;
    }
    std::string shown;
    for (char ch : text) {
      if (ch == '\xfe') shown += square_;
      else shown += ch;
    }
    put(shown + "\n");
  }
  void textLine(std::string_view text) override {
    put(inTerminalEncoding(withoutControls(text)) + "\n");
  }
  bool finish() override {
    if (terminal_ && coloured_) put("\x1b[0m");
    return ok_;
  }

 private:
  void put(std::string_view bytes) {
    if (closed_ && !bytes.empty()) ok_ = false;
    while (ok_ && !bytes.empty()) {
      ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok_ = false;
        break;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  bool terminal_;
  bool closed_;
  TerminalStyle style_;
  bool coloured_ = false;
  bool ok_ = true;
  std::string square_ = "\xfe";
};

class PosixPlatform : public Platform {
 public:
  /// outputClosed: as PosixConsole's closed.
  explicit PosixPlatform(bool outputClosed) : console_(outputClosed) {
    // A file-size limit must fail the write, not kill the run unreported;
    // so must a standard output or error whose reader has gone away.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
  }
  Date today() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
  std::unique_ptr<ByteSource> openRead(const std::string& path) override {
    // Opened without waiting and looked at before anything is read: a pipe
    // of another user, or one put in the way, makes the run wait for
    // nothing (see trusted_links.h).
    int fd = posix::openFollowingTrustedLinks(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
      int err = errno;
      fail(openFailureKind(path, err), "cannot open", path, err);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      fail(FailureKind::Io, "cannot read", path, err);
    }
    clearNonBlocking(fd);
    // A pipe of the run's own is read as it always was: from its writer,
    // once one has come.
    if (S_ISFIFO(st.st_mode)) waitForWriter(fd);
    return std::make_unique<FdSource>(fd, path, st);
  }
  void probeRead(const std::string& path) override {
    // O_PATH opens nothing for reading, and waits for nothing.
    if (const int fd = posix::openFollowingTrustedLinks(path, O_PATH); fd >= 0) ::close(fd);
  }
  std::unique_ptr<ByteSource> openPlain(const std::string& path) override {
    // A pipe or a device is told by its name, before it is opened: opening
    // one may wait, or do something of its own (a tape rewinds).
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      notPlain(path, typeOfMode(st.st_mode));
    // It may be swapped for one meanwhile: opened without waiting, and
    // looked at again.
    int fd = posix::openFollowingTrustedLinks(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
      int err = errno;
      fail(openFailureKind(path, err), "cannot open", path, err);
    }
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      fail(FailureKind::Io, "cannot read", path, err);
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      if (S_ISDIR(st.st_mode)) fail(FailureKind::Io, "cannot read", path, EISDIR);
      notPlain(path, typeOfMode(st.st_mode));
    }
    clearNonBlocking(fd);
    directing_ = Directing{path, st};
    return std::make_unique<FdSource>(fd, path, st);
  }
  void lookAtReport(const std::string& path) override {
    // The file itself, not a link's target. The run holds the directory's
    // lock, so no other run replaces or deletes the report meanwhile.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      const int err = errno;
      fail(removeFailureKind(err), "cannot replace report", path, err);
    }
    if (S_ISDIR(st.st_mode)) fail(FailureKind::Io, "cannot replace report", path, EISDIR);
    if (readOnlyFile(st)) throw readOnlyReport(path);
  }
  std::unique_ptr<DraftFile> createAside(const std::string& path) override {
    const std::string name = nameOf(path);
    const std::string draft = draftName(name);
    // The directory by the walk that opens the log: no other user's link
    // on its way leads the report where that user may not write. O_PATH:
    // making files in it needs no right to read it.
    const int dir = posix::openFollowingTrustedLinks(parentOf(path), O_PATH | O_DIRECTORY);
    if (dir < 0) {
      const int err = errno;
      fail(FailureKind::Io, "cannot create report", path, err);
    }
    try {
      struct stat ds;
      if (::fstat(dir, &ds) != 0) fail(FailureKind::Io, "cannot create report", path, errno);
      // Before any right is asked, as a check foresees it: a nameless file
      // in /proc fails otherwise with EACCES for a user and ENOENT for root.
      if (struct statfs fs; ::fstatfs(dir, &fs) == 0) {
        if (int err = pseudoFileSystemRefusal(fs))
          fail(openFailureKind(path, err), "cannot create report", path, err);
      }
      refuseBeyondDirectorsRights(ds, dir, name, path);
      removeLeftover(dir, draft, path);
      int fd = -1;
#ifdef O_TMPFILE
      // Linked in by its descriptor's name in /proc when it is put in place.
      if (::faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0) {
        fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) return draftOf(dir, fd, false, path, name);
        // No such files on this file system, or in this kernel.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
          const int err = errno;
          fail(openFailureKind(path, err), "cannot create report", path, err);
        }
      }
#endif
      // O_EXCL follows no link, not even one whose target is missing; a
      // pipe put there is not opened, so nothing waits for a reader.
      fd = ::openat(dir, draft.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
      if (fd < 0) {
        const int err = errno;
        if (err == EEXIST) {
          struct stat st;
          const std::string what = ::fstatat(dir, draft.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
                                       ? "something"
                                   : S_ISLNK(st.st_mode) ? "a symbolic link"
                                                         : describe(typeOfMode(st.st_mode));
          throw Failure(FailureKind::Io, "cannot create report " + visiblePath(path) + ": " + what +
                                             " was put at " + visiblePath(draft) +
                                             " meanwhile; the report is written only to a new file");
        }
        fail(openFailureKind(path, err), "cannot create report", path, err);
      }
      clearNonBlocking(fd);
      return draftOf(dir, fd, true, path, name);
    } catch (...) {
      ::close(dir);
      throw;
    }
  }
  std::unique_ptr<FileLock> lockDirectoryOf(const std::string& path) override {
    using namespace std::chrono;
    // Opened for reading: a lock needs no more, and takes no writing away
    // from anyone. Opened by the system's own name for it, the directory
    // is the same for every run whatever path leads there.
    int fd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const steady_clock::time_point start = steady_clock::now();
    const steady_clock::time_point deadline = start + waitBound;
    milliseconds pause(1);
    for (;;) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::make_unique<Flock>(fd);
      int err = errno;
      if (err == EINTR) continue;
      if (err != EWOULDBLOCK) {
        // ENOLCK, EOPNOTSUPP, EINVAL, ENOSYS: no locks on this file system.
        ::close(fd);
        return nullptr;
      }
      if (whileWaiting) whileWaiting(duration_cast<milliseconds>(steady_clock::now() - start));
      const steady_clock::duration left = deadline - steady_clock::now();
      if (left <= steady_clock::duration::zero()) {
        ::close(fd);
        throw Failure(FailureKind::Io, "another dvisitor run holds " + visiblePath(path));
      }
      // Short pauses first: a run usually holds the lock for milliseconds.
      std::this_thread::sleep_for(std::min<steady_clock::duration>(pause, left));
      pause = std::min(pause * 2, milliseconds(50));
    }
  }
  FileType typeOf(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? typeOfMode(st.st_mode) : FileType::Missing;
  }
  std::string currentDirectory() override {
    std::string dir(256, '\0');
    while (::getcwd(dir.data(), dir.size()) == nullptr) {
      if (errno != ERANGE || dir.size() > (1u << 20)) return {};
      dir.resize(dir.size() * 2);
    }
    dir.resize(std::strlen(dir.c_str()));
    return dir;
  }
  void changeDirectory(const std::string& path) override {
    // Entered by the walk that opens files, links judged as it judges them.
    int fd;
    try {
      fd = posix::openFollowingTrustedLinks(path, O_PATH | O_DIRECTORY);
    } catch (const Failure& f) {
      const std::string opening = "cannot open " + visiblePath(path);
      const std::string why = f.what();
      throw Failure(FailureKind::Io, "cannot change to directory " + visiblePath(path) +
                                         why.substr(why.rfind(opening, 0) == 0 ? opening.size() : 0));
    }
    if (fd < 0) fail(FailureKind::Io, "cannot change to directory", path, errno);
    const int changed = ::fchdir(fd);
    const int err = errno;
    ::close(fd);
    if (changed != 0) fail(FailureKind::Io, "cannot change to directory", path, err);
  }
  void probeRemove(const std::string& path) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      int err = errno;
      // Deleting asks for a writable file system before it looks for the
      // name: on a read-only one even a missing report cannot be deleted.
      struct statvfs fs;
      struct stat ds;
      const std::string dir = parentOf(path);
      if (err == ENOENT && ::stat(dir.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode) &&
          ::statvfs(dir.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        err = EROFS;
      fail(removeFailureKind(err), "cannot delete report", path, err);
    }
    probeTakingNameAway(path, st, "cannot delete report");
  }
  void probeReplace(const std::string& path) override {
    struct stat st;
    // Nothing there: the draft is renamed to a new name, which creating
    // it has foreseen.
    if (::lstat(path.c_str(), &st) != 0) return;
    probeTakingNameAway(path, st, "cannot replace report");
  }
  void probeCreate(const std::string& path) override {
    const std::string dir = parentOf(path);
    struct stat ds;
    if (::stat(dir.c_str(), &ds) != 0) fail(FailureKind::Io, "cannot create report", path, errno);
    if (!S_ISDIR(ds.st_mode)) fail(FailureKind::Io, "cannot create report", path, ENOTDIR);
    // A pseudo file system refuses before the access rights are asked:
    // creating in /proc fails with ENOENT for root and for every user.
    if (int err = pseudoFileSystemRefusal(dir))
      fail(openFailureKind(path, err), "cannot create report", path, err);
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
      fail(FailureKind::Io, "cannot create report", path, errno);
    refuseBeyondDirectorsRights(ds, AT_FDCWD, path, path);
  }
  Console& console() override { return console_; }
  void error(std::string_view message) override {
    std::string text;
    try {
      text = inTerminalEncoding(withoutControls("dvisitor: " + std::string(message))) + "\n";
    } catch (const std::bad_alloc&) {
      // No room for the line: what it lacked is said all the same.
    }
    if (text.empty()) {
      sayOutOfMemory();
      return;
    }
    ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
  }

 private:
  /// The Draft of fd in dir; where there is no memory for it, closes fd
  /// (a named one removed too) and throws.
  static std::unique_ptr<DraftFile> draftOf(int dir, int fd, bool named, const std::string& path,
                                            const std::string& name) {
    try {
      return std::make_unique<Draft>(dir, fd, named, path, name);
    } catch (...) {
      ::close(fd);
      if (named) ::unlinkat(dir, draftName(name).c_str(), 0);
      throw;
    }
  }
  /// The file that openPlain opened last, the control file: its path and
  /// what the descriptor said of it.
  struct Directing {
    std::string path;
    struct stat st;
  };
  /// Where the control file is a file of neither root nor the run's user,
  /// or others may write it, fails with Io unless those who may write it
  /// may also write the report's directory (ds, open at dir; name, the
  /// report's name in it): its owner as owner, by the others' rights or
  /// as root, its group by the group's rights, anyone by the others'. A
  /// group of the owner's own is not looked for: such a directory needs
  /// the control file made another's. So a control file directs the run
  /// only as far as its writers' own rights reach.
  void refuseBeyondDirectorsRights(const struct stat& ds, int dir, const std::string& name,
                                   const std::string& path) {
    if (!directing_) return;
    const struct stat& c = directing_->st;
    const uid_t me = ::geteuid();
    const bool groupWrites = c.st_mode & S_IWGRP, othersWrite = c.st_mode & S_IWOTH;
    if ((c.st_uid == 0 || c.st_uid == me) && !groupWrites && !othersWrite) return;
    struct stat rs;
    const bool replaces = ::fstatat(dir, name.c_str(), &rs, AT_SYMLINK_NOFOLLOW) == 0;
    const bool sticky = ds.st_mode & S_ISVTX;
    auto has = [&](mode_t bits) { return (ds.st_mode & bits) == bits; };
    // A sticky directory lets one replace only a file of one's own, or
    // any in a directory of one's own.
    const bool ownerMay =
        c.st_uid == 0 ||
        ((ds.st_uid == c.st_uid ? has(S_IWUSR | S_IXUSR) : has(S_IWOTH | S_IXOTH)) &&
         (!sticky || !replaces || rs.st_uid == c.st_uid || ds.st_uid == c.st_uid));
    const bool groupMay =
        !groupWrites || ((ds.st_gid == c.st_gid ? has(S_IWGRP | S_IXGRP) : has(S_IWOTH | S_IXOTH)) &&
                         (!sticky || !replaces));
    const bool othersMay = !othersWrite || (has(S_IWOTH | S_IXOTH) && (!sticky || !replaces));
    if (ownerMay && groupMay && othersMay) return;
    const std::string owner = posix::userName(c.st_uid);
    const std::string writer = !ownerMay    ? owner
                               : !groupMay ? "the members of its group, who may write it,"
                                           : "anyone, as anyone may write it,";
    std::string where = currentDirectory();
    where = where.empty() ? "" : " in " + visiblePath(where);
    throw Failure(FailureKind::Io,
                  "cannot create report " + visiblePath(path) + ": " + visiblePath(directing_->path) +
                      where + ", a file of " + owner + ", directs the report to " +
                      visiblePath(parentOf(path)) +
                      ", a directory that " +
                      writer + " may not write, so it is not written there: make the file "
                      "the run's user's (chown root " + visiblePath(directing_->path) + ", and chmod go-w) "
                      "to let it direct the run, or run the event as " + owner);
  }

  /// Fails as taking the name of the file at path (st, its lstat) away
  /// from its directory would, by deleting or by renaming another file
  /// over it, with a message that begins with what.
  static void probeTakingNameAway(const std::string& path, const struct stat& st,
                                  const std::string& what) {
    const std::string dir = parentOf(path);
    if (S_ISDIR(st.st_mode)) fail(FailureKind::Io, what, path, EISDIR);
    if (readOnlyFile(st)) throw readOnlyReport(path);
    // Taking a name away writes the directory.
    struct stat ds;
    if (::stat(dir.c_str(), &ds) != 0 ||
        ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
      fail(FailureKind::Io, what, path, errno);
    // An append-only directory keeps its names; an immutable or
    // append-only file may not be deleted or replaced, by root neither.
    if (int err = attributesRefusal(dir, true)) fail(FailureKind::Io, what, path, err);
    // In a directory with the sticky bit only the owner of the file or of
    // the directory may take its name away.
    const uid_t me = ::geteuid();
    if ((ds.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && ds.st_uid != me)
      fail(FailureKind::Io, what, path, EPERM);
    if (int err = attributesRefusal(path, true)) fail(FailureKind::Io, what, path, err);
  }
  [[noreturn]] static void notPlain(const std::string& path, FileType type) {
    throw Failure(FailureKind::Io,
                  "cannot read " + visiblePath(path) + ": " + describe(type) + ", not a plain file");
  }
  PosixConsole console_;
  std::optional<Directing> directing_;
};

}  // namespace

std::unique_ptr<Platform> systemPlatform() {
  // First of all, before any file is opened.
  const bool outputClosed = keepStandardDescriptors();
  // Before the first allocation of the program, which may be the one that
  // finds no memory.
  gRuntimeTerminate = std::set_terminate(endForWantOfMemory);
  return std::make_unique<PosixPlatform>(outputClosed);
}

CommandArguments commandArguments(int argc, char** argv) {
  // Bytes, as the system hands them over: every one is spelt.
  return {std::vector<std::string>(argv + (argc > 0), argv + argc), {}};
}

}  // namespace dvisitor
