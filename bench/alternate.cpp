// alternate: times commands against each other in alternating rounds,
// each started directly (posix_spawn, without a shell), its output to
// /dev/null; the order of the commands is reversed every other round.
// Prints each command's median time and the median of its per-round
// ratios to the first command; with --table, one line per command: its
// median time in seconds, then the median of its per-round ratios to each
// command in turn (the first, the second, ...), for scripts (bench/run).
//
//   alternate [--table] ROUNDS COMMAND [ARG...] [::: COMMAND [ARG...]]...
//
// COMMAND is a path, not looked up in PATH. Every run of a command must end
// with the exit status of its first run (dvisitor's on a log of LF line
// ends is 1); a run killed, or ending otherwise, stops the timing with
// exit status 1. POSIX only.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool table = argc > 1 && std::string_view(argv[1]) == "--table";
  if (table) {
    ++argv;
    --argc;
  }
  const int rounds = argc > 2 ? std::atoi(argv[1]) : 0;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: alternate [--table] ROUNDS COMMAND [ARG...] [::: COMMAND [ARG...]]...\n");
    return 2;
  }
  std::vector<char**> commands{argv + 2};
  for (int i = 2; i < argc; ++i)
    if (std::string_view(argv[i]) == ":::") {
      argv[i] = nullptr;
      commands.push_back(argv + i + 1);
    }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  const std::size_t k = commands.size();
  std::vector<std::vector<double>> times(k);
  std::vector<std::vector<std::vector<double>>> ratios(k, std::vector<std::vector<double>>(k));
  std::vector<double> round(k);
  std::vector<int> firstStatus(k, -1);
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t j = 0; j < k; ++j) {
      const std::size_t c = r % 2 ? k - 1 - j : j;
      const auto start = std::chrono::steady_clock::now();
      pid_t pid;
      if (const int e = posix_spawn(&pid, commands[c][0], &actions, nullptr, commands[c], environ); e != 0) {
        errno = e;
        std::perror(commands[c][0]);
        return 1;
      }
      int status;
      if (::waitpid(pid, &status, 0) < 0) {
        std::perror("alternate: waitpid");
        return 1;
      }
      round[c] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!WIFEXITED(status)) {
        std::fprintf(stderr, "alternate: %s did not end by itself\n", commands[c][0]);
        return 1;
      }
      if (firstStatus[c] < 0) firstStatus[c] = WEXITSTATUS(status);
      if (WEXITSTATUS(status) != firstStatus[c]) {
        std::fprintf(stderr, "alternate: %s ended with status %d, once with %d\n", commands[c][0],
                     WEXITSTATUS(status), firstStatus[c]);
        return 1;
      }
    }
    for (std::size_t c = 0; c < k; ++c) {
      times[c].push_back(round[c]);
      for (std::size_t d = 0; d < k; ++d) ratios[c][d].push_back(round[c] / round[d]);
    }
  }
  for (std::size_t c = 0; c < k; ++c) {
    if (table) {
      std::printf("%.9f", median(times[c]));
      for (std::size_t d = 0; d < k; ++d) std::printf(" %.6f", median(ratios[c][d]));
      std::printf("\n");
    } else {
      std::printf("%-50s %8.1f us  %6.3f\n", commands[c][0], median(times[c]) * 1e6, median(ratios[c][0]));
    }
  }
  return 0;
}
