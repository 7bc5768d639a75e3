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

std::string_view separatorDayKey(std::string_view line) {
  // ──────────────── DD-Mon-YY
  constexpr std::size_t kKeyAt = 18, kKeySize = 9;
  if (line.size() < kKeyAt + kKeySize || line.substr(0, 17).find_first_not_of('\xc4') != std::string_view::npos ||
      line[17] != ' ')
    return {};
  const std::string_view key = line.substr(kKeyAt, kKeySize);
  auto digit = [&](std::size_t i) { return key[i] >= '0' && key[i] <= '9'; };
  if (!digit(0) || !digit(1) || key[2] != '-' || key[6] != '-' || !digit(7) || !digit(8)) return {};
  for (const char* month : kMonths)
    if (key.substr(3, 3) == month) return key;
  return {};
}

std::optional<Date> dateOfDayKey(std::string_view key, int nearYear) {
  if (key.size() != 9) return std::nullopt;
  auto two = [&](std::size_t at) {
    if (key[at] < '0' || key[at] > '9' || key[at + 1] < '0' || key[at + 1] > '9') return -1;
    return (key[at] - '0') * 10 + (key[at + 1] - '0');
  };
  Date d{two(7), 0, two(0)};
  for (int m = 0; m < 12; ++m)
    if (key.substr(3, 3) == kMonths[m]) d.month = m + 1;
  if (d.year < 0 || d.day < 0 || d.month == 0) return std::nullopt;
  d.year += nearYear - nearYear % 100;
  if (d.year > nearYear + 50) d.year -= 100;
  if (d.year <= nearYear - 50) d.year += 100;
  if (!realDate(d)) return std::nullopt;
  return d;
}

bool DayScan::nextSession(LineReader& log, SessionDecoder& decoder, Session& session) {
  const std::string_view ownKey = std::string_view(separator_).substr(18);
  while (!ended_ && !log.atEnd()) {
    const std::string_view line = log.readLineView(spare_);
    const std::string_view key = separatorDayKey(line);
    if (!key.empty() && key != ownKey) break;
    if (decoder.decodeLine(line, std::string_view::npos, session)) return true;
  }
  ended_ = true;
  return false;
}

}  // namespace dvisitor
