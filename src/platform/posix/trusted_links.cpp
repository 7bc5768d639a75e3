#include "platform/posix/trusted_links.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/visible.h"

namespace dvisitor::posix {

namespace {

/// A descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

/// A step of the walk failed as open(2) would fail, with this errno.
struct StepFailed {
  int err;
};

constexpr int kMostLinks = 40;                  // as many as Linux follows in one path
constexpr unsigned long kProcFileSystem = 0x9fa0;

/// Returns the text of rest up to the first sep, and takes it and the sep
/// off rest; all of rest where there is no sep.
std::string_view cutAt(std::string_view& rest, char sep) {
  const std::size_t at = rest.find(sep);
  const std::string_view head = rest.substr(0, at);
  rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + 1);
  return head;
}

/// The text of the link open (O_PATH) at fd.
std::string linkText(int fd) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(fd, "", text.data(), text.size());
    if (n < 0) throw StepFailed{errno};
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

/// "a directory", "a pipe (FIFO)" and so on, for st.
const char* kindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a pipe (FIFO)";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  return "a file";
}

/// Resolves a path as the system does, component by component, each one
/// opened with O_PATH (which opens no file for reading, and waits for
/// nothing), following each link by the rule. It keeps the directory and
/// the name of its last step, through which the file it ends in is opened.
class Walk {
 public:
  explicit Walk(const std::string& path) : path_(path), me_(::geteuid()) {}

  /// What text names from the directory dir, as an O_PATH descriptor.
  Descriptor resolve(int dir, std::string_view text) {
    if (text.empty()) throw StepFailed{ENOENT};
    const bool absolute = text.front() == '/';
    Descriptor at(::openat(absolute ? AT_FDCWD : dir, absolute ? "/" : ".", O_PATH | O_CLOEXEC));
    if (at.get() < 0) throw StepFailed{errno};
    bool stepped = false;
    for (std::size_t from = 0; from < text.size();) {
      if (text[from] == '/') {
        ++from;
        continue;
      }
      const std::size_t end = std::min(text.find('/', from), text.size());
      const std::string name(text.substr(from, end - from));
      Descriptor next = follow(at.get(), name, text.substr(0, end));
      if (stepHere_) {
        lastDir_ = std::move(at);
        lastName_ = name;
      }
      at = std::move(next);
      stepped = true;
      from = end;
    }
    if (!stepped) {  // "/": the directory itself
      lastDir_ = Descriptor(::fcntl(at.get(), F_DUPFD_CLOEXEC, 0));
      if (lastDir_.get() < 0) throw StepFailed{errno};
      lastName_ = ".";
      lastFollows_ = false;
    }
    // "name/" names a directory.
    struct stat st;
    if (text.back() == '/' && (::fstat(at.get(), &st) != 0 || !S_ISDIR(st.st_mode)))
      throw StepFailed{ENOTDIR};
    stepHere_ = false;
    return at;
  }

