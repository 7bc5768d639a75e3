#include "log/day_section.h"

#include <cstdio>

namespace dvisitor {

namespace {
// Янв Фев Мар Апр Май Июн Июл Авг Сен Окт Ноя Дек
constexpr const char* kMonths[12] = {
    "\x9f\xad\xa2", "\x94\xa5\xa2", "\x8c\xa0\xe0", "\x80\xaf\xe0",
    "\x8c\xa0\xa9", "\x88\xee\xad", "\x88\xee\xab", "\x80\xa2\xa3",
    "\x91\xa5\xad", "\x8e\xaa\xe2", "\x8d\xae\xef", "\x84\xa5\xaa"};

/// n as two digits with a leading zero (the day key's day and year).
Text withLeadingZero(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}
}  // namespace

Text makeDayKey(const Date& date) {
  Text month = date.month >= 1 && date.month <= 12 ? kMonths[date.month - 1] : "";
  int year = date.year % 100;
  if (year < 0) year = -year;
  return withLeadingZero(date.day) + "-" + month + "-" + withLeadingZero(year);
}

Text daySeparator(const Text& dayKey) {
  return Text(17, '\xc4') + " " + dayKey;
}

bool seekToday(LineReader& log, const Text& separator) {
  // Lines that cannot hold the separator are passed over unread; every
  // other line is read and compared.
  while (log.skipLinesWithout(separator)) {
    Text line = log.readLine();
    // Only the first 27 characters count; a shorter line never matches.
    if (std::string_view(line).substr(0, 27) == separator) return true;
  }
  return false;
}

}  // namespace dvisitor
