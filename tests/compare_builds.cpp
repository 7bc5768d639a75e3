// compare-builds: runs two builds of dvisitor, A (the reference) and B (the
// candidate), on the same cases and names every case where they differ:
// exit status, standard output, standard error, and the files each leaves
// behind (the report's bytes, and whether there is a report at all). Each
// program runs in a fresh directory of the case's files. Its usage is
// kUsageLine and kUsageText below (compare-builds --help prints them).
//
// The cases, by kind:
//   gen-*        gen-log's logs at small sizes: every mix, today's section
//                at the end or the whole log, LF line ends, no session
//                today, yesterday's log; --date on each; other control
//                files; the varied log spoilt byte by byte (other line
//                ends, markers taken out, blanks made NULs)
//   line ends    CR, LF, LF CR and mixed, no final line end, empty lines
//   NUL and 1Ah  in every field, between CR and LF, in and about the separator
//   separators   missing, short, long, twice, yesterday's, other months
//   names        about the width of the name column, " з" inside, empty,
//                about the line length limit of 32767 characters
//   the excluded user, and lines without their markers
//   numbers      as BASIC reads them, in the minutes, download and upload
//   clocks       impossible ones, sessions over midnight and over an hour
//   totals       that overflow, many sessions, column widths
//   control files of 0 to 30 lines, colour strings of every length
//   report directories and earlier reports
//   the command line
//   random       lines made at random from the pieces of session lines,
//                random bytes
//   --date       on odd logs: yesterday's section and where it ends
// Every log carries today's separator unless its case is about the
// separator. The texts are written here in UTF-8 and put into code page
// 866 by the tests' builders (tests/support).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/date.h"
#include "log/day_section.h"
#include "log/session.h"
#include "support/control_file.h"
#include "support/cp866.h"
#include "support/log_lines.h"
#include "support/program.h"
#include "support/session_line.h"

#ifndef GEN_LOG
// The default for --gen-log where the build defines no path. executable() checks it as a file
// path, so this bare name means a file in the current directory and is not searched for in PATH.
#define GEN_LOG "gen-log"
#endif

namespace {

using namespace dvisitor;
using namespace dvisitor::testing_support;
using namespace std::string_literals;
namespace fs = std::filesystem;

// Kept apart from kUsageText because usageError prints this line alone, while --help prints both.
constexpr const char* kUsageLine =
    "usage: compare-builds [--gen-log PATH] [--list] [--keep] [--wrapper-a WORDS] [--wrapper-b WORDS] A B\n";
constexpr const char* kUsageText =
    "\n"
    "Runs the dvisitor programs A (the reference) and B (the candidate) on the\n"
    "same cases, each in a fresh directory, and prints one line per difference,\n"
    "\"CASE: what\", then \"N cases, M differ\". Exit status 0 when every case\n"
    "agrees, 1 when some differ, 2 when the comparison could not be made.\n"
    "\n"
    "  --gen-log PATH    the log writer (default: the one built beside this program)\n"
    "  --list            print the cases' names, one a line, and run none\n"
    "  --keep            leave the work directory (both sides of every case) and\n"
    "                    print where it is\n"
    "  --wrapper-a WORDS the command that runs A, split at blanks (a Windows\n"
    "  --wrapper-b WORDS build: \"env WINEPREFIX=DIR setarch x86_64 -R wine\")\n"
    "\n"
    "The current directory in a message, also as wine names it (Z:\\...), counts\n"
    "as alike on both sides.\n";

/// Ends with status 2, saying why and how the program is called.
[[noreturn]] void usageError(const std::string& why) {
  std::cerr << "compare-builds: " << why << "\n" << kUsageLine;
  std::exit(2);
}

// For failures that are not the caller's wording. Status 2 keeps "could not be compared" apart
// from 1, which means that cases differ.
[[noreturn]] void fail(const std::string& why) {
  std::cerr << "compare-builds: " << why << "\n";
  std::exit(2);
}

// Splits at white space and knows no quotes, so a wrapper argument cannot hold a blank. An empty
// text gives no words, and the side's command is then the program alone.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Binary, so that CR LF and 1Ah reach the comparison unchanged. A file that cannot be opened reads
// as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  // The stream buffers, so a full disk may show only when the bytes are flushed. Without this
  // check a case could run on a file cut short. The directory of path must exist already, as
  // ofstream makes none.
  if (!f.flush()) fail("cannot write " + path.string());
}

// --- the pieces of the cases' files, in code page 866 ---

const std::string kCrLf = "\r\n";
// Made from a count and a character, because a std::string built from the plain literal "\0" would
// be empty.
const std::string kNul(1, '\0');
const std::string kPhrase(kSessionPhrase);
const std::string kRule(kSeparatorRuleSize, kSeparatorRuleByte);

// For pieces that are joined by hand with raw bytes such as kPhrase or kRule. Texts given to ctl,
// and likewise to sessionLine, stay in UTF-8, since a text must be converted just once.
std::string c(std::string_view utf8) { return cp866(utf8); }
std::string x(std::size_t n) { return std::string(n, 'x'); }

struct Day {
  std::string iso;  // YYYY-MM-DD
  std::string key;  // DD-Mon-YY, code page 866
  // Without a line end, so that a case can let its own end, further text or a byte such as 1Ah
  // follow directly.
  std::string separator;
};

Day dayOf(const Date& d) {
  Day day{dateText(d), makeDayKey(d), ""};
  // Set in a second step, since the separator is made from the key.
  day.separator = daySeparator(day.key);
  return day;
}

struct Today {
  Date date;
  Day today, yesterday;
  // The parts of today's key, from which cases put together separators that are cut, spoilt or of
  // another month.
  std::string dd, mon, yy, otherMon;
};

Today findToday() {
  const LocalDate t = localToday();
  Today d{{t.year, t.month, t.day}, {}, {}, {}, {}, {}, {}};
  d.today = dayOf(d.date);
  d.yesterday = dayOf(dayBefore(d.date));
  d.dd = d.today.key.substr(kKeyDayAt, 2);
  d.mon = d.today.key.substr(kKeyMonthAt, 3);
  d.yy = d.today.key.substr(kKeyYearAt, 2);
  // The month after this one, so it differs from today's at any time of year: June gives 6 % 12 +
  // 1 = 7, December 12 % 12 + 1 = 1. Day 1 exists in every month, and nothing but the month's
  // letters is taken from the key.
  d.otherMon = makeDayKey({d.date.year, d.date.month % 12 + 1, 1}).substr(kKeyMonthAt, 3);
  return d;
}

// Worked out at the first call and then kept, so the cases of a run agree on the date even if
// midnight passes while they are built. main compares it with the clock at the end.
const Today& today() {
  static const Today d = findToday();
  return d;
}

/// A session line: S("10:05:20", "Ivan", "15", "120/5"), with its line end.
std::string S(const std::string& clock, const std::string& name, const std::string& minutes,
              const std::string& transfers, const std::string& end = kCrLf) {
  // The minutes marker is put in here, so the minutes field ends where the marker starts. Cases
  // with a missing or spoilt marker call sessionLine with a tail of their own.
  return sessionLine(clock, name, minutes + " мин., " + transfers) + end;
}

std::string sep(const std::string& end = kCrLf) { return today().today.separator + end; }

/// A small ordinary day, its lines ended by end.
std::string day(const std::string& end = kCrLf) {
  // Mixes the usual sorts of line: a CONNECT line that is no session, plain sessions, one of
  // SysOp, whom stdLines excludes, and one with units and a decimal comma. Cases about a single
  // odd line put it behind this day.
  return sep(end) + c("  09:58:10 CONNECT 33600/ARQ/V34") + end + S("10:05:20", "Ivan", "15", "120/5", end) +
         S("10:40:00", "Ivan Petrov", "25", "1024/37", end) + S("11:20:00", "SysOp", "3", "0/0", end) +
         S("12:01:30", "Борис Бобров", "61", "37 Кб/1,5 Мб", end);
}

// A plain session set behind the odd line of many cases. If a program loses its place at the odd
// line, this session goes missing or is read wrongly and the reports differ. It is built at
// program start and uses kCrLf, which must therefore stay defined above it.
const std::string kAfter = S("14:00:00", "After", "1", "1/1");

const std::vector<std::string> kColours = {"|09", "|0E", "|0F", "|0A", "|0C", "|0B", "|07", "|0D"};

// Ten lines: the report directory, left empty, the excluded user and the eight colour strings. The
// control file cases cut, lengthen and repeat this list.
std::vector<std::string> stdLines() {
  std::vector<std::string> l = {"", "SysOp"};
  l.insert(l.end(), kColours.begin(), kColours.end());
  return l;
}

