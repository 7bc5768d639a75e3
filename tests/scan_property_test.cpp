// The reader's skipping against the plain line rules, on many generated
// logs dense in the bytes and texts that matter: CR, LF, NUL, 1Ah,
// separators whole, cut and with NULs inside, session phrases and session
// lines, lines around the text limit and lines longer than the largest
// buffer. Each log is read with buffers of many sizes, so that block ends
// fall everywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "log/day_section.h"
#include "log/session.h"
#include "report/report.h"
#include "report/report_file.h"
#include "run/rows.h"
#include "base/failure.h"
#include "text/line_reader.h"
#include "support/command_tail.h"
#include "support/cp866.h"
#include "support/fake_platform.h"
#include "support/memory_source.h"
#include "support/reference_lines.h"
#include "support/sessions.h"

namespace dvisitor {
namespace {

using testing_support::cp866;
using testing_support::referenceLines;

const Text kSeparator = daySeparator(makeDayKey({2002, 12, 21}));
const Text kYesterday = daySeparator(makeDayKey({2002, 12, 20}));
const Text kPhrase(kSessionPhrase);

const std::size_t kBufferSizes[] = {1, 2, 3, 5, 16, 17, 26, 27, 28, 29, 64, 333, 4096, 1 << 16};

/// Random logs built from pieces that stress the line rules.
class LogMaker {
 public:
  explicit LogMaker(unsigned seed) : rng_(seed) {}

  std::string make() {
    std::string log;
    int pieces = below(60);
    bool longLines = below(8) == 0;
    for (int i = 0; i < pieces; ++i) log += piece(longLines);
    return log;
  }

 private:
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  /// text with a NUL put in at a random place
  std::string withNul(std::string text) {
    text.insert(static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1)), 1, '\0');
    return text;
  }

  std::string sessionLine() {
    static const char* const names[] = {"Ivan", "SysOp", "Anna Petrova", "A", "x з y",
                                        "Somebody With A Long Name"};
    // clock fields of digits and of other characters; minutes that borrow an
    // hour, go back past midnight, are fractions or too large for the clock;
    // transfer counts that are not plain digits
    static const char* const hours[] = {"10", "00", "23", " 9", "ab", "1"};
    static const char* const tails[] = {
        "15 мин., 120/5", "65 мин., 7/300", " мин., 1/2", "3 мин., 12", "9 ми", "",
        "1E999 мин., 1/1", "1500 мин., 7/3", "5.5 мин., 1/2", "-3 мин., 4/5",
        "12 мин., 5 Kb/7 Kb", "3 мин., 99999999999999999999/1", "0 мин., &H1F/1 2",
        "1 мин., 1/12345678", "2 мин., 1,5 Мб/3", "1234567 мин., 1/1"};
    std::string line = "  " + std::string(hours[below(6)]) + ":0" + std::to_string(below(10)) +
                       ":20 " + names[below(6)] + " закончил работу: " + tails[below(16)];
    return cp866(line);
  }

  std::string piece(bool longLines) {
    switch (below(24)) {
      case 0: case 1: return "\r";
      case 2: case 3: return "\n";
      case 4: return std::string(1, '\0');
      case 5: return below(6) == 0 ? "\x1a" : "\r\n";
      case 6: case 7: return "\r\n";
      case 8: return "\n\r";
      case 9: return "a";
      case 10: return " ";
      case 11: case 12: return kSeparator;
      case 13: return kYesterday;
      case 14: return kSeparator.substr(0, static_cast<std::size_t>(below(27)));
      case 15: return kSeparator.substr(static_cast<std::size_t>(below(27)));
      case 16: return withNul(kSeparator);
      case 17: case 18: return sessionLine();
      case 19: return below(2) ? kPhrase : kPhrase.substr(1);
      case 20: return withNul(kPhrase);
      case 21: return cp866(below(2) ? " з" : "ми") + (below(2) ? "/" : "7");
      case 22: return "  10:05:20 ";
      default:
        if (!longLines) return "\xc4";
        // Now and then longer than the largest buffer, so that a line goes
        // on over several of its blocks.
        if (below(5) == 0) return std::string((1 << 16) + static_cast<std::size_t>(below(1 << 16)), 'y');
        // Around the text limit, so the separator or the phrase falls just
        // before or just after the cut.
        return std::string(kTextLimit - 40 + static_cast<std::size_t>(below(60)), 'y');
    }
  }

  std::mt19937 rng_;
};

std::string describe(const Session& s) {
  const testing_support::SessionCopy r = testing_support::copyOf(s);
  return r.name + "|" + r.loginTime + "|" + r.upload + "|" + r.download + "|" + r.minutes +
         "|" + std::to_string(r.uploadValue) + "|" + std::to_string(r.downloadValue) + "|" +
         std::to_string(r.minutesValue);
}

