// The POSIX platform: the report directory's lock, against flocks that the
// test itself holds on other open file descriptions, as another run would;
// writing the report aside and putting it in place; opening the control
// file only as a plain one; the walk that follows symbolic links by their
// owners; reading a sparse file, and reading a file again from its start.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "platform/platform.h"
#include "platform/posix/trusted_links.h"
#include "base/failure.h"

namespace dvisitor {
namespace {

using namespace std::chrono_literals;

// Each test runs on a fixture of its own: a new temporary directory with an eight-byte report
// already in it, so locks, links and pipes left by one test can't reach the next.
class PosixLock : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so the template
    // has to be a writable string, and dir_ is copied from it only afterwards.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/dvisitor-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    std::ofstream(file()) << "report\r\n";
  }
  // remove_all deletes symbolic links themselves and doesn't descend through them, so a link back
  // to dir_ or to a device does no harm here.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file() const { return dir_ + "/dvisitor.txt"; }

  /// Another run's hold on the directory, or -1.
  int holdElsewhere() const {
    // A flock belongs to the open file description, not to the process. Opening the directory
    // afresh therefore conflicts with a lock the platform holds, even though both are in this one
    // process.
    int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // LOCK_NB makes a conflict return at once instead of blocking the test. The caller owns the
    // descriptor returned, and closing it lets the lock go.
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
  std::unique_ptr<FileLock> lock = platform->lockDirectoryOf(file());
  ASSERT_NE(lock, nullptr);
  // The lock must still be in scope here; the reset that follows is what the second attempt
  // depends on.
  EXPECT_EQ(holdElsewhere(), -1);
  lock.reset();
  int other = holdElsewhere();
  EXPECT_GE(other, 0);
  ::close(other);
}

TEST_F(PosixLock, HeldElsewherePastTheBoundIsAFailure) {
  int other = holdElsewhere();
  ASSERT_GE(other, 0);
  // 0ms covers giving up at the first refusal, 30ms covers waiting and then running out of time;
  // both must end in the same Failure.
  for (auto bound : {0ms, 30ms}) {
    platform->waitBound = bound;
    try {
      platform->lockDirectoryOf(file());
      ADD_FAILURE() << "locked a file held elsewhere, bound " << bound.count() << " ms";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::Io);
      EXPECT_EQ(std::string(f.what()), "another dvisitor run holds " + file());
    }
  }
  // Whatever path names the directory, and whether or not the report is
  // there: the lock is the directory's.
  ::unlink(file().c_str());
  // The link points at the directory that contains it, so again/./dvisitor.txt leads back to dir_
  // by another spelling, and the hold taken above must still be met.
  ASSERT_EQ(::symlink(dir_.c_str(), (dir_ + "/again").c_str()), 0);
  platform->waitBound = 0ms;
  EXPECT_THROW(platform->lockDirectoryOf(dir_ + "/again/./dvisitor.txt"), Failure);
  ::close(other);
}

TEST_F(PosixLock, ALockLetGoDuringTheWaitIsTaken) {
  int other = holdElsewhere();
  ASSERT_GE(other, 0);
  // Closing the descriptor is what releases the flock. The thread owns that close, so the test
  // body must not close it again: the number could by then belong to another file.
  std::thread release([other] {
    std::this_thread::sleep_for(100ms);
    ::close(other);
  });
  platform->waitBound = 20s;  // ample: the wait ends when the lock is let go
  std::unique_ptr<FileLock> lock;
  // EXPECT rather than ASSERT, so that a failure still reaches the join below; destroying a
  // joinable std::thread would end the whole program.
  EXPECT_NO_THROW(lock = platform->lockDirectoryOf(file()));
  EXPECT_NE(lock, nullptr);
  release.join();
}

TEST_F(PosixLock, NoDirectoryNoLock) {
  platform->waitBound = 0ms;
  // A directory that can't be opened gives a null lock, not a Failure, unlike one that is held
  // elsewhere.
  EXPECT_EQ(platform->lockDirectoryOf(dir_ + "/nodir/dvisitor.txt"), nullptr);
  EXPECT_EQ(platform->lockDirectoryOf(file() + "/dvisitor.txt"), nullptr);  // a file, no directory
}