/// The control file of lines (UTF-8), each ended by end.
std::string ctl(const std::vector<std::string>& lines, const std::string& end = kCrLf) {
  // Converts the lines itself, so callers pass plain UTF-8. Raw bytes such as 1Ah are joined to
  // the result instead.
  std::vector<std::string> in866;
  for (const std::string& l : lines) in866.push_back(c(l));
  return controlFile(in866, end);
}

// Changes the first two lines of stdLines only: ctlWith("", "SysOp") gives the same bytes as
// ctl(stdLines()).
std::string ctlWith(const std::string& reportDir, const std::string& excluded) {
  std::vector<std::string> l = {reportDir, excluded};
  l.insert(l.end(), kColours.begin(), kColours.end());
  return ctl(l);
}

std::vector<std::string> slice(const std::vector<std::string>& v, std::size_t from, std::size_t n) {
  return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(std::min(v.size(), from + n))};
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- the cases ---

struct Case {
  // Also the name of the case's directory, so it must be unique and must hold no slash.
  std::string name;
  // The file that Cases::log writes. Cases that read a log elsewhere, or none, replace it.
  std::vector<std::string> args{"tornado.log"};
  std::vector<std::string> dirs;                            // made first
  std::vector<std::pair<std::string, std::string>> files;  // then these
  // A path given twice keeps the later bytes. This lets a case replace the control file that
  // Cases::add has already put there, instead of listing two files of one name.
  void put(const std::string& path, std::string bytes) {
    for (auto& f : files)
      if (f.first == path) {
        f.second = std::move(bytes);
        return;
      }
    files.emplace_back(path, std::move(bytes));
  }
  // A path that is not listed is no error.
  void remove(const std::string& path) {
    std::erase_if(files, [&](const auto& f) { return f.first == path; });
  }
};

class Cases {
 public:
  /// A new case with the usual control file.
  Case& add(const std::string& name) {
    // Two cases of one name would share a directory, and the second would run among what the first
    // left behind.
    if (!names_.insert(name).second) fail("two cases named " + name);
    all_.emplace_back();
    all_.back().name = name;
    all_.back().put("dvisitor.ctl", ctl(stdLines()));
    // The reference points into a vector and holds only until the next add or log, which may move
    // the cases. A caller must finish one case before it starts another.
    return all_.back();
  }
  /// A new case of the log given.
  Case& log(const std::string& name, const std::string& log) {
    // A case made by add alone has no log of its own; the cases of a missing log and those that
    // read gen-log's files rely on that.
    Case& k = add(name);
    k.put("tornado.log", log);
    return k;
  }
  const std::vector<Case>& all() const { return all_; }

 private:
  std::vector<Case> all_;
  std::set<std::string> names_;
};

/// Lines at random from the pieces of session lines: most a session line
/// with a part now and then replaced, dropped or doubled, the others
/// pieces, bytes, NULs and LFs; CR LF ended but now and then by CR or LF.
std::string randomLog(unsigned seed, int count) {
  // Converted to code page 866 once, at the first call, and shared by the later ones.
  static const std::vector<std::string> pieces = [] {
    std::vector<std::string> p;
    for (const char* t : {"Ivan", "SysOp", "Борис Бобров", "Ivan зверь", " з", "з", "ми", "мин., ",
                          " мин., ", " закончил работу:", " закончил работу: ", "закончил работу:", "/",
                          " Кб", " Мб", "&H", "&O", "&", "1E", "E", "D", "-", "+", ".", ",", " ", "  ",
                          "─", "99:99:99", "&H1F", "1 2", "1,5", "00:00:00", "23:59:59", ":",
                          "  10:05:20 ", "область обработка событие", "│", "|0A"})
      p.push_back(c(t));
    p.push_back(x(18));
    p.push_back(x(30));
    return p;
  }();
  // How the numbers are spread, and in which order the operands of one expression draw them, is
  // left to the library and the compiler, so a seed may give another log elsewhere. Within a run
  // that does no harm: a case is built once and written alike for both sides.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> uniform(0, 1);
  auto rand = [&] { return uniform(rng); };
  auto piece = [&] { return pieces[static_cast<std::size_t>(rand() * pieces.size())]; };
  auto num = [&] {
    // Four times in five a whole number, half of these below 100 and half below 100000, otherwise
    // any piece, so that the number fields also meet letters, signs and bare prefixes.
    return rand() < 0.8 ? std::to_string(static_cast<int>(rand() * (rand() < 0.5 ? 100 : 100000))) : piece();
  };
  auto part = [&](const std::string& s) {
    const double r = rand();
    // Of 100 parts about 6 are replaced, 3 dropped, 2 doubled and 89 kept. A session line is made
    // of 11 parts, so about 0.89^11, or 28 in 100, keep them all; the log stays full of lines that
    // count.
    return r < 0.06 ? piece() : r < 0.09 ? "" : r < 0.11 ? s + s : s;
  };
  const std::string phrase = kPhrase + " ", marker = c(" мин., ");
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (rand() < 0.7) {
      char clock[16];
      // Each field runs from 00 to 99, so most of these clocks show no real time.
      std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", static_cast<int>(rand() * 100),
                    static_cast<int>(rand() * 100), static_cast<int>(rand() * 100));
      out += part("  ") + part(clock) + part(" ") + part(piece()) + part(phrase) + part(num()) +
             part(marker) + part(num()) + part("/") + part(num()) + part(rand() < 0.2 ? piece() : "");
    } else {
      // From 0 to 7 pieces; 0 leaves an empty line.
      const int k = static_cast<int>(rand() * 8);
      for (int j = 0; j < k; ++j) {
        // Three in four are pieces. Single bytes start at 32, so that 1Ah cannot come up and end
        // the log early; NUL and LF, the low bytes wanted here, are added by the last branch.
        const double r = rand();
        if (r < 0.75) out += piece();
        else if (r < 0.97) out += static_cast<char>(32 + static_cast<int>(rand() * 224));
        else out += rand() < 0.5 ? '\0' : '\n';
      }
    }
    const double r = rand();
    // Nine lines in ten end in CR LF, the rest in CR or LF alone, which may run them together with
    // the next line.
    out += r < 0.9 ? "\r\n" : r < 0.95 ? "\r" : "\n";
  }
  return out;
}

/// Every byte of from in bytes made the byte of to at the same place.
std::string translate(std::string bytes, const std::string& from, const std::string& to) {
  // Looks up each byte once, in its original value, so a swap works: "\r\n" to "\n\r" turns CR LF
  // into LF CR. to must be at least as long as from.
  for (char& b : bytes) {
    const std::size_t at = from.find(b);
    if (at != std::string::npos) b = to[at];
  }
  return bytes;
}

/// The phrase with text inserted before its character at.
std::string phraseWith(std::size_t at, const std::string& text) {
  // at counts bytes from 0, which are also characters, as a letter takes one byte in code page
  // 866.
  std::string p = kPhrase;
  return p.insert(at, text);
}

struct GenLog {
  std::string path;
  fs::path logs;  // where its logs are written
  void write(const std::string& name, const std::string& date, std::vector<std::string> options) const {
    // The date goes in front and the output path at the end, around the options of the log. The
    // list is taken by value because it is changed here.
    options.insert(options.begin(), {"--date", date});
    options.insert(options.end(), {"-o", (logs / (name + ".log")).string()});
    const Outcome o = runCommand({path}, logs.string(), options);
    // Stops the whole comparison: without its log the cases that read it would compare nothing but
    // two error messages.
    if (o.status != 0) fail("gen-log failed on " + name + ": " + o.err);
  }
};

