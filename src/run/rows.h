#pragma once
// The report's rows from today's lines: each session line of the log read
// on decoded and laid as a row, its values added to the totals, until the
// log or the day's section ends. Either in turn, line by line, or with
// helper threads that decode and lay batches of the lines the search
// finds while the run's thread reads on; both give the same report bytes,
// the same totals and the same failure at the same row.

#include "log/session.h"
#include "report/report.h"
#include "report/report_file.h"
#include "text/line_reader.h"

namespace dvisitor {

/// The rows in turn: the search, the decoder and the row in one loop. The
/// numbers the rows' columns cut are noted in cuts.
void writeRowsInTurn(SessionDecoder& decoder, LineReader& log, const RowFormat& rows,
                     ReportTotals& totals, ReportFile& report, CutNumbers& cuts);

/// The same with helper threads beside the run's own (at least one):
/// from the reader's place on, the run's thread reads the log (whose next
/// bytes after the reader's block are source's) in pieces of whole lines
/// and hands them to the helpers, which search, decode and lay each piece
/// as the run in turn would; it takes the pieces back in their order,
/// adds to the totals and writes the rows. A failure is thrown after the
/// rows before it are written, as in turn. False, with nothing read, when
/// no thread can be started. The pieces are read pieceSize bytes at a
/// time (the tests make them small).
bool writeRowsWithHelpers(SessionDecoder& decoder, LineReader& log, ByteSource& source,
                          const RowFormat& rows, ReportTotals& totals, ReportFile& report,
                          CutNumbers& cuts, unsigned helpers,
                          std::size_t pieceSize = LineReader::kBlockSize);

/// How many helpers a run takes on this many processors: none on one, or
/// where the C++ library has no threads.
unsigned rowHelpers(unsigned processors);

}  // namespace dvisitor