  /// Throws the refusal where the file the walk ended in, of st, is not
  /// to be opened: a path through another user's link ends only in what
  /// that user owns; a pipe is read only where it is the run's user's or
  /// one of the run's own descriptors; a
  /// device only where it is the run's user's or no other user's link is
  /// on the way; a file of more than one name (hard link) only where no
  /// other user may write the directory of the name it was reached by.
  void judge(const struct stat& st) const {
    for (const auto& [owner, shown] : foreign_) {
      if (st.st_uid == owner) continue;
      throw Failure(FailureKind::Io,
                    "cannot open " + visiblePath(path_) + ": " + visiblePath(shown) + " is a symbolic link of " +
                        userName(owner) + ", and the path through it ends in " + kindOf(st) +
                        " of " + userName(st.st_uid) +
                        "; a path through another user's link is followed only to what that "
                        "user owns; if the link is yours, give it to root (chown -h root " +
                        shown + ") or put what it leads to in its place");
    }
    // The run's own descriptors (/dev/stdin) are the run's, whoever made
    // the pipe: `zcat old.log.gz | sudo dvisitor /dev/stdin`.
    const bool ownDescriptor = lastFollows_ && foreign_.empty();
    if (S_ISFIFO(st.st_mode) && st.st_uid != me_ && !ownDescriptor)
      throw Failure(FailureKind::Io,
                    "cannot open " + visiblePath(path_) + ": it is a pipe (FIFO) of " + userName(st.st_uid) +
                        ", and a pipe is read only where it is the run's user's own; make it as "
                        "the user the run is, or run the event as its owner");
    if ((S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) && st.st_uid != me_ && !foreign_.empty())
      throw Failure(FailureKind::Io,
                    "cannot open " + visiblePath(path_) + ": it is a device reached through " +
                        foreign_.front().second + ", a symbolic link of " +
                        userName(foreign_.front().first) +
                        ", and a device is read only where it is the run's user's own or is "
                        "named with no other user's link on the way; name the device itself");
    struct stat dir;
    if (S_ISREG(st.st_mode) && st.st_nlink > 1 && !lastFollows_ &&
        ::fstat(lastDir_.get(), &dir) == 0 &&
        ((dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
         (dir.st_uid != 0 && dir.st_uid != st.st_uid)))
      throw Failure(FailureKind::Io,
                    "cannot open " + visiblePath(path_) + ": it is a file of " + userName(st.st_uid) + " with " +
                        std::to_string(st.st_nlink) +
                        " names (hard links) in a directory that another user may write, who "
                        "may have given it this name as a symbolic link would, and such a "
                        "name is followed only where no other user may write the directory; "
                        "copy the file to one of its own, or let no other user write the "
                        "directory");
  }

  /// Opens the file the walk ended in, with flags, through the directory
  /// of its last step: the very file of st, or it throws.
  int openLast(int flags, const struct stat& st) const {
    const int fd = ::openat(lastDir_.get(), lastName_.c_str(), flags | (lastFollows_ ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
      ::close(fd);
      throw Failure(FailureKind::Io,
                    "cannot open " + visiblePath(path_) + ": it changed while its links were looked at");
    }
    return fd;
  }

 private:
  /// What name in dir leads to; shown is the link's path as written, for
  /// the message of a refusal.
  Descriptor follow(int dir, const std::string& name, std::string_view shown) {
    Descriptor at(::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat link;
    if (at.get() < 0 || ::fstat(at.get(), &link) != 0) throw StepFailed{errno};
    if (!S_ISLNK(link.st_mode)) {
      stepHere_ = true;
      lastFollows_ = false;
      return at;
    }
    if (++links_ > kMostLinks) throw StepFailed{ELOOP};
    Descriptor target;
    struct statfs fs;
    if (::fstatfs(at.get(), &fs) == 0 && static_cast<unsigned long>(fs.f_type) == kProcFileSystem) {
      // The system's own links (/proc/self, a process's descriptors, as
      // /dev/stdin leads to), whose text tells no path: the system follows
      // them. Those of a process (cwd, root, fd/*) lead into its mount
      // namespace, which its user may have made: only root's and the run's
      // user's are followed.
      if (link.st_uid != 0 && link.st_uid != me_)
        throw Failure(FailureKind::Io,
                      "cannot open " + visiblePath(path_) + ": " + std::string(shown) +
                          " is a link of the system into a process of " + userName(link.st_uid) +
                          ", and such a link is followed only where it is root's or the run's "
                          "user's; name the file by a path of its own");
      target = Descriptor(::openat(dir, name.c_str(), O_PATH | O_CLOEXEC));
      if (target.get() < 0) throw StepFailed{errno};
      stepHere_ = true;
      lastFollows_ = true;
    } else {
      // Whatever the way through another user's link ends in must be that
      // user's too (judge).
      if (link.st_uid != 0 && link.st_uid != me_) foreign_.emplace_back(link.st_uid, std::string(shown));
      target = resolve(dir, linkText(at.get()));
    }
    struct stat led;
    if (::fstat(target.get(), &led) != 0) throw StepFailed{errno};
    if (link.st_uid != 0 && link.st_uid != me_ && link.st_uid != led.st_uid)
      refuse(shown, link, led);
    return target;
  }

  [[noreturn]] void refuse(std::string_view shown, const struct stat& link,
                           const struct stat& led) const {
    const std::string owner = userName(led.st_uid);
    throw Failure(FailureKind::Io,
                  "cannot open " + visiblePath(path_) + ": " + visiblePath(shown) + " is a symbolic link of " +
                      userName(link.st_uid) + " to " +
                      (S_ISDIR(led.st_mode) ? "a directory" : "a file") + " of " + owner +
                      ", and a link is followed only where its owner is root, the run's user or "
                      "the owner of what it leads to; if the link is yours, give it to one of "
                      "them (chown -h " + owner.substr(5) + " " + std::string(shown) +
                      ") or put what it leads to in its place");
  }

  const std::string& path_;
  const uid_t me_;
  int links_ = 0;
  /// The owners of the links of other users on the way, each with the
  /// first of its links, as written.
  std::vector<std::pair<uid_t, std::string>> foreign_;
  bool stepHere_ = false;  ///< the last follow() was a step of its own, no link resolved
  Descriptor lastDir_;     ///< the directory of the last step
  std::string lastName_;   ///< its name there
  bool lastFollows_ = false;  ///< the last step is a link of the system, followed by it
};

}  // namespace

/// "user NAME", NAME as /etc/passwd has it for uid, or "user UID" where
/// it has none. The file is read, not asked of the C library's name
/// services, which a static program could only load from the C library it
/// was built with.
std::string userName(uid_t uid) {
  const std::string id = std::to_string(uid);
  std::string passwd;
  if (const Descriptor file(::open("/etc/passwd", O_RDONLY | O_CLOEXEC)); file.get() >= 0) {
    char block[4096];
    for (ssize_t n; (n = ::read(file.get(), block, sizeof block)) > 0;)
      passwd.append(block, static_cast<std::size_t>(n));
  }
  for (std::string_view lines = passwd; !lines.empty();) {
    std::string_view fields = cutAt(lines, '\n');  // NAME:PASSWORD:UID:...
    const std::string_view name = cutAt(fields, ':');
    cutAt(fields, ':');
    if (!name.empty() && cutAt(fields, ':') == id) return "user " + std::string(name);
  }
  return "user " + id;
}

int openFollowingTrustedLinks(const std::string& path, int flags) {
  flags |= O_CLOEXEC;
  // Most paths have no link: opened at once, refusing every link. What is
  // opened so is judged as the walk judges it; a file of several names
  // asks for the directory of its name, which the walk keeps.
  struct open_how how = {};
  how.flags = static_cast<unsigned long long>(flags);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fast = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fast >= 0) {
    const int fd = static_cast<int>(fast);
    struct stat st;
    if (::fstat(fd, &st) != 0) return fd;  // the caller meets the error
    if (!S_ISREG(st.st_mode) || st.st_nlink == 1) {
      try {
        Walk(path).judge(st);  // no link on the way: the pipe's owner counts
      } catch (...) {
        ::close(fd);
        throw;
      }
      return fd;
    }
    ::close(fd);
  } else if (errno != ELOOP && errno != ENOSYS && errno != EPERM) {
    // ELOOP: a link on the way. ENOSYS and EPERM: a system older than
    // openat2 (Linux 5.6), or a sandbox that forbids it; the walk tells.
    return -1;
  }

  try {
    Walk walk(path);
    const Descriptor object = walk.resolve(AT_FDCWD, path);
    struct stat st;
    if (::fstat(object.get(), &st) != 0) return -1;
    walk.judge(st);
    return walk.openLast(flags, st);
  } catch (const StepFailed& failed) {
    errno = failed.err;
    return -1;
  }
}

}  // namespace dvisitor::posix