void genCases(Cases& cases, const GenLog& gen) {
  const Today& t = today();
  // A side runs in cases/NAME/A or cases/NAME/B, so three steps up is the work directory, where
  // logs stands beside cases. The large logs are thus read in place and not copied for each case,
  // and a kept work directory can be moved as a whole.
  const std::string shared = "../../../logs/";  // from a side's directory
  struct Spec { std::string name; std::vector<std::string> options; };
  // The name serves twice: as the log's file name and, with gen- before it, as the name of the
  // case.
  const std::vector<Spec> specs = {
      {"at-end-plain", {"--mib", "2"}},
      {"at-end-varied", {"--mib", "2", "--mix", "varied"}},
      {"all-today-plain", {"--mib", "8", "--all-today"}},
      {"all-today-varied", {"--mib", "8", "--all-today", "--mix", "varied"}},
      {"no-cr-plain", {"--mib", "2", "--lf"}},
      {"no-cr-varied", {"--mib", "2", "--lf", "--mix", "varied"}},
      {"all-today-lf-varied", {"--mib", "1", "--all-today", "--lf", "--mix", "varied"}},
      {"busy-today-varied", {"--mib", "1", "--today-sessions", "3000", "--mix", "varied"}},
      {"no-session-today", {"--mib", "1", "--today-sessions", "0"}},
      {"all-today-nodes", {"--mib", "8", "--all-today", "--mix", "nodes"}},
      {"at-end-nodes", {"--mib", "2", "--mix", "nodes"}},
  };
  std::vector<std::string> logs;
  for (const Spec& s : specs) {
    gen.write(s.name, t.today.iso, s.options);
    logs.push_back(s.name);
  }
  gen.write("yesterday", t.yesterday.iso, {"--mib", "1"});
  logs.push_back("yesterday");
  // Uses add and not log, so the case holds no copy of the log and just points to the shared file.
  for (const std::string& log : logs) cases.add("gen-" + log).args = {shared + log + ".log"};

  // --date: another day's section ends at the next separator of another day.
  const Date minus1 = dayBefore(t.date), minus3 = dayBefore(dayBefore(minus1));
  for (const std::string& log : logs) {
    // Asks for yesterday, for the day three days back and for today by name. The last takes the
    // same day as the plain case of this log, but by way of the option.
    cases.add("gen-" + log + "-date-minus-1").args = {"--date", dateText(minus1), shared + log + ".log"};
    cases.add("gen-" + log + "-date-minus-3").args = {"--date", dateText(minus3), shared + log + ".log"};
    cases.add("gen-" + log + "-date-today").args = {"--date", t.today.iso, shared + log + ".log"};
  }
  cases.add("gen-yesterday-date-yesterday").args = {"--date", t.yesterday.iso, shared + "yesterday.log"};

  // The same logs under other control files.
  auto other = [&](const std::string& name, const std::string& log, std::string control) {
    // The log stays the shared one; put replaces the usual control file and nothing else.
    Case& k = cases.add(name);
    k.args = {shared + log + ".log"};
    k.put("dvisitor.ctl", std::move(control));
  };
  other("gen-all-today-varied-nobody-excluded", "all-today-varied", ctlWith("", ""));
  other("gen-all-today-varied-empty-control", "all-today-varied", "");
  other("gen-all-today-plain-long-colours", "all-today-plain",
        ctl({"", "SysOp", "|09|09|09|09", "", x(40), "|0A", "|0C|", "|0B", "|07", "|0E|0E"}));
  other("gen-at-end-varied-cyrillic-excluded", "at-end-varied", ctlWith("", "Борис Бобров"));

  // The varied log spoilt: CR CR line ends (an empty line after each), LF
  // CR (one single line), no minutes marker ("м" made "и"), no slash, every
  // "б" made the end of the file, every blank a NUL, colons semicolons.
  const std::string varied = readFile(gen.logs / "at-end-varied.log");
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> spoils = {
      {"cr-cr", {"\n", "\r"}},       {"lf-cr", {"\r\n", "\n\r"}},
      {"no-minutes-marker", {c("м"), c("и")}}, {"no-slash", {"/", "|"}},
      {"b-is-1ah", {c("б"), "\x1a"}}, {"blanks-are-nul", {" ", kNul}},
      {"colons-are-semicolons", {":", ";"}},
  };
  for (const auto& [name, tr] : spoils)
    cases.log("gen-at-end-varied-" + name, translate(varied, tr.first, tr.second));
}

void lineEndCases(Cases& cases) {
  cases.log("crlf", day());
  // The end given here also follows the separator, so these cases also ask whether today's section
  // is found at all under such line ends.
  for (const auto& [name, end] : std::vector<std::pair<std::string, std::string>>{
           {"cr", "\r"}, {"lf", "\n"}, {"lf-cr", "\n\r"}, {"cr-cr-lf", "\r\r\n"},
           {"cr-lf-lf", "\r\n\n"}, {"lf-crlf", "\n\r\n"}})
    cases.log("line-ends-" + name, day(end));
  // Keeps CR LF behind the separator, so that the session lines alone have the odd end.
  cases.log("line-ends-lf-cr-after-separator",
            sep() + S("10:05:20", "Ivan", "15", "120/5", "\n\r") + S("10:40:00", "Anna", "25", "1024/37", "\n\r"));
  cases.log("line-ends-mixed", sep() + S("10:05:20", "Ivan", "15", "120/5", "\r") +
                                   S("10:10:00", "Anna", "1", "1/1", "\n") + S("10:20:00", "Bob", "2", "2/2") +
                                   S("10:30:00", "Lena", "3", "3/3", "\r"));
  cases.log("no-final-line-end", sep() + S("10:05:20", "Ivan", "15", "120/5") + S("10:40:00", "Anna", "25", "1024/37", ""));
  cases.log("final-cr-only", sep() + S("10:05:20", "Ivan", "15", "120/5") + S("10:40:00", "Anna", "25", "1024/37", "\r"));
  cases.log("empty-lines", sep() + kCrLf + kCrLf + S("10:05:20", "Ivan", "15", "120/5") + kCrLf + kCrLf + kCrLf +
                               S("10:40:00", "Anna", "25", "1024/37") + kCrLf);
  // The reverse of the case of the odd session lines: the separator ends in a bare CR and the
  // session behind it in CR LF.
  cases.log("separator-ends-with-cr", sep("\r") + S("10:05:20", "Ivan", "15", "120/5"));
}

void nulCases(Cases& cases) {
  const Today& t = today();
  const std::string ivan = c("  10:05:20 Ivan"), tail = c(" 15 мин., 120/5");
  const std::string last = S("13:00:00", "Last", "1", "1/1");
  // A day, then the line given, then a last session.
  auto nul = [&](const std::string& name, const std::string& line) {
    cases.log(name, day() + line + last);
  };
  // The later place is filled first, so that 6 still counts in the phrase as it was; the other way
  // round the second place would be shifted by one.
  nul("nul-in-phrase", c("  10:05:20 Iv") + phraseWith(13, kNul + kNul).insert(6, kNul) + tail + kCrLf);
  nul("nul-at-phrase-start", c("  10:05:20 Iv") + kNul + kPhrase + tail + kCrLf);
  // The s suffix keeps the whole literal; as a plain C string it would end at the first NUL and
  // leave "I".
  nul("nul-in-name", S("10:05:20", "I\0v\0an\0"s, "15", "120/5"));
  nul("nul-in-minutes", S("10:05:20", "Ivan", "1\0"s "5", "120/5"));
  nul("nul-in-marker", sessionLine("10:05:20", "Ivan", "15 м\0"s "ин., 120/5") + kCrLf);
  // Split into pieces because a digit right behind \0 would be read as part of the octal escape:
  // "\02" is one byte of value 2. The suffix on one piece holds for the joined literal.
  nul("nul-in-transfer", S("10:05:20", "Ivan", "15", "1\0"s "2\0" "0/\0" "5"));
  nul("nul-in-clock", S("1\0"s "0:05:20", "Ivan", "15", "120/5"));
  nul("nul-before-cr", S("10:05:20", "Ivan", "15", "120/5", kNul + kCrLf));
  nul("nul-between-cr-lf", S("10:05:20", "Ivan", "15", "120/5", "\r\0\n"s));
  nul("nul-line", std::string(4, '\0') + kCrLf);
  // The 5000 NULs lie between name and phrase. A program that drops NULs sees an ordinary line,
  // one that keeps them a very long name.
  cases.log("nul-block-in-line", day() + ivan + std::string(5000, '\0') + kPhrase + tail + kCrLf);
  const std::string ivanLine = S("10:05:20", "Ivan", "15", "120/5");
  // Eight and nine rule bytes with a NUL between them and another before the blank: once the NULs
  // are dropped, 17 rule bytes, a blank and the key are left.
  cases.log("nul-in-separator", std::string(8, kSeparatorRuleByte) + kNul + std::string(9, kSeparatorRuleByte) +
                                    kNul + " " + t.today.key + kCrLf + ivanLine);
  cases.log("nul-in-separator-date",
            kRule + " " + t.today.key.substr(0, 2) + kNul + t.today.key.substr(2) + kCrLf + ivanLine);

  const std::string s1 = session("10:05:20", "Ivan", "15 мин., 120/5");
  const std::string s2 = session("10:40:00", "Anna", "25 мин., 1024/37");
  const std::string tsep = sep();
  cases.log("1ah-mid-file", tsep + s1 + "\x1a" + s2);
  cases.log("1ah-at-end", tsep + s1 + s2 + "\x1a");
  // The literal is split behind \x1a because a hexadecimal escape takes in all hex digits that
  // follow, here the 24. The case below needs no split, since a slash is no hex digit.
  cases.log("1ah-in-session-line", tsep + s1 + session("10:40:00", "Anna", "25 мин., 10\x1a" "24/37"));
  cases.log("1ah-before-slash", tsep + session("10:40:00", "Anna", "25 мин., 1024\x1a/37"));
  cases.log("1ah-before-separator", "\x1a" + tsep + s1);
  cases.log("1ah-in-separator", kRule + " " + t.dd + "-\x1a" + t.mon + "-" + t.yy + kCrLf + s1);
  cases.log("1ah-after-separator", today().today.separator + "\x1a" + kCrLf + s1);
  cases.log("1ah-between-cr-lf", tsep + sessionLine("10:05:20", "Ivan", "15 мин., 120/5") + "\r\x1a\n" + s2);
  // A NUL right before the 1Ah, for programs that drop NULs and look for the end of the file in
  // separate steps.
  cases.log("1ah-after-nul", tsep + s1 + kNul + "\x1a" + s2);
  cases.log("empty-log", "");
  cases.log("only-1ah", "\x1a");
}

