// probes: how many false candidates each choice of probe bytes gives the
// session search on a log, per session phrase in it. A false candidate is
// a place where the probed bytes of the phrase's letters ("закончил
// работу:", code page 866) all stand at their distances but the letters do
// not. bench/run prints these for its all-today logs; doc/benchmark.md's
// table of the fast paths quotes them.
//
//   probes LOG...

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::string letters = "\xa7\xa0\xaa\xae\xad\xe7\xa8\xab\x20\xe0\xa0\xa1\xae\xe2\xe3\x3a";
  struct Choice {
    const char* name;
    std::vector<std::size_t> places;
  };
  const Choice choices[] = {
      {"0,15", {0, 15}},   {"0,5", {0, 5}},   {"5,15", {5, 15}},         {"12,15", {12, 15}},
      {"11,15", {11, 15}}, {"0,5,15", {0, 5, 15}}, {"5,11,15", {5, 11, 15}},
  };
  std::printf("false candidates per phrase, by the places probed (0 \"з\", 5 \"ч\", 11 \"б\", 12 \"о\", 15 \":\")\n");
  std::printf("%-28s %9s", "log", "phrases");
  for (const Choice& c : choices) std::printf(" %8s", c.name);
  std::printf("\n");
  for (int a = 1; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    if (!in) {
      std::perror(argv[a]);
      return 1;
    }
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<long> falseHits(std::size(choices));
    long phrases = 0;
    for (std::size_t i = 0; i + letters.size() <= log.size(); ++i) {
      const bool whole = std::memcmp(log.data() + i, letters.data(), letters.size()) == 0;
      phrases += whole;
      if (whole) continue;
      for (std::size_t c = 0; c < std::size(choices); ++c) {
        bool all = true;
        for (std::size_t p : choices[c].places) all = all && log[i + p] == letters[p];
        falseHits[c] += all;
      }
    }
    const char* name = std::strrchr(argv[a], '/');
    std::printf("%-28s %9ld", name ? name + 1 : argv[a], phrases);
    for (long n : falseHits) std::printf(" %8.3f", phrases ? static_cast<double>(n) / phrases : 0.0);
    std::printf("\n");
  }
  return 0;
}