/// What a run makes of a log: whether today's separator was found, the
/// lines after it, the decoded records, the report rows and totals, and the
/// decoder's end.
struct Outcome {
  bool found = false;
  std::vector<std::string> rest;
  std::vector<std::string> records;
  std::vector<std::string> rows;
  std::string totals;
  bool sawSessionLine = false;
  std::optional<FailureKind> failure;
  /// The numbers cut, where the run gets to name them: without a failure.
  std::string cuts;

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "found " << o.found << ", rest " << testing::PrintToString(o.rest) << ", records "
      << testing::PrintToString(o.records) << ", rows " << testing::PrintToString(o.rows)
      << ", totals " << o.totals << ", sawSessionLine " << o.sawSessionLine
      << ", failure " << (o.failure ? static_cast<int>(*o.failure) : -1) << ", cuts " << o.cuts;
}

ControlSettings settings() {
  ControlSettings s;
  s.excludedUser = "SysOp";
  s.frameColour = "@F@";
  s.nameColour = "@N@";
  s.uploadColour = "@U@";
  s.downloadColour = "@D@";
  s.timeColour = "@T@";
  return s;
}

std::string describe(const CutNumbers& c) {
  return std::to_string(c.count) + "|" + c.caller + "|" + std::string(c.column) + "|" + c.number +
         "|" + c.shown;
}

std::string describe(const ReportTotals& t) {
  return std::to_string(t.sessions) + "|" + std::to_string(t.uploadTotal) + "|" +
         std::to_string(t.downloadTotal) + "|" + std::to_string(t.minutesTotal);
}

/// The plain way: every line by the reference rules, each one compared
/// and decoded; for a day other than today (dayOnly), up to the first
/// separator line of another day.
Outcome plainOutcome(const std::string& log, bool dayOnly) {
  Outcome out;
  std::vector<std::string> lines = referenceLines(log);
  std::size_t i = 0;
  while (i < lines.size() && !out.found) out.found = lines[i++].substr(0, 27) == kSeparator;
  out.rest.assign(lines.begin() + static_cast<long>(i), lines.end());
  SessionDecoder decoder(settings().excludedUser);
  const RowFormat rows(settings());
  ReportTotals totals;
  CutNumbers cuts;
  try {
    for (const std::string& line : out.rest) {
      const std::string_view key = separatorDayKey(line);
      if (dayOnly && !key.empty() && key != dayKeyOf(kSeparator)) break;
      Session session;
      if (decoder.decodeLine(line, session)) {
        out.records.push_back(describe(session));
        Text row = testing_support::rowLine(session, rows);
        rows.noteCuts(session, cuts);  // the rule, for every row
        addToTotals(totals, session);
        out.rows.push_back(row);
      }
    }
  } catch (const Failure& f) {
    out.failure = f.kind();
  }
  out.totals = describe(totals);
  out.sawSessionLine = decoder.sawSessionLine();
  if (!out.failure) out.cuts = describe(cuts);
  return out;
}

/// The program's way, with the given buffer size.
Outcome programOutcome(const std::string& log, std::size_t bufferSize, bool dayOnly) {
  Outcome out;
  {
    MemorySource source(log);
    LineReader reader(source, bufferSize);
    out.found = seekToday(reader, kSeparator);
    while (!reader.atEnd()) out.rest.push_back(reader.readLine());
  }
  MemorySource source(log);
  LineReader reader(source, bufferSize);
  seekToday(reader, kSeparator);
  // As the run does it: lines seen in the buffer, sessions seen in them.
  const ControlSettings s = settings();
  SessionDecoder decoder(s.excludedUser);
  if (dayOnly) decoder.endSectionAtOtherDay(kSeparator);
  const RowFormat rows(s);
  ReportTotals totals;
  CutNumbers cuts;
  Session session;
  Text row(kRowWidth, ' ');
  try {
    while (decoder.nextSession(reader, session)) {
      out.records.push_back(describe(session));
      if (rows.layRow(session, row.data())) rows.noteCuts(session, cuts);
      addToTotals(totals, session);
      out.rows.push_back(row);
    }
  } catch (const Failure& f) {
    out.failure = f.kind();
  }
  out.totals = describe(totals);
  out.sawSessionLine = decoder.sawSessionLine();
  if (!out.failure) out.cuts = describe(cuts);
  return out;
}

/// A report held in memory.
class HeldReport : public DraftFile {
 public:
  explicit HeldReport(std::string& bytes) : bytes_(bytes) {}
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  void close() override {}
  void putInPlace() override {}
  void removeTarget() override {}

 private:
  std::string& bytes_;
};

