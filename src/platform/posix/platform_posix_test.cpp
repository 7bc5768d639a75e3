// The POSIX platform's file lock, against flocks that the test itself
// holds on other open file descriptions, as another run would.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/platform.h"
#include "base/failure.h"

namespace dvisitor {
namespace {

using namespace std::chrono_literals;

class PosixLock : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/dvisitor-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    std::ofstream(file()) << "ten lines\r\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file() const { return dir_ + "/dvisitor.ctl"; }

  /// Another run's hold on the file, or -1.
  int holdElsewhere() const {
    int fd = ::open(file().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  std::unique_ptr<Platform> platform = systemPlatform();
  std::string dir_;
};

TEST_F(PosixLock, IsHeldUntilTheHolderIsDestroyed) {
  platform->waitBound = 0ms;
  std::unique_ptr<FileLock> lock = platform->lockExclusive(file());
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(holdElsewhere(), -1);
  lock.reset();
  int other = holdElsewhere();
  EXPECT_GE(other, 0);
  ::close(other);
}

TEST_F(PosixLock, HeldElsewherePastTheBoundIsAFailure) {
  int other = holdElsewhere();
  ASSERT_GE(other, 0);
  for (auto bound : {0ms, 30ms}) {
    platform->waitBound = bound;
    try {
      platform->lockExclusive(file());
      ADD_FAILURE() << "locked a file held elsewhere, bound " << bound.count() << " ms";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::Io);
      EXPECT_EQ(std::string(f.what()), "another dvisitor run holds " + file());
    }
  }
  ::close(other);
}

TEST_F(PosixLock, ALockLetGoDuringTheWaitIsTaken) {
  int other = holdElsewhere();
  ASSERT_GE(other, 0);
  std::thread release([other] {
    std::this_thread::sleep_for(100ms);
    ::close(other);
  });
  platform->waitBound = 20s;  // ample: the wait ends when the lock is let go
  std::unique_ptr<FileLock> lock;
  EXPECT_NO_THROW(lock = platform->lockExclusive(file()));
  EXPECT_NE(lock, nullptr);
  release.join();
}

TEST_F(PosixLock, OpensAsReadingDoesAndLocksOnlyRegularFiles) {
  platform->waitBound = 0ms;
  struct Case {
    std::string path;
    std::optional<FailureKind> failure;  ///< or a null lock
  };
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0644), 0);
  const Case cases[] = {
      {dir_ + "/missing", FailureKind::FileNotFound},
      {dir_ + "/nodir/dvisitor.ctl", FailureKind::Io},
      {dir_ + "/fifo", std::nullopt},  // not opened, so no wait for a writer
      {"/dev/null", std::nullopt},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(platform->lockExclusive(c.path), nullptr) << c.path;
      EXPECT_FALSE(c.failure) << c.path;
    } catch (const Failure& f) {
      ASSERT_TRUE(c.failure) << c.path << ": " << f.what();
      EXPECT_EQ(f.kind(), *c.failure) << c.path;
    }
  }
}

}  // namespace
}  // namespace dvisitor
