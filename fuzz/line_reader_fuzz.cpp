// The line reader and the separator search against the plain line rules.
//
// Input: byte 0 picks the reader's buffer size, byte 1 how the source hands
// out its bytes, byte 2 the mode (bits 0 and 3: a run of bytes long enough
// to pass the text limit; bit 1: look for another day's separator; bit 2:
// read without asking atEnd first; bit 4: an excluded user; bit 5: the
// section ends at another day's separator, as for --date); the rest is the
// file. After the separator search the session scan (lines passed over
// unread, lines seen in the buffer) must decode the same sessions as
// decoding every line, and the log's survey, fed in pieces, must give what
// its lines give.

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "log/day_section.h"
#include "log/session.h"
#include "base/failure.h"
#include "support/reference_lines.h"
#include "support/sessions.h"
#include "support/survey_by_lines.h"

using namespace dvisitor;
using dvisitor::fuzzing::ChunkedSource;

namespace {

std::size_t bufferSize(std::uint8_t b) {
  if (b < 200) return 1u + b;              // every small size, so lines straddle refills
  return std::size_t{1} << (8 + (b - 200) % 12);  // 256 ... 512 KiB
}

bool pastEndFails(LineReader& reader) {
  try {
    reader.readLine();
  } catch (const Failure& f) {
    return f.kind() == FailureKind::PastEnd;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t buffer = bufferSize(data[0]);
  const unsigned pattern = data[1] == 0 ? 0u : data[1] * 0x9E3779B1u;
  const std::uint8_t mode = data[2];
  std::string file(reinterpret_cast<const char*>(data) + 3, size - 3);
  if ((mode & 9) == 9 && !file.empty()) {
    // A run of the file's first byte, long enough to pass the text limit,
    // at a place the second byte picks.
    std::size_t at = data[1] % (file.size() + 1);
    file.insert(at, kTextLimit + 1 + data[0] % 64, file[0]);
  }
  const std::vector<std::string> expected = testing_support::referenceLines(file);

  // Every line, asking atEnd before each read as the run does, or reading
  // until the reader refuses.
  {
    ChunkedSource source(file, pattern);
    LineReader reader(source, buffer);
    const bool ask = (mode & 4) == 0;
    std::size_t i = 0;
    if (ask) {
      while (!reader.atEnd()) {
        FUZZ_CHECK(i < expected.size());
        Text line = reader.readLine();
        if (line != expected[i]) {
          std::fprintf(stderr, "line %zu: got \"%s\", expected \"%s\"\n", i,
                       fuzzing::shown(line).c_str(), fuzzing::shown(expected[i]).c_str());
          std::abort();
        }
        ++i;
      }
      FUZZ_CHECK(i == expected.size());
      FUZZ_CHECK(reader.atEnd());
      FUZZ_CHECK(pastEndFails(reader));
    } else {
      for (; i < expected.size(); ++i) FUZZ_CHECK(reader.readLine() == expected[i]);
      FUZZ_CHECK(pastEndFails(reader));
      FUZZ_CHECK(reader.atEnd());
    }
  }

  // The separator search stops after the first line that starts with the
  // separator and leaves the reader on the line after it.
  {
    const Date day = (mode & 2) ? Date{2003, 3, 1} : Date{2026, 12, 23};
    const Text separator = daySeparator(makeDayKey(day));
    std::size_t at = 0;
    while (at < expected.size() && expected[at].compare(0, 27, separator) != 0) ++at;
    const bool present = at < expected.size();

    ChunkedSource source(file, pattern);
    LineReader reader(source, buffer);
    const bool found = seekToday(reader, separator);
    if (found != present) {
      std::fprintf(stderr, "seekToday said %d, the lines say %d\n", found, present);
      std::abort();
    }
    for (std::size_t i = present ? at + 1 : expected.size(); i < expected.size(); ++i) {
      FUZZ_CHECK(!reader.atEnd());
      FUZZ_CHECK(reader.readLine() == expected[i]);
    }
    FUZZ_CHECK(reader.atEnd());
  }

  // The session scan after the separator, as the run does it, against
  // decoding every remaining line. A failure must come at the same session.
  {
    const Text separator = daySeparator(makeDayKey(Date{2026, 12, 23}));
    ControlSettings settings;
    if (mode & 16) settings.excludedUser = "Sysop";
    const bool dayOnly = (mode & 32) != 0;
    std::size_t at = 0;
    while (at < expected.size() && expected[at].compare(0, 27, separator) != 0) ++at;

    std::vector<testing_support::SessionCopy> plain;
    int plainFailure = -1;
    SessionDecoder plainDecoder(settings.excludedUser);
    try {
      for (std::size_t i = at + 1; i < expected.size(); ++i) {
        const std::string_view key = separatorDayKey(expected[i]);
        if (dayOnly && !key.empty() && key != dayKeyOf(separator)) break;
        Session session;
        if (plainDecoder.decodeLine(expected[i], session))
          plain.push_back(testing_support::copyOf(session));
      }
    } catch (const Failure& f) {
      plainFailure = static_cast<int>(f.kind());
    }

    std::vector<testing_support::SessionCopy> fast;
    int fastFailure = -1;
    SessionDecoder fastDecoder(settings.excludedUser);
    if (dayOnly) fastDecoder.endSectionAtOtherDay(separator);
    ChunkedSource source(file, pattern);
    LineReader reader(source, buffer);
    try {
      if (seekToday(reader, separator)) {
        Session session;
        while (fastDecoder.nextSession(reader, session))
          fast.push_back(testing_support::copyOf(session));
      }
    } catch (const Failure& f) {
      fastFailure = static_cast<int>(f.kind());
    }
    FUZZ_CHECK(fastFailure == plainFailure);
    FUZZ_CHECK(fast == plain);
    FUZZ_CHECK(fastDecoder.sawSessionLine() == plainDecoder.sawSessionLine());
  }

  // The survey, fed the file in the source's pieces, against the lines
  // read whole and judged.
  {
    const Text separator = daySeparator(makeDayKey((mode & 2) ? Date{2003, 3, 1} : Date{2026, 12, 23}));
    ChunkedSource pieces(file, pattern);
    StringSource whole(file);
    const LogSurvey got = surveyLog(pieces, separator);
    const LogSurvey want = testing_support::surveyLogByLines(whole, separator);
    FUZZ_CHECK(got.lines == want.lines && got.separatorLine == want.separatorLine &&
               got.nextDayLine == want.nextDayLine && got.nextDayKey == want.nextDayKey &&
               got.separators == want.separators && got.lastSeparatorLine == want.lastSeparatorLine &&
               got.lastSeparatorKey == want.lastSeparatorKey && got.crEndsALine == want.crEndsALine &&
               got.lineFeed == want.lineFeed && got.looksLikeUtf8 == want.looksLikeUtf8);
  }
  return 0;
}
