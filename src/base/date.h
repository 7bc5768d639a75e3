#pragma once
// A calendar date, as the system clock gives it and the day key reads it.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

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

/// A real calendar date written YYYY-MM-DD (years 0001 to 9999).
inline std::optional<Date> parseDate(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      value = value * 10 + (t[i] - '0');
    }
    return true;
  };
  Date d{};
  if (!number(0, 4, d.year) || !number(5, 2, d.month) || !number(8, 2, d.day)) return std::nullopt;
  if (!realDate(d)) return std::nullopt;
  return d;
}

/// YYYY-MM-DD.
inline std::string dateText(const Date& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

}  // namespace dvisitor
