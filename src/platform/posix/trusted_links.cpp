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

/// Resolves a path as the system does, component by component, each one
/// opened with O_PATH (which opens no file for reading, and waits for
/// nothing), following each link by the rule.
class Walk {
 public:
  explicit Walk(const std::string& path) : path_(path), me_(::geteuid()) {}

  /// What text names from the directory dir, as an O_PATH descriptor.
  Descriptor resolve(int dir, std::string_view text) {
    if (text.empty()) throw StepFailed{ENOENT};
    const bool absolute = text.front() == '/';
    Descriptor at(::openat(absolute ? AT_FDCWD : dir, absolute ? "/" : ".", O_PATH | O_CLOEXEC));
    if (at.get() < 0) throw StepFailed{errno};
    for (std::size_t from = 0; from < text.size();) {
      if (text[from] == '/') {
        ++from;
        continue;
      }
      const std::size_t end = std::min(text.find('/', from), text.size());
      at = follow(at.get(), std::string(text.substr(from, end - from)), text.substr(0, end));
      from = end;
    }
    // "name/" names a directory.
    struct stat st;
    if (text.back() == '/' && (::fstat(at.get(), &st) != 0 || !S_ISDIR(st.st_mode)))
      throw StepFailed{ENOTDIR};
    return at;
  }

 private:
  /// What name in dir leads to; shown is the link's path as written, for
  /// the message of a refusal.
  Descriptor follow(int dir, const std::string& name, std::string_view shown) {
    Descriptor at(::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat link;
    if (at.get() < 0 || ::fstat(at.get(), &link) != 0) throw StepFailed{errno};
    if (!S_ISLNK(link.st_mode)) return at;
    if (++links_ > kMostLinks) throw StepFailed{ELOOP};
    Descriptor target;
    struct statfs fs;
    if (::fstatfs(at.get(), &fs) == 0 && static_cast<unsigned long>(fs.f_type) == kProcFileSystem) {
      // The system's own links (/proc/self, a process's descriptors, as
      // /dev/stdin leads to), which no user makes, and whose text tells
      // no path: the system follows them.
      target = Descriptor(::openat(dir, name.c_str(), O_PATH | O_CLOEXEC));
      if (target.get() < 0) throw StepFailed{errno};
    } else {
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
};

}  // namespace

int openFollowingTrustedLinks(const std::string& path, int flags) {
  flags |= O_CLOEXEC;
  // Most paths have no link: opened at once, refusing every link.
  struct open_how how = {};
  how.flags = static_cast<unsigned long long>(flags);
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fast = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fast >= 0) return static_cast<int>(fast);
  // ELOOP: a link on the way. ENOSYS and EPERM: a system older than
  // openat2 (Linux 5.6), or a sandbox that forbids it; the walk tells.
  if (errno != ELOOP && errno != ENOSYS && errno != EPERM) return -1;

  struct stat checked;
  try {
    Walk walk(path);
    const Descriptor object = walk.resolve(AT_FDCWD, path);
    if (::fstat(object.get(), &checked) != 0) return -1;
  } catch (const StepFailed& failed) {
    errno = failed.err;
    return -1;
  }
  // Opened by the system along the same path, it must be the very file the
  // walk checked: a link or a file put in its way meanwhile is not read.
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return -1;
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || opened.st_dev != checked.st_dev ||
      opened.st_ino != checked.st_ino) {
    ::close(fd);
    throw Failure(FailureKind::Io,
                  "cannot open " + visiblePath(path) + ": it changed while its links were looked at");
  }
  return fd;
}

}  // namespace dvisitor::posix
