#pragma once
// Today's section of the BBS log. Each day opens with a separator line:
// seventeen box lines (C4h), a blank and the day key DD-Mon-YY, the month
// in Russian, code page 866.

#include "base/date.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace dvisitor {

/// "23-Дек-26" in code page 866; an unknown month gives an empty abbreviation.
Text makeDayKey(const Date& date);

/// The 27 characters that open today's section.
Text daySeparator(const Text& dayKey);

/// Reads lines until one whose first 27 characters are the separator.
/// Returns whether it was found; the reader then stands on the next line,
/// or at the end of the log.
bool seekToday(LineReader& log, const Text& separator);

}  // namespace dvisitor