/// A log whose read number failAt (from 1) fails, as a failing disk's
/// does; 0: none.
class FailingSource : public ByteSource {
 public:
  FailingSource(const std::string& log, int failAt) : source_(log), failAt_(failAt) {}
  std::size_t read(char* buf, std::size_t size) override {
    if (++reads_ == failAt_) throw Failure(FailureKind::Io, "cannot read log: I/O error");
    return source_.read(buf, size);
  }

 private:
  MemorySource source_;
  int failAt_;
  int reads_ = 0;
};

/// The run's way with the rows, after a reader of bufferSize found today,
/// on a log whose read number failAt fails (0: none). The rows as the
/// report holds them, each with its line end.
Outcome rowsOutcome(const std::string& log, std::size_t bufferSize, bool dayOnly, int failAt) {
  Outcome out;
  FailingSource source(log, failAt);
  const ControlSettings s = settings();
  SessionDecoder decoder(s.excludedUser);
  if (dayOnly) decoder.endSectionAtOtherDay(kSeparator);
  const RowFormat rows(s);
  ReportTotals totals;
  CutNumbers cuts;
  ControlBytes controls;
  std::string bytes;
  {
    ReportFile report(std::make_unique<HeldReport>(bytes));
    try {
      LineReader reader(source, bufferSize);
      out.found = seekToday(reader, kSeparator);
      writeRows(decoder, reader, rows, totals, report, cuts, controls);
    } catch (const Failure& f) {
      out.failure = f.kind();
    }
    report.putInPlace();
  }
  constexpr std::size_t kRowBytes = kRowWidth + 2;
  EXPECT_EQ(bytes.size() % kRowBytes, 0u);
  for (std::size_t at = 0; at + kRowBytes <= bytes.size(); at += kRowBytes) {
    EXPECT_EQ(bytes.substr(at + kRowWidth, 2), "\r\n");
    out.rows.push_back(bytes.substr(at, kRowWidth));
  }
  out.totals = describe(totals);
  out.sawSessionLine = decoder.sawSessionLine();
  if (!out.failure) out.cuts = describe(cuts);
  return out;
}

/// Lines read with skipLinesWithout(pattern, probe) before each one.
std::vector<std::string> skippingLines(const std::string& log, std::size_t bufferSize,
                                       std::string_view pattern, std::size_t probe) {
  MemorySource source(log);
  LineReader reader(source, bufferSize);
  std::vector<std::string> lines;
  while (reader.skipLinesWithout(pattern, probe)) lines.push_back(reader.readLine());
  return lines;
}

std::vector<std::string> holding(const std::vector<std::string>& lines,
                                 std::string_view pattern) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.find(pattern) != std::string::npos) out.push_back(line);
  return out;
}

