#pragma once
// The bulletin of today's section as the plain rules give it: every line of
// the log by the reference line rules, the first that opens the day found,
// and each line after it decoded, laid as a row and added to the totals,
// to the end of the log. The yardstick for runs on logs whose lines the
// program's reader takes in other ways (long lines, many blocks).

#include <optional>
#include <string>
#include <vector>

#include "control/control.h"
#include "log/day_section.h"
#include "log/session.h"
#include "report/report.h"
#include "support/memory_source.h"
#include "support/reference_lines.h"
#include "support/sessions.h"
#include "text/line_reader.h"

namespace dvisitor::testing_support {

/// The bulletin for control and log, or nothing where no session line
/// follows the day's separator (or there is none).
inline std::optional<std::string> plainBulletin(const std::string& control, const std::string& log,
                                                const Text& separator) {
  MemorySource controlSource(control);
  LineReader controlReader(controlSource);
  const ControlSettings settings = readControlFile(controlReader);
  const std::vector<std::string> lines = referenceLines(log);
  std::size_t i = 0;
  while (i < lines.size() && !opensDay(lines[i], separator)) ++i;
  if (i == lines.size()) return std::nullopt;
  SessionDecoder decoder(settings.excludedUser);
  const RowFormat format(settings);
  ReportTotals totals;
  std::string rows;
  for (++i; i < lines.size(); ++i) {
    Session session;
    if (!decoder.decodeLine(lines[i], session)) continue;
    rows += rowLine(session, format) + "\r\n";
    addToTotals(totals, session);
  }
  if (!decoder.sawSessionLine()) return std::nullopt;
  std::string bulletin;
  for (const Text& line : headLines(settings)) bulletin += line + "\r\n";
  bulletin += rows;
  for (const Text& line : totalsLines(totals, settings)) bulletin += line + "\r\n";
  return bulletin;
}

}  // namespace dvisitor::testing_support