void separatorCases(Cases& cases) {
  const Today& t = today();
  const std::string ivan = S("10:05:20", "Ivan", "15", "120/5");
  const std::string key = t.today.key;
  auto boxes = [](std::size_t n) { return std::string(n, kSeparatorRuleByte); };
  cases.log("separator-last-line", sep());
  cases.log("separator-last-no-line-end", sep(""));
  cases.log("no-separator", ivan);
  cases.log("yesterday-only", t.yesterday.separator + kCrLf + ivan);
  cases.log("yesterday-then-today", t.yesterday.separator + kCrLf + S("23:05:20", "Old", "15", "999/9") + sep() + ivan);
  cases.log("sessions-before-separator", S("09:00:00", "Early", "5", "5/5") + sep() + ivan);
  cases.log("separator-twice", sep() + ivan + sep() + S("11:00:00", "Anna", "5", "1/1"));
  // Sixteen boxes and two blanks leave the key at byte 19, as do 18 boxes without a blank in the
  // next case. A program that checks the date's place alone takes both for separators. 18 boxes
  // and one blank move the key to byte 20.
  cases.log("separator-16-boxes", boxes(16) + "  " + key + kCrLf + ivan);
  cases.log("separator-18-boxes-no-blank", boxes(18) + key + kCrLf + ivan);
  cases.log("separator-18-boxes", boxes(18) + " " + key + kCrLf + ivan);
  // Shifts the whole separator by one byte, for programs that look for it anywhere in a line
  // rather than at its start.
  cases.log("separator-leading-blank", " " + sep() + ivan);
  cases.log("separator-trailing-text", t.today.separator + " (Tornado 1.7)" + kCrLf + ivan);
  // Of the year one digit is left, so the CR stands where the second should be.
  cases.log("separator-short", kRule + " " + t.dd + "-" + t.mon + "-" + t.yy.substr(0, 1) + kCrLf + ivan);
  cases.log("separator-other-month", kRule + " " + t.dd + "-" + t.otherMon + "-" + t.yy + kCrLf + ivan);
  cases.log("separator-dashes", std::string(kSeparatorRuleSize, '-') + " " + key + kCrLf + ivan);
  // The section is there and has lines, but none of them holds the phrase, so there is no session
  // to report.
  cases.log("no-session-line", sep() + "garbage only" + kCrLf + "  10:05:20 Ivan logged off" + kCrLf);
}

void nameCases(Cases& cases) {
  auto name = [&](const std::string& label, const std::string& n) {
    // The line stands between an ordinary day and a last session, so an error in it shows in its
    // own row as well as in what follows.
    cases.log("name-" + label, day() + S("13:05:20", n, "15", "120/5") + kAfter);
  };
  // Lengths just about 18 and about 26, with 40 well past both. The two Cyrillic names below have
  // 18 and 19 letters and blanks, counted after conversion to one byte each.
  for (int n : {17, 18, 19, 25, 26, 27, 40}) name(std::to_string(n), x(static_cast<std::size_t>(n)));
  name("1", "A");
  name("cyrillic-18", "Александр Петрович");
  name("cyrillic-19", "Александра Петровна");
  // The phrase \" закончил работу:\" starts with a blank and з, so a program that looks for these
  // two characters alone would cut this name to "Ivan". The next cases put them twice, at the end
  // and at the start.
  name("z-inside", "Ivan зверь");
  name("z-inside-twice", "Ivan з з");
  name("z-at-end", "Петя з");
  name("z-first", "зверь");
  name("z-only", "з");
  name("z-cyrillic", "Борис зверев");
  name("blank-z-first", " зверь");
  name("blank", " ");
  name("two-blanks", "  ");
  name("colour-code", "|0AHacker");
  std::string box;
  // Appended in a loop because the box takes three bytes in UTF-8, while the string constructor
  // repeats a single char. The conversion follows when the line is built.
  for (std::size_t i = 0; i < kSeparatorRuleSize; ++i) box += "─";
  name("box-chars", box);
  name("phrase-letters", "закончил работу");
  name("digits", "12345");
  name("tab", "Iv\tan");
  const std::string tail = c(" 15 мин., 120/5") + kCrLf;
  // The phrase follows the clock directly and starts at byte 11, with no room for a name. The next
  // cases start it at byte 12, at byte 2 and, with one letter of name, at byte 13.
  cases.log("name-empty", day() + c("  10:05:20") + kPhrase + tail + kAfter);
  cases.log("name-no-clock", day() + c("Ivan Petrov") + kPhrase + tail + kAfter);
  cases.log("name-phrase-at-start", day() + "X" + kPhrase + tail + kAfter);
  cases.log("name-phrase-at-13", day() + c("  10:05:20 A") + kPhrase + tail);

  // Lines about the length limit of 32767 characters: a session line is 43
  // characters besides its name.
  auto longCase = [&](const std::string& label, std::size_t n, const std::string& rest = "") {
    cases.log("long-" + label, day() + S("13:05:20", x(n), "15", "120/5" + rest) + kAfter);
  };
  // 32723 characters of name and the other 43 make 32766; the cases that follow step over the
  // limit one by one.
  longCase("line-32766", 32723);
  longCase("line-32767", 32724);
  longCase("line-32768", 32725);
  longCase("line-32769", 32726);
  longCase("line-40000", 39957);
  // Here the end of the phrase is aimed at the limit: 11 characters up to the name, 32739 of name
  // and 17 of phrase make 32767. One more, and a program that cuts lines at the limit loses the
  // colon.
  longCase("phrase-ends-32767", 32739);
  longCase("phrase-ends-32768", 32740);
  longCase("phrase-ends-32766", 32738);
  longCase("transfer-at-limit", 32717);
  // The session fields stand at the start and the excess behind them, so cutting the line must not
  // change what is counted.
  longCase("tail-to-100000", 10, x(99950));
  // 70000 is more than twice 32767, so a program that reads in pieces of the limit needs three for
  // this line.
  cases.log("long-line-without-phrase", day() + x(70000) + kCrLf + kAfter);
  // Blanks, clock, name and filler take 32816 bytes, so the phrase starts beyond the limit.
  cases.log("long-phrase-after-limit", day() + c("  10:00:00 Ivan ") + x(32800) + kPhrase + tail + kAfter);
}

void excludedCases(Cases& cases) {
  auto excl = [&](const std::string& name, const std::string& excluded, const std::string& log) {
    cases.log(name, log).put("dvisitor.ctl", ctlWith("", excluded));
  };
  const std::string sysop = S("10:05:20", "SysOp", "15", "120/5");
  const std::string gone = sessionLine("10:05:20", "SysOp", "gone") + kCrLf;
  const std::string noSlash = sessionLine("10:05:20", "SysOp", "5 мин., 120 5") + kCrLf;
  const std::string ivan = S("11:00:00", "Ivan", "5", "1/1");
  excl("excluded-only", "SysOp", sep() + sysop + S("11:05:20", "SysOp", "5", "1/1"));
  excl("excluded-trailing-blank", "SysOp ", sep() + sysop);
  excl("excluded-other-case", "sysop", sep() + sysop);
  // The same log with the user excluded and, in the next case, not. The pair tells whether a line
  // is checked for its markers before or after its user is passed over. The cases without a slash
  // ask the same.
  excl("excluded-without-markers", "SysOp", sep() + gone + ivan);
  excl("not-excluded-without-markers", "", sep() + gone + ivan);
  excl("excluded-without-slash", "SysOp", sep() + noSlash + ivan);
  excl("not-excluded-without-slash", "Nobody", sep() + noSlash + ivan);
  excl("excluded-only-without-slash", "SysOp", sep() + noSlash);
  // The excluded name equals what is left of "Ivan зверь" when the name is cut at the blank and з,
  // so this shows whether the cut comes before the comparison.
  excl("excluded-cut-at-z", "Ivan", sep() + S("10:05:20", "Ivan зверь", "15", "120/5") + S("11:00:00", "Anna", "5", "1/1"));
  excl("excluded-cyrillic", "Борис Бобров", day());
  excl("excluded-empty", "", day());
  excl("excluded-25", x(25), sep() + S("10:05:20", x(25), "15", "120/5"));
  // The name has 25 letters in both cases; it is excluded once in full and once by its first 18,
  // which shows how much of a name is compared.
  excl("excluded-25-as-18", x(18), sep() + S("10:05:20", x(25), "15", "120/5"));
}