using PosixCreate = PosixLock;

// The new report is written aside and renamed over the report: whatever
// is found at the draft's name, before the draft is made or while it is
// written, is taken away as a name and never written through or opened;
// a link at the report's own name is replaced, its target left alone.
TEST_F(PosixCreate, WhateverIsFoundAtTheDraftsNameIsNeitherFollowedNorWaitedFor) {
  const std::string target = dir_ + "/target";
  const std::string draft = draftName(file());
  std::ofstream(target) << "keep";
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
  };
  const Case cases[] = {
      {"a link to a file", [&](const std::string& p) { ASSERT_EQ(::symlink(target.c_str(), p.c_str()), 0); }},
      {"a dangling link", [&](const std::string& p) {
         ASSERT_EQ(::symlink((dir_ + "/nodir/x").c_str(), p.c_str()), 0); }},
      {"a link to a missing file",
       [&](const std::string& p) { ASSERT_EQ(::symlink((dir_ + "/new").c_str(), p.c_str()), 0); }},
      {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
      {"a file", [](const std::string& p) { std::ofstream(p) << "x"; }},
  };
  int round = 0;
  for (const Case& c : cases) {
    for (const bool whileWritten : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (whileWritten ? ", while the draft is written" : ""));
      const std::string bytes = "new " + std::to_string(++round) + "\r\n";
      if (!whileWritten) c.plant(draft);
      std::unique_ptr<DraftFile> out = platform->createAside(file());
      out->write(bytes);
      // A draft with a name from the start (a file system without files
      // of no name) holds its name itself.
      if (whileWritten && std::filesystem::exists(std::filesystem::symlink_status(draft))) continue;
      if (whileWritten) c.plant(draft);
      out->close();
      try {
        out->putInPlace();
      } catch (const Failure& f) {
        // A file system without files of no name: the draft was the name.
        EXPECT_TRUE(whileWritten) << f.what();
        EXPECT_EQ(f.kind(), FailureKind::Io);
        continue;
      }
      std::ifstream made(file());
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(made), {}), bytes);
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(draft)));
      ::unlink(draft.c_str());
    }
  }
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/new"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/nodir"));

  ::unlink(file().c_str());
  ASSERT_EQ(::symlink(target.c_str(), file().c_str()), 0);
  std::unique_ptr<DraftFile> out = platform->createAside(file());
  out->write("new\r\n");
  out->close();
  out->putInPlace();
  EXPECT_FALSE(std::filesystem::is_symlink(file()));
  std::ifstream made(file());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(made), {}), "new\r\n");
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");

  // Let go of before it is put in place, the draft leaves nothing, and the
  // report stays.
  platform->createAside(file())->write("lost\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
  std::ifstream still(file());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(still), {}), "new\r\n");
}

TEST_F(PosixCreate, TheReportThatIsLookedAtIsNeverFollowed) {
  ASSERT_EQ(::chmod(file().c_str(), 0444), 0);
  try {
    platform->lookAtReport(file());
    ADD_FAILURE() << "a read-only report passed";
  } catch (const Failure& f) {
    EXPECT_EQ(std::string(f.what()), readOnlyReport(file()).what());
  }
  ::unlink(file().c_str());
  ASSERT_EQ(::symlink((dir_ + "/ro").c_str(), file().c_str()), 0);
  std::ofstream(dir_ + "/ro") << "x";
  ASSERT_EQ(::chmod((dir_ + "/ro").c_str(), 0444), 0);
  EXPECT_NO_THROW(platform->lookAtReport(file()));  // the link, not its target
  ::unlink(file().c_str());
  try {
    platform->lookAtReport(file());
    ADD_FAILURE() << "a missing report found";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::FileNotFound);
  }
  ASSERT_EQ(::mkdir(file().c_str(), 0755), 0);
  EXPECT_THROW(platform->lookAtReport(file()), Failure);
}

