#pragma once
// Today's section of the BBS log. Each day opens with a separator line:
// seventeen box lines (C4h), a blank and the day key DD-Mon-YY, the month
// in Russian, code page 866.

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/date.h"
#include "base/files.h"
#include "text/code_pages.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace dvisitor {

/// A separator line opens with its rule of seventeen box lines (C4h), a
/// blank and the day key DD-Mon-YY; these 27 characters are all that is
/// compared. Indices count from 0.
inline constexpr char kSeparatorRuleByte = '\xc4';
inline constexpr std::size_t kSeparatorRuleSize = 17;
inline constexpr std::size_t kDayKeyAt = kSeparatorRuleSize + 1;
inline constexpr std::size_t kDayKeySize = 9;
inline constexpr std::size_t kSeparatorSize = kDayKeyAt + kDayKeySize;
/// In the day key: the day at 0, the month's three letters at 3, the year
/// at 7, two digits each, joined by "-".
inline constexpr std::size_t kKeyDayAt = 0, kKeyMonthAt = 3, kKeyYearAt = 7;

/// The day key of a separator as daySeparator gives it.
inline std::string_view dayKeyOf(std::string_view separator) { return separator.substr(kDayKeyAt); }

/// "23-Дек-26" in code page 866; an unknown month gives an empty abbreviation.
Text makeDayKey(const Date& date);

/// The kSeparatorSize characters that open today's section.
Text daySeparator(const Text& dayKey);

/// Whether line opens the day of separator: its first kSeparatorSize
/// characters are the separator.
bool opensDay(std::string_view line, const Text& separator);

/// Reads lines until one that opens the day of separator.
/// Returns whether it was found; the reader then stands on the next line,
/// or at the end of the log.
bool seekToday(LineReader& log, const Text& separator);

/// The day key of a separator line of any day: the rule, a blank and
/// DD-Mon-YY (two digits, a month of the table, two digits) at the start of
/// line. Empty when line is no separator.
std::string_view separatorDayKey(std::string_view line);

/// What a line that opens as a separator of some form holds: a rule of
/// seventeen bytes alike, not blanks, a blank and DD-XXX-YY, two digits at
/// the day and at the year and any three bytes for the month.
struct SeparatorLike {
  char rule = 0;  ///< the rule's byte
  Text month;     ///< the month's three bytes
};

/// The look of line where it opens so, a separator of the BBS's own form
/// too; none where it does not.
std::optional<SeparatorLike> separatorLike(std::string_view line);

/// The number (1 ... 12) of the month whose English abbreviation month is,
/// in capitals or small letters ("Jan", "JAN"), or 0.
int englishMonth(std::string_view month);

/// The BBS's abbreviation of month number month (1 ... 12), code page 866.
Text russianMonth(int month);

/// The code page of a line that opens as a separator written in
/// Windows-1251 or KOI8-R: a rule of seventeen bytes alike (KOI8-R's box
/// line 80h, or what an editor put for a box line Windows-1251 lacks, such
/// as "-"), a blank and DD-Mon-YY, the month a Russian one of that code
/// page. Code page 866 for every other line.
CodePage separatorCodePage(std::string_view line);

/// The date a day key stands for, its century the one that brings it
/// nearest to nearYear; none when the key names no real date.
std::optional<Date> dateOfDayKey(std::string_view key, int nearYear);

}  // namespace dvisitor
