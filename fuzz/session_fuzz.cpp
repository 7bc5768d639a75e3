// Session-line decoding, the row and the totals: a row is always kRowWidth
// characters, a record has the forms the row relies on, and the only
// failures are an overflow of a number or a total and a join past the text
// limit when colour strings and fields are that long.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "check.h"
#include "log/session.h"
#include "report/report.h"
#include "base/failure.h"
#include "support/sessions.h"

using namespace dvisitor;

namespace {

bool sameTotals(const ReportTotals& a, const ReportTotals& b) {
  return a.sessions == b.sessions && a.uploadTotal == b.uploadTotal &&
         a.downloadTotal == b.downloadTotal && a.minutesTotal == b.minutesTotal;
}

/// Whether one of the row's joins passes the text limit.
bool rowTooLong(const Session& r, const ControlSettings& s) {
  auto over = [](std::size_t n) { return n > kTextLimit; };
  const std::size_t padded = std::max(r.name.size(), kColumns[0].leastText);
  return over(s.frameColour.size() + 2 + s.nameColour.size() + padded) ||
         over(s.frameColour.size() + 1) || over(s.timeColour.size() + sizeof r.loginTime) ||
         over(s.uploadColour.size() + r.upload.size()) ||
         over(s.downloadColour.size() + r.download.size()) ||
         over(s.timeColour.size() + r.minutes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  ControlSettings s;
  s.excludedUser = in.ConsumeRandomLengthString(40);
  s.frameColour = in.ConsumeRandomLengthString(8);
  s.nameColour = in.ConsumeRandomLengthString(8);
  s.timeColour = in.ConsumeRandomLengthString(8);
  s.uploadColour = in.ConsumeRandomLengthString(8);
  s.downloadColour = in.ConsumeRandomLengthString(8);
  s.totalsColour = in.ConsumeRandomLengthString(8);
  // Long colour strings, to reach the text limit.
  if (in.ConsumeBool()) s.frameColour.resize(kTextLimit - in.ConsumeIntegralInRange(0, 40), '~');
  std::string rest = in.ConsumeRemainingBytesAsString();

  SessionDecoder decoder(s.excludedUser);
  const RowFormat rows(s);
  ReportTotals totals;
  std::size_t from = 0;
  // Lines separated by CR; the reader never gives a line with a CR in it
  // except after an LF, which the decoder treats as any other byte.
  while (from <= rest.size()) {
    std::size_t cr = rest.find('\r', from);
    if (cr == std::string::npos) cr = rest.size();
    std::string line = rest.substr(from, cr - from);
    from = cr + 1;

    const bool sawBefore = decoder.sawSessionLine();
    Session r;
    bool decoded;
    try {
      decoded = decoder.decodeLine(line, r);
    } catch (const Failure& f) {
      // Only a number too large for a clock value.
      FUZZ_CHECK(f.kind() == FailureKind::Overflow);
      continue;
    }
    if (line.find(kSessionPhrase) == std::string::npos) {
      FUZZ_CHECK(!decoded);
      FUZZ_CHECK(decoder.sawSessionLine() == sawBefore);
    }
    if (!decoded) continue;

    FUZZ_CHECK(decoder.sawSessionLine());
    FUZZ_CHECK(!r.name.empty() && r.name != s.excludedUser);
    FUZZ_CHECK(r.loginTime[2] == ':' && r.loginTime[5] == ':');
    FUZZ_CHECK(r.upload.size() <= 5);
    FUZZ_CHECK(r.download.size() < 20);
    FUZZ_CHECK(r.download.find('/') == std::string::npos);

    Text row;
    try {
      row = testing_support::rowLine(r, rows);
    } catch (const Failure& f) {
      FUZZ_CHECK(f.kind() == FailureKind::IllegalCall);
      FUZZ_CHECK(rowTooLong(r, s));
      continue;
    }
    FUZZ_CHECK(!rowTooLong(r, s));
    FUZZ_CHECK(row.size() == kRowWidth);

    const ReportTotals before = totals;
    try {
      addToTotals(totals, r);
    } catch (const Failure& f) {
      FUZZ_CHECK(f.kind() == FailureKind::Overflow);
      FUZZ_CHECK(sameTotals(totals, before));  // an overflow leaves the totals as they were
      continue;
    }
    FUZZ_CHECK(totals.sessions == before.sessions + 1);
  }

  try {
    std::vector<Text> block = totalsLines(totals, s);
    FUZZ_CHECK(block.size() == 3);
    FUZZ_CHECK(block[1].size() == kRowWidth);
    FUZZ_CHECK(block[0].size() == 70 + s.frameColour.size());
  } catch (const Failure& f) {
    FUZZ_CHECK(f.kind() == FailureKind::IllegalCall);
    FUZZ_CHECK(s.frameColour.size() + 1 > kTextLimit || s.totalsColour.size() + 20 > kTextLimit);
  }
  return 0;
}