void markerCases(Cases& cases) {
  // A day, the line, a last session.
  auto line = [&](const std::string& name, const std::string& l) { cases.log(name, day() + l + kCrLf + kAfter); };
  auto ivan = [](const std::string& tail) { return sessionLine("10:05:20", "Ivan", tail); };
  const std::string start = c("  10:05:20 Ivan"), tail = c(" 15 мин., 120/5");
  line("no-minutes-marker", ivan("15 min., 120/5"));
  line("no-slash", ivan("15 мин., 120 5"));
  // Twenty digits put the slash at the 21st character of the transfer field, nineteen in the next
  // case at the 20th. The two stand on either side of a field read as 20 characters.
  line("slash-21st", ivan("15 мин., 12345678901234567890/5"));
  line("slash-20th", ivan("15 мин., 1234567890123456789/5"));
  line("transfer-empty", ivan("15 мин., "));
  line("transfer-cut", ivan("15 мин.,"));
  line("transfer-slash-last", ivan("15 мин., 1/"));
  line("transfer-slash-first", ivan("15 мин., /5"));
  line("upload-long", ivan("15 мин., 120/12345678"));
  line("download-long", ivan("15 мин., 1234567/1"));
  line("upload-with-unit", ivan("15 мин., 120/5 Кб"));
  line("upload-text", ivan("15 мин., 120/5 (ZModem, 2400 cps)"));
  line("minutes-empty", ivan(" мин., 120/5"));
  // With the minutes left out, a single blank stands between phrase and marker. The next case adds
  // a second "ми" further on, for a search that starts too late to see the first.
  line("minutes-one-between", ivan("мин., 120/5"));
  line("minutes-one-between-later-marker", ivan("мин., 120/5 ми 7/7"));
  line("minutes-marker-twice", ivan("5 ми мин., 1/2"));
  line("minutes-far", ivan("15 (and a long remark of forty characters) мин., 120/5"));
  line("minutes-marker-only", ivan("15 ми"));
  line("phrase-only", start + kPhrase);
  // The second phrase has numbers of its own, so the report shows which of the two a program goes
  // by.
  line("phrase-twice", ivan("15 мин., 120/5 Anna") + kPhrase + c(" 3 мин., 1/1"));
  line("phrase-without-colon", start + kPhrase.substr(0, kPhrase.size() - 1) + tail);
  line("phrase-without-blank", start + kPhrase.substr(1) + tail);
  std::string offByOne = kPhrase;
  // Changes the last letter, the one before the closing colon. A search that compares just the
  // start of the phrase would still take the line.
  offByOne[offByOne.size() - 2] = c("ы")[0];
  line("phrase-last-letter-off", start + offByOne + tail);
  // Here the marker's letters stand before the phrase, and in the next case a slash does. A search
  // from the start of the line would meet them first and read the wrong fields.
  line("minutes-marker-in-name", sessionLine("10:05:20", "мим", "15 мин., 120/5"));
  line("slash-in-name", sessionLine("10:05:20", "a/b", "15 мин., 120/5"));
  line("short-line", "  10:05");
}

void numberCases(Cases& cases) {
  // The label goes into the case's name, the value into the field. Many values sit at an edge:
  // 1439 to 1441 about the minutes of a day, 16777217 as the first whole number a float cannot
  // hold, 3.5E38 past a float's range, 1E400 past a double's, &H7FFF and &H8000 about the top of
  // 16 signed bits.
  const std::vector<std::pair<std::string, std::string>> numbers = {
      {"0", "0"}, {"1", "1"}, {"15", "15"}, {"59", "59"}, {"60", "60"}, {"61", "61"}, {"65", "65"},
      {"125", "125"}, {"1439", "1439"}, {"1440", "1440"}, {"1441", "1441"}, {"10000", "10000"},
      {"2p24", "16777216"}, {"2p24-plus-1", "16777217"}, {"half", ".5"}, {"2.5", "2.5"}, {"3.5", "3.5"},
      {"59.5", "59.5"}, {"neg", "-5"}, {"neg-125", "-125"}, {"plus", "+7"}, {"exp", "1e3"},
      {"exp-d", "1D2"}, {"exp-empty", "12E"}, {"exp-neg", "5e-1"}, {"exp-sign-only", "1e+"},
      {"1e30", "1E30"}, {"float-edge", "3.4E38"}, {"float-over", "3.5E38"}, {"double-over", "1E400"},
      {"hex", "&H1F"}, {"hex-lower", "&h1f"}, {"hex-ffff", "&HFFFF"}, {"hex-7fff", "&H7FFF"},
      {"hex-8000", "&H8000"}, {"hex-long", "&HFFFFFFFFF"}, {"oct", "&O17"}, {"oct-8", "&O8"},
      {"amp-digit", "&17"}, {"amp", "&"}, {"amp-h", "&H"}, {"amp-blank", "& H1"}, {"blank-inside", "1 2"},
      {"unit", "5 Кб"}, {"comma", "1,5"}, {"comma-unit", "1,5 Мб"}, {"two-points", "1.2.3"},
      {"sign-only", "-"}, {"point-only", "."}, {"sign-point", "-."}, {"letters", "abc"},
      {"cyrillic", "пять"}, {"leading-blanks", "   7"}, {"trailing-blank", "7 "}, {"plus-minus", "+-5"},
      {"double-sign", "--5"}, {"digits-then-sign", "5-3"}, {"zeros", "007"},
      {"long-digits", "123456789012345678901"},
  };
  // Puts each value into the three number fields in turn, with usual values in the other two, so a
  // difference points to one field.
  for (const auto& [label, value] : numbers) {
    cases.log("minutes-" + label, day() + S("13:05:20", "Ivan", value, "120/5") + kAfter);
    cases.log("download-" + label, day() + S("13:05:20", "Ivan", "15", value + "/5") + kAfter);
    cases.log("upload-" + label, day() + S("13:05:20", "Ivan", "15", "120/" + value) + kAfter);
  }
  auto ivan = [](const std::string& tail) { return sessionLine("13:05:20", "Ivan", tail) + kCrLf; };
  cases.log("minutes-tab-and-lf", day() + ivan("1\t2\n3 мин., 120/5"));
  cases.log("download-tab-and-lf", day() + ivan("15 мин., 1\t2\n3/5"));
  cases.log("upload-tab-and-lf", day() + ivan("15 мин., 120/\t5\n1"));
}

void clockCases(Cases& cases) {
  struct Clock { std::string label, clock, minutes; };
  // The pairs are chosen by what the clock less the minutes gives. 10:05:20 less 6 is 09:59:20 and
  // borrows from the hour, 00:10:00 less 30 falls on the evening before, and 1470 minutes go back
  // more than a day. The rows at the end have clock fields that are numbers only by the lenient
  // reading, such as "1E" or "&H".
  const std::vector<Clock> clocks = {
      {"normal", "10:05:20", "15"}, {"minute-to-zero", "10:15:20", "15"}, {"borrow", "10:05:20", "6"},
      {"borrow-hour", "10:05:20", "65"}, {"borrow-65-of-05", "10:05:20", "66"},
      {"over-two-hours", "10:05:20", "125"}, {"midnight", "00:10:00", "30"},
      {"midnight-second", "00:00:59", "1"}, {"midnight-zero", "00:00:00", "0"},
      {"midnight-one", "00:00:00", "1"}, {"more-than-a-day", "00:30:00", "1470"},
      {"five-hours", "05:00:00", "300"}, {"five-hours-one", "05:00:00", "301"},
      {"two-hours-borrow", "01:00:00", "121"}, {"full-day", "23:59:59", "1440"},
      {"two-days", "23:59:59", "2880"}, {"noon", "12:00:00", "720"}, {"noon-one", "12:00:00", "721"},
      {"99", "99:99:99", "15"}, {"99-zero", "99:99:99", "0"}, {"99-big", "99:99:99", "9999"},
      {"24", "24:00:00", "15"}, {"60-minutes", "10:60:00", "15"}, {"letters", "ab:cd:ef", "15"},
      {"half-minute", "10:05:20", ".5"}, {"half-minute-borrow", "10:00:20", ".5"},
      {"half-midnight", "00:00:20", ".5"}, {"neg-minutes", "10:05:20", "-5"},
      {"neg-a-day", "23:59:00", "-1500"}, {"huge-minutes", "10:05:20", "1E30"},
      {"midnight-huge", "00:05:00", "10000"}, {"over-hour-whole-float", "03:07:00", "16777217"},
      // clocks that are no clocks
      {"leading-blanks", " 9: 5: 0", "15"}, {"blanks", "  :  :  ", "15"}, {"minus", "-1:-1:-1", "15"},
      {"plus", "+1:+1:+1", "15"}, {"points", "1.:5.:.5", "15"}, {"exponents", "1E:2D:3e", "15"},
      {"hex", "&H:&H:&H", "15"}, {"amp", "&1:&O:&7", "15"}, {"trailing-blanks", "1 :2 :3 ", "15"},
      {"minute-blank", "09:5 :20", "15"}, {"commas", "1,:2,:3,", "15"}, {"cyrillic", "ча:сы:ми", "15"},
  };
  for (const Clock& k : clocks)
    cases.log("clock-" + k.label, day() + S(k.clock, "Ivan", k.minutes, "120/5") + kAfter);
}

