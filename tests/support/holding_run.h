#pragma once
// Another run that holds a report's lock, for the tests of runs that take
// turns.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/program.h"

namespace dvisitor::testing_support {

/// A run that waits for the lock far longer than it should is ended.
inline void hangGuard() { ::alarm(120); }

/// Another run that holds a report: started in dir on a log that is a pipe
/// the test holds open at both ends, so that it has made its report anew
/// and waits for more log, lock in hand, until it is ended. The report
/// must be there, not empty, before.
class HoldingRun {
 public:
  HoldingRun(const std::string& dir, const std::string& report)
      : fifo_(dir + "/held.log"), report_(report) {
    if (::mkfifo(fifo_.c_str(), 0644) != 0) return;
    fd_ = ::open(fifo_.c_str(), O_RDWR | O_CLOEXEC);  // the run's open waits for no writer
    if (fd_ < 0) return;
    run_ = std::make_unique<Started>(dir, std::vector<std::string>{"held.log"}, nullptr, hangGuard);
    // The previous report, which is not empty, deleted and made anew empty.
    for (int i = 0; i < 3000 && !holding_; ++i) {
      struct stat now {};
      holding_ = ::stat(report_.c_str(), &now) == 0 && now.st_size == 0;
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
  std::string fifo_, report_;
  int fd_ = -1;
  std::unique_ptr<Started> run_;
  bool holding_ = false;
};

}  // namespace dvisitor::testing_support
