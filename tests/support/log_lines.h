#pragma once
// Log lines for the end-to-end tests, which run the program on today's date.

#include <string>

#include "log/day_section.h"
#include "support/cp866.h"
#include "support/program.h"

namespace dvisitor::testing_support {

/// Today's separator line, without its line end.
inline std::string todaySeparator() {
  LocalDate d = localToday();
  return daySeparator(makeDayKey({d.year, d.month, d.day}));
}

/// A session line as the BBS writes it, with its CR LF.
inline std::string session(const std::string& time, const std::string& name,
                           const std::string& tail) {
  return cp866("  " + time + " " + name + " закончил работу: " + tail) + "\r\n";
}

}  // namespace dvisitor::testing_support
