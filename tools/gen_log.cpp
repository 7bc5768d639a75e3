// gen-log: writes a BBS activity log in code page 866, as the BBS writes it
// over the years: day after day of calls, each day opened by its separator
// line, the last day being today (or --date). Deterministic for a given set
// of options, so benchmarks and demos are repeatable.
//
//   gen-log [--mib N] [--today-sessions N] [--all-today] [--lf] [--date Y-M-D] [-o FILE]
//
// --mib N            about N MiB of older days before today's section (0)
// --today-sessions N sessions in today's section (40)
// --all-today        no older days: the log is today's section alone, of
//                    --mib size, about 15% of its lines session lines
// --lf               LF line ends instead of CR LF: by the DOS line rules the
//                    whole log is then one single line without a CR, a stress
//                    case for memory (the BBS never writes it)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "log/day_section.h"

namespace {

using dvisitor::Date;

struct Rng {
  std::uint64_t s;
  std::uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<std::uint32_t>(s >> 11);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

// Names in code page 866 and in Latin letters, as callers choose them.
const char* const kNames[] = {
    "Ivan Petrov", "Anna", "Sergey Ivanov", "Dark Knight", "Alex",
    "\x8c\xa8\xe5\xa0\xa8\xab \x91\xa8\xa4\xae\xe0\xae\xa2",  // Михаил Сидоров
    "\x8e\xab\xec\xa3\xa0",                                  // Ольга
    "\x84\xac\xa8\xe2\xe0\xa8\xa9 \x8a.",                    // Дмитрий К.
    "SysOp", "Zx Spectrum Fan", "Nikolay Kuznetsov", "Lena"};

const char* const kOther[] = {
    " \xa2\xae\xe8\xa5\xab \xa2 \xe1\xa8\xe1\xe2\xa5\xac\xe3",  // вошел в систему
    " \xe1\xaa\xa0\xe7\xa0\xab \xe4\xa0\xa9\xab BBSLIST.ZIP",      // скачал файл
    " \xaf\xe0\xae\xe7\xa8\xe2\xa0\xab \xaf\xa8\xe1\xec\xac\xae",  // прочитал письмо
    " \xa7\xa0\xaf\xe3\xe1\xe2\xa8\xab \xa4\xa2\xa5\xe0\xec",      // запустил дверь
};

// " закончил работу: "
const char* const kPhrase = " \xa7\xa0\xaa\xae\xad\xe7\xa8\xab \xe0\xa0\xa1\xae\xe2\xe3: ";
// "мин., "
const char* const kMinutes = "\xac\xa8\xad., ";

struct Writer {
  FILE* f;
  std::string lineEnd;
  std::string buf;
  void put(const std::string& s) {
    buf += s;
    if (buf.size() >= (1 << 20)) flush();
  }
  void flush() {
    if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) {
      std::perror("gen-log: write");
      std::exit(1);
    }
    buf.clear();
  }
};

std::string clock(int seconds) {
  char b[16];
  std::snprintf(b, sizeof b, "  %02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60,
                seconds % 60);
  return b;
}

/// One call: connect, login, some activity, and the session line. Returns
/// the bytes written.
std::size_t call(Writer& w, Rng& rng, int& t, bool busy) {
  const char* name = kNames[rng.below(12)];
  int minutes = 1 + rng.below(59);
  std::size_t bytes = 0;
  auto line = [&](const std::string& s) {
    w.put(s + w.lineEnd);
    bytes += s.size() + w.lineEnd.size();
  };
  std::string speed = std::to_string(2400 << rng.below(5));
  if (!busy) {
    line(clock(t) + " CONNECT " + speed);
  } else {
    // A busy day's log says more per line: the modem's whole answer and
    // each transfer's size and speed.
    line(clock(t) + " CONNECT " + speed + "/ARQ/V34/LAPM/V42BIS, caller " +
         std::to_string(1000000 + rng.below(9000000)));
  }
  line(clock(t + 5) + " " + name + kOther[0]);
  int extra = busy ? 3 : 1 + rng.below(6);
  for (int i = 0; i < extra; ++i) {
    std::string text = clock(t + 10 + i) + " " + name + kOther[1 + rng.below(3)];
    if (busy)
      text += " (" + std::to_string(rng.below(900000)) + " bytes, " +
              std::to_string(200 + rng.below(3200)) + " cps)";
    line(text);
  }
  t += minutes * 60;
  line(clock(t) + " " + name + kPhrase + std::to_string(minutes) + " " + kMinutes +
       std::to_string(rng.below(2000)) + "/" + std::to_string(rng.below(300)));
  t += 30 + rng.below(600);
  return bytes;
}

Date addDays(Date d, int days) {
  std::tm t{};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day + days;
  t.tm_hour = 12;
  std::mktime(&t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

}  // namespace

int main(int argc, char** argv) {
  double mib = 0;
  int todaySessions = 40;
  bool allToday = false;
  bool lfOnly = false;
  const char* out = nullptr;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Date today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "gen-log: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--mib") mib = std::atof(value());
    else if (a == "--today-sessions") todaySessions = std::atoi(value());
    else if (a == "--all-today") allToday = true;
    else if (a == "--lf") lfOnly = true;
    else if (a == "--date") {
      if (std::sscanf(value(), "%d-%d-%d", &today.year, &today.month, &today.day) != 3) {
        std::fprintf(stderr, "gen-log: --date wants YYYY-MM-DD\n");
        return 2;
      }
    } else if (a == "-o") out = value();
    else {
      std::fprintf(stderr, "usage: gen-log [--mib N] [--today-sessions N] [--all-today] [--lf] "
                           "[--date YYYY-MM-DD] [-o FILE]\n");
      return 2;
    }
  }
  Writer w{out ? std::fopen(out, "wb") : stdout, lfOnly ? "\n" : "\r\n", {}};
  if (!w.f) {
    std::perror("gen-log");
    return 1;
  }
  Rng rng{0x9e3779b97f4a7c15ull};
  const std::size_t target = static_cast<std::size_t>(mib * 1024 * 1024);
  auto separator = [&](Date d) {
    w.put(dvisitor::daySeparator(dvisitor::makeDayKey(d)) + w.lineEnd);
  };
  if (allToday) {
    separator(today);
    std::size_t written = 0;
    int t = 0;
    while (written < target) written += call(w, rng, t, true);
  } else {
    // Older days, about 60 KiB each, counted back from yesterday.
    std::size_t days = target / (60 * 1024) + (target > 0);
    std::size_t written = 0;
    for (std::size_t k = days; k >= 1 && written < target; --k) {
      separator(addDays(today, -static_cast<int>(k)));
      int t = 0;
      std::size_t day = 0;
      while (day < 60 * 1024 && written + day < target) day += call(w, rng, t, false);
      written += day;
    }
    separator(today);
    int t = 0;
    for (int s = 0; s < todaySessions; ++s) call(w, rng, t, false);
  }
  w.flush();
  if (std::fclose(w.f) != 0) {
    std::perror("gen-log: close");
    return 1;
  }
  return 0;
}