/// Whether every line of part is a line of whole, in the same order.
bool inOrder(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t at = 0;
  for (const std::string& line : part) {
    while (at < whole.size() && whole[at] != line) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

TEST(LineReaderProperty, SkippingAgreesWithThePlainRules) {
  // The search by each byte of the pattern in turn: the separator's by its
  // box byte and the phrase's by its "ч" among them.
  const std::string patterns[] = {kSeparator, kPhrase.substr(1), "a", "\n\r", "\xc4\xc4", "ab", "\r\n\r"};
  int found = 0, withRows = 0, cutShort = 0, longerThanBuffers = 0;
  const std::string longest(kBufferSizes[std::size(kBufferSizes) - 1], 'y');  // as long as the largest buffer
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    const std::string log = LogMaker(seed).make();
    longerThanBuffers += log.find(longest) != std::string::npos;
    const std::vector<std::string> lines = referenceLines(log);
    const Outcome plain = plainOutcome(log, false);
    const Outcome day = plainOutcome(log, true);  // as for a day other than today
    found += plain.found;
    withRows += !plain.rows.empty();
    cutShort += day.rows.size() < plain.rows.size();
    for (std::size_t size : kBufferSizes) {
      if (size < 16 && log.size() > 4096) continue;  // long lines: time, not cover
      SCOPED_TRACE("seed " + std::to_string(seed) + ", buffer " + std::to_string(size));
      ASSERT_EQ(programOutcome(log, size, false), plain) << testing::PrintToString(log);
      ASSERT_EQ(programOutcome(log, size, true), day) << "day only " << testing::PrintToString(log);
      for (const std::string& pattern : patterns) {
        std::vector<std::string> read = skippingLines(log, size, pattern, seed % pattern.size());
        ASSERT_TRUE(inOrder(read, lines)) << testing::PrintToString(pattern);
        ASSERT_EQ(holding(read, pattern), holding(lines, pattern))
            << testing::PrintToString(pattern);
      }
    }
  }
  // The generator must keep reaching the cases that matter.
  EXPECT_GT(found, 500) << found;
  EXPECT_GT(withRows, 150) << withRows;
  EXPECT_GT(cutShort, 30) << cutShort;
  EXPECT_GT(longerThanBuffers, 20) << longerThanBuffers;
}

// A read that fails in the middle of the log: the report keeps the rows of
// the lines read whole before the error (the plain rules' rows of the bytes
// read, but for the last line, which the error may have cut), and the run
// fails with the read's error; where the section or a row's failure ended
// it before, it ends as the plain rules say, the numbers its columns cut
// noted as the rule notes them. The reads are of the same
// size, so that each fails at the same place of the log.
TEST(RowsProperty, AReadErrorKeepsTheRowsReadBeforeIt) {
  int failed = 0, withCuts = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    const std::string log = LogMaker(seed).make();
    for (std::size_t piece : {64, 333, 4096}) {
      if (piece < 4096 && log.size() > 4096) continue;
      for (int failAt : {1, 2, 3, 5, 8}) {
        for (bool dayOnly : {false, true}) {
          SCOPED_TRACE("seed " + std::to_string(seed) + ", piece " + std::to_string(piece) +
                       ", read " + std::to_string(failAt) + (dayOnly ? ", day only" : ""));
          Outcome whole = plainOutcome(log, dayOnly);
          whole.records.clear();
          whole.rest.clear();
          const Outcome broken = rowsOutcome(log, piece, dayOnly, failAt);
          ASSERT_LE(broken.rows.size(), whole.rows.size()) << testing::PrintToString(log);
          ASSERT_TRUE(std::equal(broken.rows.begin(), broken.rows.end(), whole.rows.begin()))
              << testing::PrintToString(log);
          if (broken.failure != FailureKind::Io) {
            ASSERT_EQ(broken, whole) << testing::PrintToString(log);
            withCuts += !whole.cuts.empty() && whole.cuts[0] != '0';
            continue;
          }
          ++failed;
          const std::size_t read = piece * static_cast<std::size_t>(failAt - 1);
          const Outcome before = plainOutcome(log.substr(0, read), dayOnly);
          ASSERT_LE(broken.rows.size(), before.rows.size()) << testing::PrintToString(log);
          ASSERT_GE(broken.rows.size() + 1, before.rows.size()) << testing::PrintToString(log);
        }
      }
    }
  }
  EXPECT_GT(failed, 1000) << failed;
  EXPECT_GT(withCuts, 10) << withCuts;  // rows whose numbers their columns cut
}

/// Logs in the BBS's own form: days in order, each its separator, event
/// lines and session lines as the BBS writes them (CR LF, "мин., "), the
/// sysop's among them now and then.
std::string bbsFormLog(std::mt19937& rng, int lastDay) {
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  static const char* const names[] = {"Ivan", "Sysop", "Анна Петрова", "Petr злой", "Дмитрий К.",
                                      "Somebody With A Long Name", "A"};
  static const char* const events[] = {"вошел в систему", "Скачал файл FILE.ZIP", "Конец звонка",
                                       "Начало работы: 300 бод", "закончил", "работу: мин., /"};
  std::string log;
  for (int day = lastDay - 1 - below(3); day <= lastDay; ++day) {
    log += daySeparator(makeDayKey({2026, 12, day})) + "\r\n";
    for (int n = below(30); n > 0; --n) {
      char clock[16];
      std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", below(24), below(60), below(60));
      if (below(3) == 0) {
        log += cp866("  " + std::string(clock) + " " + events[below(6)]) + "\r\n";
      } else {
        log += cp866("  " + std::string(clock) + " " + names[below(7)] + " закончил работу: " +
                     std::to_string(below(300)) + " мин., " + std::to_string(below(100000)) + "/" +
                     std::to_string(below(100000))) +
               "\r\n";
      }
    }
  }
  return log;
}

// No warning on the BBS's own logs: today's run and a run for each earlier
// day of the log say nothing on standard error.
TEST(RunProperty, TheBbsOwnLogsDrawNoWarning) {
  std::mt19937 rng(20270103);
  for (int round = 0; round < 300; ++round) {
    const std::string log = bbsFormLog(rng, 23);
    for (const char* tail : {"t.log", "--date 2026-12-22 t.log", "--date 2026-12-21 t.log"}) {
      testing_support::FakePlatform p;
      p.files["dvisitor.ctl"] = "\r\nSysop\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
      p.files["t.log"] = log;
      testing_support::run(p, tail);
      EXPECT_EQ(p.errors.size(), p.files.count("dvisitor.txt") ? 0u : 1u)
          << tail << "\n" << testing::PrintToString(p.errors);
      if (p.files.count("dvisitor.txt") == 0 && !p.errors.empty()) {
        EXPECT_EQ(p.errors[0].rfind("no bulletin for ", 0), 0u) << p.errors[0];
      }
    }
  }
}

}  // namespace
}  // namespace dvisitor
