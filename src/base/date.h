#pragma once
// A calendar date, as the system clock gives it and the day key reads it.

namespace dvisitor {

struct Date {
  int year;   ///< four digits
  int month;  ///< 1 ... 12
  int day;    ///< 1 ... 31
};

}  // namespace dvisitor
