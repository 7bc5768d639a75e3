#pragma once
// Sessions as tests keep them: the texts copied out of the line they were
// seen in, so that they outlive it.

#include <ostream>
#include <string>

#include "log/session.h"
#include "report/report.h"

namespace dvisitor::testing_support {

struct SessionCopy {
  std::string name, loginTime, minutes, download, upload;
  double uploadValue = 0, downloadValue = 0, minutesValue = 0;
  bool operator==(const SessionCopy&) const = default;
};

inline void PrintTo(const SessionCopy& s, std::ostream* os) {
  *os << '"' << s.name << "\" " << s.loginTime << " \"" << s.minutes << "\" \"" << s.download
      << "\"/\"" << s.upload << "\" " << s.minutesValue << " " << s.downloadValue << " "
      << s.uploadValue;
}

inline SessionCopy copyOf(const Session& s) {
  return {std::string(s.name), std::string(s.loginTime, 8), std::string(s.minutes),
          std::string(s.download), std::string(s.upload), s.uploadValue, s.downloadValue,
          s.minutesValue};
}

/// The row of a session as a text.
inline Text rowLine(const Session& session, const RowFormat& rows) {
  Text row(kRowWidth, '?');
  rows.layRow(session, row.data());
  return row;
}

}  // namespace dvisitor::testing_support
