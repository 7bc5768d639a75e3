#pragma once
// A calendar date, as the system clock gives it and the day key reads it.

namespace dvisitor {

struct Date {
  int year;   ///< four digits
  int month;  ///< 1 ... 12
  int day;    ///< 1 ... 31
};

/// The days of a month of the Gregorian calendar (month 1 ... 12).
inline int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

/// Whether d is a day of the Gregorian calendar, years 1 to 9999.
inline bool realDate(const Date& d) {
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  return d.day <= daysInMonth(d.year, d.month);
}

/// The day before d, a real date; the day before 1 January 0001 is itself.
inline Date dayBefore(const Date& d) {
  if (d.day > 1) return {d.year, d.month, d.day - 1};
  if (d.month > 1) return {d.year, d.month - 1, daysInMonth(d.year, d.month - 1)};
  if (d.year > 1) return {d.year - 1, 12, 31};
  return d;
}

}  // namespace dvisitor
