#include "run/rows.h"

namespace dvisitor {

void writeRows(SessionDecoder& decoder, LineReader& log, const RowFormat& rows,
                                 ReportTotals& totals, ReportFile& report, CutNumbers& cuts,
                                 ControlBytes& controls) {
  Session session;  // seen in the log's buffer until the next session
  while (decoder.nextSession(log, session)) {
    report.layLine(kRowWidth, [&](char* row) {
      if (rows.layRow(session, row)) [[unlikely]] rows.noteCuts(session, cuts);
      addToTotals(totals, session);  // a row whose sums overflow is not written
    });
    if (session.controlBytes) [[unlikely]] {
      if (rows.noteControlBytes(session, controls) && controls.count == 1) controls.endsAt = log.offset();
    }
  }
}

}  // namespace dvisitor
