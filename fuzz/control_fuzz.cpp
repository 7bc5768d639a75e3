// The control-file reader against the plain line rules: whole groups of ten
// lines, the last one wins; anything else is a past-end failure.

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "control/control.h"
#include "base/failure.h"
#include "support/reference_lines.h"

using namespace dvisitor;
using dvisitor::fuzzing::ChunkedSource;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> lines = testing_support::referenceLines(file);

  ChunkedSource source(file, data[0] * 0x9E3779B1u);
  LineReader reader(source, 1u + data[0] % 64);
  ControlSettings s;
  try {
    s = readControlFile(reader);
  } catch (const Failure& f) {
    FUZZ_CHECK(f.kind() == FailureKind::PastEnd);
    FUZZ_CHECK(lines.size() % 10 != 0);
    return 0;
  }
  FUZZ_CHECK(lines.size() % 10 == 0);
  FUZZ_CHECK(reader.atEnd());
  const std::size_t g = lines.size() < 10 ? lines.size() : lines.size() - 10;
  auto line = [&](std::size_t i) { return lines.empty() ? std::string() : lines[g + i]; };
  // A byte order mark at the start of the file is no part of line 1.
  std::string first = line(0);
  if (g == 0) first.erase(0, byteOrderMarkSize(byteOrderMark(first)));
  FUZZ_CHECK(s.reportDir == first);
  FUZZ_CHECK(s.excludedUser == line(1));
  FUZZ_CHECK(s.frameColour == line(2));
  FUZZ_CHECK(s.headingColour == line(3));
  FUZZ_CHECK(s.nameColour == line(4));
  FUZZ_CHECK(s.uploadColour == line(5));
  FUZZ_CHECK(s.downloadColour == line(6));
  FUZZ_CHECK(s.timeColour == line(7));
  FUZZ_CHECK(s.totalsColour == line(9));

  try {
    Text path = reportPath(s);
    FUZZ_CHECK(path == s.reportDir + "dvisitor.txt");
  } catch (const Failure& f) {
    FUZZ_CHECK(f.kind() == FailureKind::IllegalCall);
    FUZZ_CHECK(s.reportDir.size() + 12 > kTextLimit);
  }
  return 0;
}