TEST_F(PosixCreate, TheControlFileIsOpenedOnlyAsAPlainFileAndNeverWaitedFor) {
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(file().c_str(), (dir_ + "/link").c_str()), 0);
  struct Case {
    std::string path;
    std::string error;  ///< or empty: it opens
  };
  // The pipe has no writer, so an ordinary blocking open for reading would hang the test.
  const Case cases[] = {
      {dir_ + "/fifo", "cannot read " + dir_ + "/fifo: a pipe (FIFO), not a plain file"},
      {"/dev/zero", "cannot read /dev/zero: a device, not a plain file"},
      {dir_, "cannot read " + dir_ + ": Is a directory"},
      {dir_ + "/link", ""},
      {file(), ""},
  };
  for (const Case& c : cases) {
    try {
      std::unique_ptr<ByteSource> in = platform->openPlain(c.path);
      char buf[16];
      // "report\r\n" is 6 + 2 = 8 bytes, fewer than the 16 asked for. The refused paths must throw
      // before this point, and a wrongly opened one also fails the empty-error check below.
      EXPECT_EQ(in->read(buf, sizeof buf), 8u) << c.path;
      EXPECT_EQ(c.error, "") << c.path;
    } catch (const Failure& f) {
      EXPECT_EQ(f.what(), c.error);
      EXPECT_EQ(f.kind(), FailureKind::Io);
    }
  }
  EXPECT_EQ(platform->typeOf(dir_ + "/fifo"), FileType::Pipe);
  EXPECT_EQ(platform->typeOf("/dev/null"), FileType::Device);
  // typeOf reports what a link leads to, here the report, not the link itself.
  EXPECT_EQ(platform->typeOf(dir_ + "/link"), FileType::Plain);
  EXPECT_EQ(platform->typeOf(dir_ + "/missing"), FileType::Missing);
}

// A day without a report deletes the report through its draft: its name
// goes at once, and a link or a pipe at the name is deleted as a name,
// never opened.
TEST_F(PosixCreate, DeletingTakesTheNameAwayNeverWhatItNames) {
  const std::string big(3 * 1024 * 1024, 'x');
  auto removeReport = [&] { platform->createAside(file())->removeTarget(); };
  for (int round = 0; round < 3; ++round) {
    std::ofstream(file(), std::ios::binary) << big;
    removeReport();
    EXPECT_FALSE(std::filesystem::exists(file()));
    std::unique_ptr<DraftFile> out = platform->createAside(file());
    out->write(big);
    out->write("new\r\n");
    out->close();
    out->putInPlace();
    EXPECT_EQ(std::filesystem::file_size(file()), big.size() + 5);
  }
  removeReport();
  EXPECT_FALSE(std::filesystem::exists(file()));

  std::ofstream(dir_ + "/target", std::ios::binary) << big;
  ASSERT_EQ(::symlink((dir_ + "/target").c_str(), file().c_str()), 0);
  removeReport();
  EXPECT_FALSE(std::filesystem::is_symlink(file()));
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/target"), big.size());
  ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
  removeReport();  // not opened, so nothing waits for a writer
  EXPECT_FALSE(std::filesystem::exists(file()));
  try {
    removeReport();
    ADD_FAILURE() << "a missing report deleted";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::FileNotFound);
  }
  // Only the target went: neither the draft nor anything else is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// Through links of the user's own, which the rule always follows, a path
