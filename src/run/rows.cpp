#include "run/rows.h"

namespace dvisitor {

// A function of its own, kept out of the run's stages: there the
// optimiser, the stages being large, leaves the decoder's nextSession a
// call, whose register saves and restores come with every session; here
// it takes it in, and the search, the decoder and the row are one loop.
[[gnu::noinline]] void writeRows(SessionDecoder& decoder, LineReader& log, const RowFormat& rows,
                                 ReportTotals& totals, ReportFile& report, CutNumbers& cuts) {
  Session session;  // seen in the log's buffer until the next session
  while (decoder.nextSession(log, session)) {
    report.layLine(RowFormat::kWidth, [&](char* row) {
      if (rows.layRow(session, row)) [[unlikely]] rows.noteCuts(session, cuts);
      addToTotals(totals, session);  // a row whose sums overflow is not written
    });
  }
}

}  // namespace dvisitor
