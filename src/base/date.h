#pragma once
// A calendar date, as the system clock gives it and the day key reads it.

namespace dvisitor {

struct Date {
  int year;   ///< four digits
  int month;  ///< 1 ... 12
  int day;    ///< 1 ... 31
};

/// Whether d is a day of the Gregorian calendar, years 1 to 9999.
inline bool realDate(const Date& d) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return d.day <= (d.month == 2 && leap ? 29 : kDays[d.month - 1]);
}

}  // namespace dvisitor
