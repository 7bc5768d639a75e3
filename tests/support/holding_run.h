#pragma once
// Another run that holds a report's lock, for the tests of runs that take
// turns.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "support/program.h"

namespace dvisitor::testing_support {

/// A run that waits for the lock far longer than it should is ended.
inline void hangGuard() { ::alarm(120); }

/// Another run that holds a report: started in dir on a log that is a pipe
/// the test holds open at both ends, so that it has begun its new report
/// aside and waits for more log, lock in hand, until it is ended. The
/// report is named by a path with a directory.
class HoldingRun {
 public:
  HoldingRun(const std::string& dir, const std::string& report)
      : fifo_(dir + "/held.log"), report_(report) {
    if (::mkfifo(fifo_.c_str(), 0644) != 0) return;
    fd_ = ::open(fifo_.c_str(), O_RDWR | O_CLOEXEC);  // the run's open waits for no writer
    if (fd_ < 0) return;
    run_ = std::make_unique<Started>(dir, std::vector<std::string>{"held.log"}, nullptr, hangGuard);
    // The POSIX build's lock is an flock on the directory, and its draft
    // may have no name; the Windows build's draft has one.
    for (int i = 0; i < 3000 && !holding_; ++i) {
      holding_ = windowsProgram() ? ::access(draftName(report_).c_str(), F_OK) == 0
                                 : locked(report_.substr(0, report_.rfind('/')));
      if (!holding_) ::usleep(10000);
    }
  }
  ~HoldingRun() { end(); }
  HoldingRun(const HoldingRun&) = delete;
  HoldingRun& operator=(const HoldingRun&) = delete;
  /// Whether it got as far as its report.
  bool holding() const { return holding_; }
  /// Ends it: the system lets go of its lock. (Under wine a pipe gives no
  /// end of file, so it is ended by a signal on both builds.)
  void end() {
    if (run_) {
      run_->signal(SIGKILL);
      run_->finish();
      run_.reset();
    }
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(fifo_.c_str());
    }
    fd_ = -1;
  }

 private:
  /// Whether another process holds dir's flock.
  static bool locked(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
  }

  std::string fifo_, report_;
  int fd_ = -1;
  std::unique_ptr<Started> run_;
  bool holding_ = false;
};

}  // namespace dvisitor::testing_support
