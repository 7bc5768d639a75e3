#include "log/day_section.h"

#include <cstdio>
#include <cstring>

namespace dvisitor {

namespace {
// Янв Фев Мар Апр Май Июн Июл Авг Сен Окт Ноя Дек
constexpr const char* kMonths[12] = {
    "\x9f\xad\xa2", "\x94\xa5\xa2", "\x8c\xa0\xe0", "\x80\xaf\xe0",
    "\x8c\xa0\xa9", "\x88\xee\xad", "\x88\xee\xab", "\x80\xa2\xa3",
    "\x91\xa5\xad", "\x8e\xaa\xe2", "\x8d\xae\xef", "\x84\xa5\xaa"};

/// The number (1 ... 12) of the month whose abbreviation the three bytes at
/// at are, or 0.
int monthAt(const char* at) {
  for (int m = 0; m < 12; ++m)
    if (std::memcmp(at, kMonths[m], 3) == 0) return m + 1;
  return 0;
}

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
  return Text(kSeparatorRuleSize, kSeparatorRuleByte) + " " + dayKey;
}

bool opensDay(std::string_view line, const Text& separator) {
  // Only the separator's characters count; a shorter line never matches.
  return line.substr(0, kSeparatorSize) == separator;
}

bool seekToday(LineReader& log, const Text& separator) {
  // Lines that cannot hold the separator are passed over unread; every
  // other line is read and compared. The search looks for its first byte,
  // the box line C4h: no letter of code page 866, it stands in little but
  // separator lines, however the log's text is worded.
  while (log.skipLinesWithout(separator)) {
    Text line = log.readLine();
    if (opensDay(line, separator)) return true;
  }
  return false;
}

// Byte by byte on purpose: separator lines are rare, and calls of the
// library's view helpers here would make the compiler keep them out of line
// in the session scan too.
std::string_view separatorDayKey(std::string_view line) {
  // ───────────────── DD-Mon-YY
  if (line.size() < kSeparatorSize || line[kSeparatorRuleSize] != ' ') return {};
  for (std::size_t i = 0; i < kSeparatorRuleSize; ++i)
    if (line[i] != kSeparatorRuleByte) return {};
  const char* key = line.data() + kDayKeyAt;
  auto digit = [&](std::size_t i) { return key[i] >= '0' && key[i] <= '9'; };
  if (!digit(kKeyDayAt) || !digit(kKeyDayAt + 1) || key[kKeyMonthAt - 1] != '-' ||
      key[kKeyYearAt - 1] != '-' || !digit(kKeyYearAt) || !digit(kKeyYearAt + 1))
    return {};
  return monthAt(key + kKeyMonthAt) != 0 ? std::string_view(key, kDayKeySize) : std::string_view();
}

CodePage separatorCodePage(std::string_view line) {
  if (line.size() < kSeparatorSize || line[0] == ' ' || line[kSeparatorRuleSize] != ' ')
    return CodePage::Cp866;
  for (std::size_t i = 1; i < kSeparatorRuleSize; ++i)
    if (line[i] != line[0]) return CodePage::Cp866;
  const std::string_view key = line.substr(kDayKeyAt, kDayKeySize);
  auto digits = [&](std::size_t at) {
    return key[at] >= '0' && key[at] <= '9' && key[at + 1] >= '0' && key[at + 1] <= '9';
  };
  if (!digits(kKeyDayAt) || !digits(kKeyYearAt) || key[kKeyMonthAt - 1] != '-' ||
      key[kKeyYearAt - 1] != '-')
    return CodePage::Cp866;
  const std::string_view month = key.substr(kKeyMonthAt, 3);
  for (const CodePage page : {CodePage::Windows1251, CodePage::Koi8R})
    for (const char* m : kMonths)
      if (month == convertLetters(m, CodePage::Cp866, page)) return page;
  return CodePage::Cp866;
}

std::optional<Date> dateOfDayKey(std::string_view key, int nearYear) {
  if (key.size() != kDayKeySize) return std::nullopt;
  auto two = [&](std::size_t at) {
    if (key[at] < '0' || key[at] > '9' || key[at + 1] < '0' || key[at + 1] > '9') return -1;
    return (key[at] - '0') * 10 + (key[at + 1] - '0');
  };
  Date d{two(kKeyYearAt), monthAt(key.data() + kKeyMonthAt), two(kKeyDayAt)};
  if (d.year < 0 || d.day < 0 || d.month == 0) return std::nullopt;
  d.year += nearYear - nearYear % 100;
  if (d.year > nearYear + 50) d.year -= 100;
  if (d.year <= nearYear - 50) d.year += 100;
  if (!realDate(d)) return std::nullopt;
  return d;
}

}  // namespace dvisitor