void totalCases(Cases& cases) {
  auto repeat = [](int n, const std::string& line) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line;
    return out;
  };
  // 400 times 99999 is 39999600, so five-digit transfers add up to eight digits.
  cases.log("totals-five-digits", sep() + repeat(400, S("10:05:20", "Ivan", "99", "99999/99999")));
  // 33000 is more than 32767, so a count kept in 16 signed bits would overflow.
  cases.log("totals-33000-sessions", sep() + repeat(33000, S("10:05:20", "Ivan", "1", "1/1")));
  cases.log("totals-negative-and-big", sep() + repeat(40, S("10:05:20", "Ivan", "9999", "9999/-9999")));
  const std::string bob = S("11:00:00", "Bob", "1", "1/1");
  // One 9E18 is below 2^63, about 9.22E18, but two are not: the overflow comes with the second
  // session. In totals-1e19 a single value is already too large.
  cases.log("totals-over-64-bits", sep() + S("10:05:20", "Ivan", "15", "9E18/1") + S("10:06:20", "Anna", "15", "9E18/1") + bob);
  cases.log("totals-under-64-bits", sep() + S("10:05:20", "Ivan", "15", "-9E18/1") + S("10:06:20", "Anna", "15", "-9E18/1") + bob);
  cases.log("totals-1e19", sep() + S("10:05:20", "Ivan", "15", "1E19/1") + bob);
  cases.log("totals-minutes-9e18", sep() + S("10:05:20", "Ivan", "9E18", "1/1") + S("10:06:20", "Anna", "9E18", "1/1") + bob);
  cases.log("totals-upload-1e400", sep() + S("10:05:20", "Ivan", "15", "1/1E400") + bob);
  std::string rounding = sep();
  // The values make the place of rounding visible. Rounded half to even after each session, as
  // addRounded does, the total runs 0, 0, 0, 2, 4, 8, 8, 8, 9; the exact sum is 9.5 and would give
  // 10 if rounded once at the end.
  for (const char* m : {".5", ".5", ".5", "1.5", "2.5", "3.5", "-.5", "0.49999", "0.50001"})
    rounding += S("10:05:20", "Ivan", m, std::string(m) + "/" + m);
  cases.log("totals-rounding", rounding);
  std::string widths = sep();
  // From one digit to six in all three number fields, so that columns are seen both filled and
  // overrun.
  for (const char* v : {"9", "99", "999", "9999", "99999", "999999"})
    widths += S("10:05:20", "Ivan", v, std::string(v) + "/" + v);
  cases.log("totals-column-widths", widths);
}

void controlCases(Cases& cases) {
  auto control = [&](const std::string& name, const std::string& bytes) { cases.log(name, day()).put("dvisitor.ctl", bytes); };
  // The variable hides nothing that is needed: before :: the compiler looks for namespaces and
  // types alone, so std::string and std::vector still work in this function.
  const std::vector<std::string> std = stdLines();
  control("control-7-lines", ctl(slice(std, 0, 7)));
  control("control-11-lines", ctl(join(std, {""})));
  control("control-9-lines", ctl(slice(std, 0, 9)));
  // A second set of ten lines, with another excluded user and other colours, so the report shows
  // which set a program goes by. The next case breaks off such a second set after nine lines.
  control("control-20-lines", ctl(join(std, {"", "Ivan", "|1", "|2", "|3", "|4", "|5", "|6", "|7", "|8"})));
  control("control-19-lines", ctl(join(std, slice(std, 0, 9))));
  control("control-30-lines", ctl(join(join(std, std), std)));
  control("control-empty", "");
  control("control-one-empty-line", kCrLf);
  control("control-lf-only", ctl(std, "\n"));
  control("control-cr-only", ctl(std, "\r"));
  // Nine whole lines and a tenth without a line end, to see whether the last line counts.
  control("control-no-final-line-end", ctl(slice(std, 0, 9)) + "|0D");
  // The lines behind the 1Ah would make up the full ten, so a program that stops there has five
  // and one that reads on has ten.
  control("control-1ah-after-5", ctl(slice(std, 0, 5)) + "\x1a" + ctl(slice(std, 5, 5)));
  control("control-1ah-after-10", ctl(std) + "\x1a" + ctl(std));
  control("control-nul", "\r\nSys\0Op\r\n|0\0" "9\r\n"s + ctl(slice(std, 3, 7)));
  control("colours-empty", ctl({"", "SysOp", "", "", "", "", "", "", "", ""}));
  control("colours-4", ctl({"", "SysOp", "|09X", "|0EX", "|0FX", "|0AX", "|0CX", "|0BX", "|07X", "|0DX"}));
  control("colours-2", ctl({"", "SysOp", "|9", "|E", "|F", "|A", "|C", "|B", "|7", "|D"}));
  const std::string longColour(40, '[');
  control("colours-40", ctl(join({"", "SysOp"}, std::vector<std::string>(8, longColour))));
  control("colours-mixed", ctl({"", "SysOp", "", "|0E", "|0F|0F", "|0AXX", longColour, "|0B", "", "|0D"}));
  control("colours-cyrillic", ctl({"", "SysOp", "─", "│┼", "Цвет", "|0A", "|0C", "|0B", "ignored line nine", "|0D"}));
  control("control-line-9-long", ctl(join(join({"", "SysOp"}, slice(kColours, 0, 6)), {x(200), "|0D"})));
  control("colours-totals-200", ctl(join(join({"", "SysOp"}, slice(kColours, 0, 7)), {x(200)})));
}

void directoryCases(Cases& cases) {
  auto dir = [&](const std::string& name, const std::string& reportDir,
                 const std::vector<std::string>& dirs = {},
                 const std::vector<std::pair<std::string, std::string>>& files = {}) {
    Case& k = cases.log(name, day());
    // The first control line names the report directory. It is not created from there: a case that
    // wants it lists it in dirs as well.
    k.put("dvisitor.ctl", ctlWith(reportDir, "SysOp"));
    k.dirs = dirs;
    for (const auto& [path, bytes] : files) k.put(path, bytes);
  };
  dir("report-in-subdirectory", "out/", {"out"});
  dir("report-in-nested-subdirectory", "out/sub/", {"out", "out/sub"});
  dir("report-in-missing-directory", "missing/");
  // Tells whether the program adds a slash. If it joins the texts as they are, the report becomes
  // outdvisitor.txt beside the directory, and the listing shows it.
  dir("report-dir-without-slash", "out", {"out"});
  dir("report-dir-dot", "./");
  dir("report-dir-with-blank", "my dir/", {"my dir"});
  // ctl converts the control line and c the directory's name, so both hold the same code page 866
  // bytes.
  dir("report-dir-cyrillic", "отчёт/", {c("отчёт")});
  dir("report-dir-backslash", "out\\", {"out"});
  // The old text tells a replaced report from one left alone or added to.
  dir("earlier-report-replaced", "out/", {"out"}, {{"out/dvisitor.txt", "old\n"}});
  dir("earlier-report-here", "", {}, {{"dvisitor.txt", "old\n"}});
  // A directory stands where the report should go, so opening, renaming or deleting may fail in
  // different ways. In the next case it also holds a file and cannot simply be removed.
  dir("earlier-report-is-directory", "", {"dvisitor.txt"});
  dir("earlier-report-is-full-directory", "", {"dvisitor.txt"}, {{"dvisitor.txt/x", "x\n"}});
  dir("report-dir-is-file", "out/", {}, {{"out", ""}});
  // With no session today, the question is what becomes of the report that is already there.
  Case& none = cases.log("earlier-report-no-session", sep() + "nothing today" + kCrLf);
  none.put("dvisitor.ctl", ctlWith("out/", "SysOp"));
  none.dirs = {"out"};
  none.put("out/dvisitor.txt", "old\n");
  cases.log("earlier-report-no-separator", S("10:05:20", "Ivan", "15", "120/5")).put("dvisitor.txt", "old\n");
}

