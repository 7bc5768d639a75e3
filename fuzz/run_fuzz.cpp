// A whole run on an in-memory platform: control file, log, previous
// report, disk space and arguments from the input. Whatever they are, the
// run ends with status 0 or 1, claims success only with the complete report
// in place, explains every silent end in one line, leaves the previous
// report alone when the control file is bad (control lines too long for
// the report's lines included), and writes no more report
// than the log's lines can give, lines of several read blocks included.
// The check of the same run ends the same way and changes no file.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "control/control.h"
#include "control/control_check.h"
#include "report/report.h"
#include "base/failure.h"
#include "cli/command_line.h"
#include "run/run.h"
#include "support/fake_platform.h"
#include "support/memory_source.h"
#include "support/reference_lines.h"
#include "support/command_tail.h"
#include "text/line_reader.h"

using namespace dvisitor;
using testing_support::FakePlatform;

namespace {

using testing_support::run;

const std::string kSuccess = " \xfe dvisitor.txt was successfully created!";
const std::string kOld = "old report";

std::size_t textBytes(const std::vector<Text>& lines) {
  std::size_t n = 0;
  for (const Text& l : lines) n += l.size() + 2;
  return n;
}

std::string joined(const std::vector<Text>& lines) {
  std::string out;
  for (const Text& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  FakePlatform p;
  const std::uint8_t flags = in.ConsumeIntegral<std::uint8_t>();
  const std::uint8_t more = in.ConsumeIntegral<std::uint8_t>();
  // A line longer than the reader's blocks: a run of one byte put into the
  // log where the input says, so that the line it lands in goes on for up
  // to four blocks and more, around a block's multiple (give or take the
  // text limit) or anywhere between.
  std::size_t longSize = 0, longAt = 0;
  char longFill = ' ';
  if (more & 0x01) {
    const std::size_t blocks = in.ConsumeIntegralInRange<std::size_t>(0, 4);
    const int beside = in.ConsumeIntegralInRange<int>(-40000, 40000);
    longSize = static_cast<std::size_t>(
        std::max<long long>(1, static_cast<long long>(blocks * LineReader::kBlockSize) + beside));
    // Blanks after a session line's fields, letters, LFs (characters of
    // the line), NULs (dropped), the separator's box byte, the phrase's
    // probe bytes.
    longFill = in.PickValueInArray({' ', 'x', '\n', '\0', '\xc4', '\xa1', ':'});
    longAt = in.ConsumeIntegral<std::uint32_t>();
  }
  static const char* const kTails[] = {"tornado.log", "  tornado.log", "", "out/t.log",
                                       "nodir/t.log", "out"};
  const std::string tail = kTails[in.ConsumeIntegralInRange<int>(0, 5)];
  if (flags & 0x80) p.date = {in.ConsumeIntegralInRange(1990, 2100),
                              in.ConsumeIntegralInRange(0, 13), in.ConsumeIntegralInRange(1, 31)};
  if (flags & 0x08) p.diskSpace = in.ConsumeIntegralInRange<std::size_t>(0, 2000);
  std::string control = in.ConsumeRandomLengthString(3000);
  if (flags & 0x40) {
    // A control line near or over the text limit, where a path, a row or
    // the totals row would pass it: the long text at the start of one of
    // the first ten lines, which the fuzzed bytes go on until their CR.
    const int line = in.ConsumeIntegralInRange(0, 9);
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(32700, 32800);
    const char fill = in.ConsumeIntegralInRange<char>('!', '~');
    std::size_t at = 0;
    for (int i = 0; i < line && at < control.size(); ++i) {
      at = control.find('\r', at);
      at = at == std::string::npos ? control.size() : at + 1;
      if (at < control.size() && control[at] == '\n') ++at;
    }
    control.insert(at, std::string(length, fill));
  }
  std::string log = in.ConsumeRemainingBytesAsString();
  if (more & 0x01) log.insert(longAt % (log.size() + 1), longSize, longFill);

  if (flags & 0x01) p.files["dvisitor.ctl"] = control;
  if (flags & 0x10) p.dirs.insert("out");
  const std::string logName = tail.find_first_not_of(' ') == std::string::npos
                                  ? "" : tail.substr(tail.find_first_not_of(' '));
  if (!(flags & 0x20) && !logName.empty()) p.files[logName] = log;

  // Where the report goes, when the control file can be read at all.
  ControlSettings settings;
  bool controlGood = false;
  std::string path;
  if (flags & 0x01) {
    MemorySource source(control);
    LineReader reader(source);
    try {
      settings = readControlFile(reader);
      path = reportPath(settings);
      checkLinesFit(settings);
      controlGood = true;
    } catch (const Failure&) {
    }
  }
  if ((flags & 0x02) && controlGood) p.files[path] = kOld;
  if ((flags & 0x04) && controlGood) p.readOnly.insert(path);
  const std::map<std::string, std::string> before = p.files;

  const int status = run(p, tail);

  FUZZ_CHECK(status == 0 || status == 1);
  bool success = false;
  for (const std::string& l : p.screen) success = success || l == kSuccess;
  if (!controlGood) {
    FUZZ_CHECK(status == 1);
    FUZZ_CHECK(p.files == before);  // a bad control file costs nothing
  }
  // Standard error: warnings, where the control file is good (a control
  // line in another code page, control line 1, numbers the bulletin cuts,
  // session lines that cannot be read or may be misread, sessions behind an
  // LF, control bytes in rows, a day that opens again, a Ctrl-Z before the
  // log's end), then at most one line that says why the run ended as it did.
  std::vector<std::string> said;
  for (const std::string& line : p.errors) {
    if (line.rfind("warning: ", 0) != 0) {
      said.push_back(line);
      continue;
    }
    FUZZ_CHECK(controlGood && said.empty());
    FUZZ_CHECK(line == "warning: dvisitor.ctl " + reportDirWarning(settings.reportDir) ||
               line.find(" reads as UTF-8, but ") != std::string::npos ||
               line.find(" reads as Windows-1251 text ") != std::string::npos ||
               line.find(" reads as KOI8-R text ") != std::string::npos ||
               line.rfind("warning: a number is cut in the bulletin: ", 0) == 0 ||
               line.rfind("warning: a session line cannot be read and is left out of the "
                          "bulletin: ", 0) == 0 ||
               line.rfind("warning: the transfer counts of a session line may be misread: ", 0) == 0 ||
               line.rfind("warning: a line of the day holds an LF without a CR, ", 0) == 0 ||
               line.rfind("warning: a row of the bulletin holds a control byte, ", 0) == 0 ||
               line.rfind("warning: the day opens again after another day's separator: ", 0) == 0 ||
               line.find(" ends at a Ctrl-Z (1Ah) after line ") != std::string::npos);
  }
  FUZZ_CHECK(said.size() <= 1);
  if (status == 1) {
    FUZZ_CHECK(!success);
    if (p.screen.size() == 1) FUZZ_CHECK(said.size() == 1);  // a silent end explains itself
  }
  if (status == 0) {
    FUZZ_CHECK(controlGood && !logName.empty());
    if (success) {
      FUZZ_CHECK(said.empty());
    } else {
      // An empty day leaves no report, and says why.
      FUZZ_CHECK(p.screen == std::vector<std::string>{"<clear>"});
      FUZZ_CHECK(p.files.count(path) == 0);
      FUZZ_CHECK(said.size() == 1 && said[0].rfind("no bulletin for ", 0) == 0);
    }
  }
  // A check cannot foresee a disk that fills up; everything else it can.
  if (!(flags & 0x08)) {
    FakePlatform q;
    q.files = before;
    q.dirs = p.dirs;
    q.readOnly = p.readOnly;
    q.date = p.date;
    FUZZ_CHECK(run(q, "--check " + tail) == status);
    FUZZ_CHECK(q.files == before);
    FUZZ_CHECK(q.errors == p.errors);
  }
  if (!controlGood) return 0;

  // The report's size: head, rows of kRowWidth characters, totals block.
  const std::vector<Text> head = headLines(settings);
  const std::vector<Text> closing = totalsLines(ReportTotals{}, settings);
  const std::size_t lines = testing_support::referenceLines(log).size();
  auto report = p.files.find(path);
  if (report != p.files.end() && report->second != kOld) {
    FUZZ_CHECK(report->second.size() <= textBytes(head) + lines * (kRowWidth + 2) + textBytes(closing));
  }
  if (success) {
    FUZZ_CHECK(status == 0);
    FUZZ_CHECK(report != p.files.end());
    const std::string& r = report->second;
    const std::size_t headBytes = textBytes(head), endBytes = textBytes(closing);
    FUZZ_CHECK(r.size() >= headBytes + endBytes);
    FUZZ_CHECK(r.compare(0, headBytes, joined(head)) == 0);
    const std::size_t rows = r.size() - headBytes - endBytes;
    FUZZ_CHECK(rows % (kRowWidth + 2) == 0);
    for (std::size_t at = headBytes + kRowWidth; at < headBytes + rows; at += kRowWidth + 2)
      FUZZ_CHECK(r.compare(at, 2, "\r\n") == 0);
    const std::string middle = closing[0] + "\r\n";
    const std::string bottom = closing[2] + "\r\n";
    FUZZ_CHECK(r.compare(headBytes + rows, middle.size(), middle) == 0);
    FUZZ_CHECK(r.compare(r.size() - bottom.size(), bottom.size(), bottom) == 0);
    FUZZ_CHECK(r.compare(r.size() - bottom.size() - 2, 2, "\r\n") == 0);
  }
  return 0;
}
