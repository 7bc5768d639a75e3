#pragma once
// Today's section of the BBS log. Each day opens with a separator line:
// seventeen box lines (C4h), a blank and the day key DD-Mon-YY, the month
// in Russian, code page 866.

#include <optional>
#include <string_view>

#include "base/date.h"
#include "base/files.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace dvisitor {

/// The box line (C4h) that a separator's first seventeen bytes are: no
/// letter, it stands in little but separator lines.
inline constexpr char kSeparatorBox = '\xc4';

/// "23-Дек-26" in code page 866; an unknown month gives an empty abbreviation.
Text makeDayKey(const Date& date);

/// The 27 characters that open today's section.
Text daySeparator(const Text& dayKey);

/// Whether line opens the day of separator: its first 27 characters are
/// the separator.
bool opensDay(std::string_view line, const Text& separator);

/// Reads lines until one whose first 27 characters are the separator.
/// Returns whether it was found; the reader then stands on the next line,
/// or at the end of the log.
bool seekToday(LineReader& log, const Text& separator);

/// The day key of a separator line of any day: seventeen C4h, a blank and
/// DD-Mon-YY (two digits, a month of the table, two digits) at the start of
/// line. Empty when line is no separator.
std::string_view separatorDayKey(std::string_view line);

/// The date a day key stands for, its century the one that brings it
/// nearest to nearYear; none when the key names no real date.
std::optional<Date> dateOfDayKey(std::string_view key, int nearYear);

}  // namespace dvisitor