void commandLineCases(Cases& cases) {
  const std::string shortControl = ctl(slice(stdLines(), 0, 7));
  // An empty list takes the place of the default argument. The two cases below also lack a good
  // control file, which shows what a program checks first.
  cases.add("no-argument").args = {};
  Case& noControl = cases.add("no-argument-no-control");
  noControl.args = {};
  noControl.remove("dvisitor.ctl");
  Case& shortOne = cases.add("no-argument-short-control");
  shortOne.args = {};
  shortOne.put("dvisitor.ctl", shortControl);
  for (const std::string a : {"--help", "-h", "--version", "/?", "--HELP", "-help"}) {
    std::string label = a;
    for (char& ch : label)
      if (!std::isalpha(static_cast<unsigned char>(ch))) ch = '_';
    cases.log("argument-" + label, day()).args = {a};
  }
  cases.log("argument-help-and-more", day()).args = {"--help", "tornado.log"};
  // add writes no tornado.log, so the default argument names a file that is not there. With the
  // control file missing or short as well, the next two show which fault is told first.
  cases.add("log-missing");
  cases.add("log-missing-no-control").remove("dvisitor.ctl");
  cases.add("log-missing-short-control").put("dvisitor.ctl", shortControl);
  cases.add("log-in-missing-directory").args = {"nodir/tornado.log"};
  Case& isDir = cases.add("log-is-directory");
  isDir.dirs = {"logs"};
  isDir.args = {"logs"};
  auto named = [&](const std::string& name, const std::string& file, std::vector<std::string> args) {
    Case& k = cases.add(name);
    k.put(file, day());
    k.args = std::move(args);
  };
  // The ./ keeps the argument from being read as the option, so a file of that very name is
  // opened.
  named("log-named-help", "--help", {"./--help"});
  // The name is split as a shell does without quotes; the file is found only if the program joins
  // its arguments with a blank.
  named("log-name-with-blank-two-arguments", "my log.txt", {"my", "log.txt"});
  named("log-name-with-blank-one-argument", "my log.txt", {"my log.txt"});
  named("log-name-leading-blanks", "tornado.log", {"   tornado.log"});
  named("log-name-trailing-blank", "tornado.log", {"tornado.log "});
  named("log-name-empty-argument", "tornado.log", {""});
  // File and argument are both in code page 866, bytes that are no valid UTF-8.
  named("log-name-cyrillic", c("журнал.log"), {c("журнал.log")});
  Case& sub = cases.add("log-in-subdirectory");
  sub.dirs = {"logs"};
  sub.put("logs/tornado.log", day());
  sub.args = {"logs/tornado.log"};
}

void randomCases(Cases& cases) {
  for (unsigned seed = 1; seed <= 6; ++seed)
    cases.log("random-lines-" + std::to_string(seed), sep() + randomLog(seed, 3000));
  for (unsigned seed = 1; seed <= 2; ++seed) {
    std::mt19937 rng(seed);
    std::string bytes(65536, '\0');
    for (char& b : bytes) {
      // Takes the generator's numbers directly. The C++ standard fixes their sequence, so a seed
      // gives the same bytes with any library, unlike the spread draws of randomLog.
      b = static_cast<char>(rng() % 256);
      if (b == '\x1a') b = '\x1b';  // the end of the file would end it early
    }
    cases.log("random-bytes-" + std::to_string(seed), sep() + bytes);
  }
}

void dateCases(Cases& cases) {
  const Today& t = today();
  auto date = [&](const std::string& name, const std::string& log) {
    // The option asks for yesterday, so in these logs yesterday's section is the one wanted and
    // today's is what should end it.
    cases.log("date-" + name, log).args = {"--date", t.yesterday.iso, "tornado.log"};
  };
  // Bare separators, for cases that put something of their own behind them; Y and T below are the
  // same with CR LF.
  const std::string ysep = t.yesterday.separator, tsep = t.today.separator;
  const std::string s1 = session("10:05:20", "Ivan", "15 мин., 120/5");
  const std::string s2 = session("10:40:00", "Anna", "25 мин., 1024/37");
  const std::string Y = ysep + kCrLf, T = tsep + kCrLf;
  date("ends-at-today", Y + s1 + T + s2);
  // The second separator is of the same day and has text behind it, so Anna's session still
  // belongs to the day asked for.
  date("same-day-again", Y + s1 + ysep + " again" + kCrLf + s2 + T + s1);
  date("ends-at-an-older-day", Y + s1 + daySeparator(makeDayKey({1999, 1, 1})) + kCrLf + s2);
  // The blank before T moves the separator off the start of its line, which asks whether it still
  // ends the section.
  date("separator-not-at-line-start", Y + s1 + " " + T + s2);
  date("separator-cut-short", Y + s1 + kRule + " " + t.dd + "-" + kCrLf + s2);
  // The NUL follows the day and its dash, so the separator is whole again in a program that drops
  // NULs.
  date("separator-with-nul", Y + s1 + kRule + " " + t.today.key.substr(0, 3) + kNul + t.today.key.substr(3) + kCrLf + s2);
  date("separator-after-lf", Y + s1 + "\n" + T + s2);
  date("separator-ends-in-lf-cr", Y + s1 + tsep + "\n\r" + s2);
  date("separator-bad-month", Y + s1 + kRule + " " + t.dd + "-Xyz-" + t.yy + kCrLf + s2);
  // Box characters without a date: six in a row, some within a line and a full rule alone. They
  // test whether a rule without a key is taken for the end of the section.
  date("box-lines", Y + std::string(6, kSeparatorRuleByte) + kCrLf + s1 + c("│ ─ │") + kCrLf + s2 + kRule + kCrLf + s1);
  date("separator-after-1ah", Y + s1 + "\x1a" + T + s2);
  date("only-excluded", Y + session("10:05:20", "SysOp", "15 мин., 120/5") + T + s2);
  date("no-session", Y + T + s1);
  date("no-separator", T + s1);
  std::string lf = Y + s1 + T + s2;
  std::erase(lf, '\r');
  date("lf-line-ends", lf);
  for (unsigned seed = 1; seed <= 3; ++seed) {
    cases.log("date-random-lines-" + std::to_string(seed),
              Y + randomLog(seed, 1500) + Y + randomLog(seed + 10, 500) + T + randomLog(seed + 20, 500))
        .args = {"--date", t.yesterday.iso, "tornado.log"};
  }
}

// --- running and comparing ---

struct Side {
  std::string name;  // A or B
  // The wrapper's words, if any, and then the program's path. runSide puts timeout in front and
  // the case's arguments behind.
  std::vector<std::string> command;
};

struct Entry {
  char kind;  // f file, d directory, l link, o other
  std::string path;
  // Sorts by path alone, which is enough within one listing. Equality also takes in the kind, so a
  // file on one side and a directory of the same name on the other count as different and are
  // reported from both sides.
  bool operator<(const Entry& o) const { return path < o.path; }
  bool operator==(const Entry& o) const = default;
};

std::vector<Entry> listing(const fs::path& dir) {
  std::vector<Entry> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    // Asks about the entry itself and not its target, so a link is listed as a link even when it
    // points nowhere.
    const fs::file_status s = it->symlink_status();
    const char kind = fs::is_symlink(s) ? 'l' : fs::is_directory(s) ? 'd' : fs::is_regular_file(s) ? 'f' : 'o';
    // Relative to the side's directory; full paths would differ in their A and B.
    out.push_back({kind, fs::relative(it->path(), dir).string()});
  }
  // The order of a directory walk is not fixed, and sorting makes the reported differences come in
  // a steady order.
  std::sort(out.begin(), out.end());
  return out;
}