// leads where the system's own walk leads, or fails as it fails: links to
// files and to directories, relative and absolute, chains, "..", a
// trailing "/", loops, dangling links and /proc's own links.
TEST_F(PosixCreate, TheLinkWalkLeadsWhereTheSystemLeads) {
  const std::string d = dir_;
  ASSERT_EQ(::mkdir((d + "/sub").c_str(), 0755), 0);
  std::ofstream(d + "/sub/file") << "in sub";
  const std::pair<const char*, std::string> links[] = {
      {"to-file", "sub/file"},       {"to-sub", "sub"},          {"abs", d + "/sub/file"},
      {"chain", "to-file"},          {"sub/up", "../report-of"},  {"loop-a", "loop-b"},
      {"loop-b", "loop-a"},          {"dangling", "sub/missing"}, {"to-abs-dir", d + "/to-sub"},
      {"report-of", "dvisitor.txt"},
  };
  for (const auto& [name, target] : links)
    ASSERT_EQ(::symlink(target.c_str(), (d + "/" + name).c_str()), 0) << name;
  const std::string paths[] = {
      "to-file",          "to-sub/file",     "abs",           "chain",         "sub/up",
      "to-sub/up",        "to-sub/../dvisitor.txt",           "to-abs-dir/file", "loop-a",
      "dangling",         "to-file/",        "to-sub/",       "to-sub/file/x", "to-sub/.",
      "missing/x",        "/dev/stdin",      "/proc/self/fd/0", "/proc/self/mem",
  };
  for (const std::string& p : paths) {
    const std::string path = p[0] == '/' ? p : d + "/" + p;
    SCOPED_TRACE(path);
    const int plain = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int plainErr = errno;
    const int walked = posix::openFollowingTrustedLinks(path, O_RDONLY | O_NONBLOCK);
    const int walkedErr = errno;
    ASSERT_EQ(walked >= 0, plain >= 0) << std::strerror(plain >= 0 ? walkedErr : plainErr);
    if (plain < 0) {
      EXPECT_EQ(std::string(std::strerror(walkedErr)), std::strerror(plainErr));
      continue;
    }
    struct stat a, b;
    ASSERT_EQ(::fstat(plain, &a), 0);
    ASSERT_EQ(::fstat(walked, &b), 0);
    EXPECT_EQ(a.st_dev, b.st_dev);
    EXPECT_EQ(a.st_ino, b.st_ino);
    ::close(plain);
    ::close(walked);
  }
}

// A sparse file reads as the bytes it holds, its holes as NULs, whatever
// the pieces it is read in; read again from its start through the source,
// it is the same, and the first source reads on from where it stood, with
// another file at the path by then.
TEST_F(PosixCreate, ASparseFileReadsAsItsBytesAndAgainFromItsStart) {
  const std::string path = dir_ + "/sparse.log";
  std::string expected(3 << 20, '\0');  // data, a hole, data, a hole to the end
  expected.replace(0, 3, "abc");
  expected.replace((1 << 20) + 5, 3, "def");
  auto makeSparse = [&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "abc", 3, 0), 3);
    ASSERT_EQ(::pwrite(fd, "def", 3, (1 << 20) + 5), 3);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(expected.size())), 0);
    ::close(fd);
  };
  auto readAll = [](ByteSource& source, std::size_t piece, std::size_t most) {
    std::string bytes, buf(piece, 'x');
    while (bytes.size() < most) {
      const std::size_t n = source.read(buf.data(), std::min(piece, most - bytes.size()));
      if (n == 0) break;
      bytes.append(buf, 0, n);
    }
    return bytes;
  };
  for (std::size_t piece : {std::size_t{1} << 18, std::size_t{7001}}) {
    SCOPED_TRACE(piece);
    makeSparse();
    if (HasFatalFailure()) return;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    if (st.st_blocks * 512 >= st.st_size) GTEST_SKIP() << "this file system keeps no holes";
    std::unique_ptr<ByteSource> log = platform->openRead(path);
    const std::string head = readAll(*log, piece, (1 << 20) + 4);
    std::unique_ptr<ByteSource> again = log->fromStart();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(::unlink(path.c_str()), 0);  // rotated: another file at the path
    std::ofstream(path) << "rotated\r\n";
    EXPECT_TRUE(readAll(*again, piece, SIZE_MAX) == expected);
    EXPECT_TRUE(head + readAll(*log, piece, SIZE_MAX) == expected);
  }
}

}  // namespace
}  // namespace dvisitor
