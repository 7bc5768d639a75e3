#pragma once
// Log lines for the end-to-end tests, which run the program on today's date.

#include <string>

#include "log/day_section.h"
#include "support/cp866.h"
#include "support/program.h"
#include "support/session_line.h"

namespace dvisitor::testing_support {

/// Today's separator line, without its line end.
inline std::string todaySeparator() {
  LocalDate d = localToday();
  return daySeparator(makeDayKey({d.year, d.month, d.day}));
}

/// Yesterday's separator line, without its line end: the separator of
/// the day before today.
inline std::string yesterdaySeparator() {
  LocalDate d = localYesterday();
  return daySeparator(makeDayKey({d.year, d.month, d.day}));
}

}  // namespace dvisitor::testing_support