/// A file's path as the report shows it: bytes outside printable ASCII
/// as \xHH.
std::string shown(const std::string& path) {
  std::string out;
  for (const char ch : path) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7f) {
      out += ch;
    } else {
      // Room for the backslash, the x, two digits and the closing NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

const char* kindName(char kind) {
  switch (kind) {
    case 'f': return "file";
    case 'd': return "directory";
    case 'l': return "link";
    default: return "other";
  }
}

/// Where a and b first differ, as "first at byte N (A: x bytes, B: y bytes)".
std::string where(const std::string& a, const std::string& b) {
  // If one text is the start of the other, the place is just past the shorter one: "ab" and "abc"
  // first differ at byte 3. Callers ask only when the texts differ.
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "first at byte " + std::to_string(at + 1) + " (A: " + std::to_string(a.size()) +
         " bytes, B: " + std::to_string(b.size()) + " bytes)";
}

/// The first line of text, without CRs, at most 70 bytes, its control
/// characters shown as '?'.
std::string firstLine(const std::string& text) {
  // Without an LF find gives npos, and substr then takes the whole text.
  std::string line = text.substr(0, text.find('\n'));
  std::erase(line, '\r');
  line = line.substr(0, 70);
  for (char& ch : line)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
  return line;
}

/// text with every mention of dir, also as wine names it, made "CASE".
std::string withoutDir(std::string text, const std::string& dir) {
  // The directories of the two sides end in A and B, so a message with a full path would differ in
  // every case. /tmp/w/A is also looked for as Z:\tmp\w\A. dir must not be empty, or the search
  // below would find it again without end.
  std::string win = "Z:" + dir;
  std::replace(win.begin(), win.end(), '/', '\\');
  for (const std::string& d : {dir, win})
    for (std::size_t at; (at = text.find(d)) != std::string::npos;) text.replace(at, d.size(), "CASE");
  return text;
}

struct Result {
  Outcome outcome;
  fs::path dir;
};

Result runSide(const Side& side, const Case& k, const fs::path& caseDir) {
  const fs::path dir = caseDir / side.name;
  fs::create_directories(dir);
  // Directories first, since writeFile needs them: the file dvisitor.txt/x can be written only
  // once dvisitor.txt is there as a directory.
  for (const std::string& d : k.dirs) fs::create_directories(dir / d);
  for (const auto& [path, bytes] : k.files) writeFile(dir / path, bytes);
  // Stops a program that hangs after 20 seconds, with exit status 124. It stands before the
  // wrapper, so that the time limit covers the wrapper too.
  std::vector<std::string> command = {"timeout", "20"};
  command.insert(command.end(), side.command.begin(), side.command.end());
  Result r{runCommand(command, dir.string(), k.args), dir};
  r.outcome.out = withoutDir(r.outcome.out, dir.string());
  r.outcome.err = withoutDir(r.outcome.err, dir.string());
  return r;
}

/// Runs both sides on the case; prints each difference. Returns whether
/// they agree.
bool compare(const Side& a, const Side& b, const Case& k, const fs::path& caseDir) {
  // One after the other, each in a directory of its own, so neither can see or disturb the other's
  // files.
  const Result ra = runSide(a, k, caseDir), rb = runSide(b, k, caseDir);
  bool same = true;
  auto report = [&](const std::string& what) {
    std::cout << k.name << ": " << what << "\n";
    same = false;
  };
  auto status = [](const Outcome& o) {
    // A signal is put into words, so a program killed by signal 6 does not pass for one that exits
    // with status 6.
    return o.signal ? "signal " + std::to_string(o.signal) : std::to_string(o.status);
  };
  if (status(ra.outcome) != status(rb.outcome)) {
    const bool stopped = ra.outcome.status == 124 || rb.outcome.status == 124;
    report("exit status A " + status(ra.outcome) + ", B " + status(rb.outcome) +
           (stopped ? " (124: stopped after 20 s)" : ""));
  }
  if (ra.outcome.out != rb.outcome.out) report("stdout differs, " + where(ra.outcome.out, rb.outcome.out));
  if (ra.outcome.err != rb.outcome.err)
    report("stderr differs, " + where(ra.outcome.err, rb.outcome.err) + ": A \"" + firstLine(ra.outcome.err) +
           "\", B \"" + firstLine(rb.outcome.err) + "\"");
  // Taken after the run, and with the case's input files still in place, so a program that changes
  // or deletes its log or control file is noticed too.
  const std::vector<Entry> la = listing(ra.dir), lb = listing(rb.dir);
  for (const Entry& e : la)
    if (std::find(lb.begin(), lb.end(), e) == lb.end())
      report(shown(e.path) + " exists only after A (" + kindName(e.kind) + ")");
  for (const Entry& e : lb)
    if (std::find(la.begin(), la.end(), e) == la.end())
      report(shown(e.path) + " exists only after B (" + kindName(e.kind) + ")");
  for (const Entry& e : la) {
    // Bytes are compared for regular files found on both sides; what exists on one side alone has
    // been reported above.
    if (e.kind != 'f' || std::find(lb.begin(), lb.end(), e) == lb.end()) continue;
    const std::string fa = readFile(ra.dir / e.path), fb = readFile(rb.dir / e.path);
    if (fa != fb) report(shown(e.path) + " differs, " + where(fa, fb));
  }
  return same;
}

std::string executable(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a program is accepted. Both sides and gen-log are checked
  // before the first case runs.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
    fail(path + " is not an executable file");
  // The programs are started from the cases' directories, where a relative path would lead
  // elsewhere.
  return fs::absolute(path).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string genLog = GEN_LOG;
  bool keep = false, list = false;
  std::vector<std::string> wrapper[2], programs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usageError(a + " wants a value");
      // Takes the next argument as it is, even with a leading dash, and moves i past it so that
      // the loop does not read it again.
      return argv[++i];
    };
    if (a == "-h" || a == "--help") {
      std::cout << kUsageLine << kUsageText;
      return 0;
    } else if (a == "--gen-log") {
      genLog = value();
    } else if (a == "--list") {
      list = true;
    } else if (a == "--keep") {
      keep = true;
    } else if (a == "--wrapper-a") {
      wrapper[0] = words(value());
    } else if (a == "--wrapper-b") {
      wrapper[1] = words(value());
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short for this branch and counts as a program's path.
      usageError("unknown option " + a);
    } else {
      programs.push_back(a);
    }
  }
  // --list runs nothing and may leave the programs out, but one program or three are refused there
  // as well.
  if (programs.size() != 2 && !(list && programs.empty())) usageError("two programs wanted, A and B");
  // Both sides in the C locale, whatever the caller's.
  ::setenv("LC_ALL", "C", 1);
  Side sides[2] = {{"A", wrapper[0]}, {"B", wrapper[1]}};
  // Appended behind the wrapper's words. With --list and no programs the loop does nothing.
  for (std::size_t s = 0; s < programs.size(); ++s) sides[s].command.push_back(executable(programs[s]));
  // Needed even for --list, since genCases writes its logs while it makes the cases.
  genLog = executable(genLog);

  const TempDir work;
  // logs and cases must stay side by side, as the gen cases reach their logs by ../../../logs/.
  const fs::path logs = fs::path(work.path()) / "logs", caseRoot = fs::path(work.path()) / "cases";
  fs::create_directories(logs);
  fs::create_directories(caseRoot);

  // Everything is built before the first run, so two equal names or a failing gen-log end the
  // program before any difference is printed.
  Cases cases;
  genCases(cases, {genLog, logs});
  lineEndCases(cases);
  nulCases(cases);
  separatorCases(cases);
  nameCases(cases);
  excludedCases(cases);
  markerCases(cases);
  numberCases(cases);
  clockCases(cases);
  totalCases(cases);
  controlCases(cases);
  directoryCases(cases);
  commandLineCases(cases);
  randomCases(cases);
  dateCases(cases);

  // Comes after the building because the names are made there.
  if (list) {
    for (const Case& k : cases.all()) std::cout << k.name << "\n";
    return 0;
  }
  std::size_t differing = 0;
  for (const Case& k : cases.all()) {
    // A side's directory is made below this one by runSide.
    const fs::path dir = caseRoot / k.name;
    if (!compare(sides[0], sides[1], k, dir)) {
      ++differing;
    } else if (!keep) {
      std::error_code ec;
      // Cases that agree are cleared at once, which keeps the disk use of many large logs low. The
      // error code keeps a file that cannot be removed from ending the comparison with an
      // exception.
      fs::remove_all(dir, ec);
    }
  }
  // Puts the differences found so far out before a message on standard error can follow.
  std::cout.flush();
  // The logs carry the date on which they were built, while the programs ask the clock. Past
  // midnight both would find no section for today and might agree without having compared
  // anything, so such a run does not count.
  if (today().today.iso != dateText([] {
        const LocalDate t = localToday();
        return Date{t.year, t.month, t.day};
      }()))
    fail("the date changed during the comparison; run it again");
  std::cout << cases.all().size() << " cases, " << differing << " differ\n";
  if (keep) {
    // The work directory is kept: a copy outlives the TempDir.
    const fs::path kept = fs::path(work.path() + "-kept");
    // The new name is in the same parent directory, so this is a plain rename and no copying.
    fs::rename(work.path(), kept);
    // An empty directory takes the old place, so that the TempDir still finds one of its name when
    // it is destroyed.
    fs::create_directory(work.path());
    // On standard error, so that standard output holds nothing but the differences and the count.
    std::cerr << "work directory: " << kept.string() << "\n";
  }
  return differing == 0 ? 0 : 1;
}
