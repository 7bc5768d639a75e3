// floor: what any run must do at the least, timed by bench/run beside
// dvisitor and `wc -l`: delete the report (held open across the unlink and
// closed on a thread of its own, so that the system frees its pages while
// the log is read, as dvisitor does), read the log in 256 KiB blocks
// into a page-aligned buffer, and write a report of the given size in 1 MiB
// blocks, its share of each block as that block is read. No byte is looked
// at. With --serial the writes are made in turn with the reads; without it
// they go to a thread of their own, as dvisitor's report does on Linux.
//
//   floor [--serial] LOG REPORT_BYTES
//
// The report is floor.txt in the current directory. POSIX only.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0) fail("floor: write");
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

/// Blocks handed to a thread that writes them, two taking turns.
class Writer {
 public:
  Writer(int fd, bool serial) : fd_(fd), serial_(serial) {
    if (!serial_) thread_ = std::thread([this] { drain(); });
  }
  void write(std::vector<char>& block) {
    if (serial_) return writeAll(fd_, block.data(), block.size());
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return !full_; });
    pending_.swap(block);
    full_ = true;
    ready_.notify_one();
  }
  void finish() {
    if (serial_) return;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [&] { return !full_; });
      stop_ = true;
      ready_.notify_one();
    }
    thread_.join();
  }

 private:
  void drain() {
    std::vector<char> block;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return full_ || stop_; });
        if (!full_) return;
        block.swap(pending_);
        full_ = false;
        done_.notify_one();
      }
      writeAll(fd_, block.data(), block.size());
    }
  }

  int fd_;
  bool serial_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_, done_;
  std::vector<char> pending_;
  bool full_ = false, stop_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  bool serial = false;
  int a = 1;
  if (a < argc && std::strcmp(argv[a], "--serial") == 0) serial = true, ++a;
  if (argc - a != 2) {
    std::fprintf(stderr, "usage: floor [--serial] LOG REPORT_BYTES\n");
    return 2;
  }
  const char* logPath = argv[a];
  const double reportBytes = std::atof(argv[a + 1]);
  constexpr std::size_t kBlock = 256 * 1024, kFlushAt = 1024 * 1024;

  const int old = ::open("floor.txt", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (::unlink("floor.txt") != 0 && errno != ENOENT) fail("floor: floor.txt");
  std::thread freeing([old] {
    if (old >= 0) ::close(old);
  });
  const int out = ::open("floor.txt", O_WRONLY | O_CREAT | O_EXCL | O_APPEND, 0644);
  if (out < 0) fail("floor: floor.txt");
  const int in = ::open(logPath, O_RDONLY);
  if (in < 0) fail(logPath);
  struct stat st{};
  if (::fstat(in, &st) != 0) fail(logPath);
  const double share = st.st_size > 0 ? reportBytes / static_cast<double>(st.st_size) : 0;

  char* buf = static_cast<char*>(::operator new[](kBlock, std::align_val_t{4096}));
  Writer writer(out, serial);
  std::vector<char> block;
  block.reserve(kFlushAt + kBlock);
  double owed = 0;  // report bytes due and not yet laid
  for (;;) {
    const ssize_t n = ::read(in, buf, kBlock);
    if (n < 0) fail("floor: read");
    if (n == 0) break;
    owed += share * static_cast<double>(n);
    const auto lay = static_cast<std::size_t>(owed);
    owed -= static_cast<double>(lay);
    block.insert(block.end(), lay, ' ');
    if (block.size() >= kFlushAt) {
      writer.write(block);
      block.clear();
      block.reserve(kFlushAt + kBlock);
    }
  }
  if (!block.empty()) writer.write(block);
  writer.finish();
  freeing.join();
  if (::close(in) != 0 || ::close(out) != 0) fail("floor: close");
  return 0;
}
