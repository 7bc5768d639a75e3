#pragma once
// The report's rows from today's lines: each session line of the log read
// on is decoded and laid as a row, and its values added to the totals,
// until the log or the day's section ends.

#include "log/session.h"
#include "report/report.h"
#include "report/report_file.h"
#include "text/line_reader.h"

namespace dvisitor {

/// The search, the decoder and the row in one loop. The numbers the rows'
/// columns cut are noted in cuts, the rows that show a byte below 20h in
/// controls. A failure (a text limit, a clock out of
/// range, a total that overflows, a read error) comes out after the rows
/// before it are written; where it is the line's own (a number, a total, a
/// text limit), the decoder's caller() names the line's caller.
void writeRows(SessionDecoder& decoder, LineReader& log, const RowFormat& rows,
               ReportTotals& totals, ReportFile& report, CutNumbers& cuts,
               ControlBytes& controls);

}  // namespace dvisitor
