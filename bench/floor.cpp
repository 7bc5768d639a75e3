// floor: what any run must do at the least, timed by bench/run beside
// dvisitor and `wc -l`: delete the report, read the log in 256 KiB blocks
// into a page-aligned buffer, and write a report of the given size in 1 MiB
// blocks, its share of each block as that block is read, all on one thread
// as dvisitor does. No byte is looked at.
//
//   floor LOG REPORT_BYTES
//
// The report is floor.txt in the current directory. POSIX only.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor LOG REPORT_BYTES\n");
    return 2;
  }
  const char* logPath = argv[1];
  const double reportBytes = std::atof(argv[2]);
  constexpr std::size_t kBlock = 256 * 1024, kFlushAt = 1024 * 1024;

  if (::unlink("floor.txt") != 0 && errno != ENOENT) fail("floor: floor.txt");
  const int out = ::open("floor.txt", O_WRONLY | O_CREAT | O_EXCL | O_APPEND, 0644);
  if (out < 0) fail("floor: floor.txt");
  const int in = ::open(logPath, O_RDONLY);
  if (in < 0) fail(logPath);
  struct stat st{};
  if (::fstat(in, &st) != 0) fail(logPath);
  const double share = st.st_size > 0 ? reportBytes / static_cast<double>(st.st_size) : 0;

  char* buf = static_cast<char*>(::operator new[](kBlock, std::align_val_t{4096}));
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
      writeAll(out, block.data(), block.size());
      block.clear();
    }
  }
  if (!block.empty()) writeAll(out, block.data(), block.size());
  if (::close(in) != 0 || ::close(out) != 0) fail("floor: close");
  return 0;
}
