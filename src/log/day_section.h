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

/// The lines of one day's section, when a day other than today is asked
/// for: the section after its separator ends at the next separator line of
/// another day, or at the end of the log. The lines are read one by one and
/// written out again, each with a line end that reads back to the same
/// line, for a LineReader of their own, on which the decoder's nextSession
/// runs as on the whole log; the run without a date reads the log itself
/// to its end.
class DaySource : public ByteSource {
 public:
  /// log stands after the day's separator.
  DaySource(LineReader& log, const Text& separator)
      : log_(log), ownKey_(Text(separator).substr(18)) {}
  std::size_t read(char* buf, std::size_t size) override;

 private:
  LineReader& log_;
  Text ownKey_;
  Text spare_;    ///< a line that cannot be seen in the log's buffer
  Text pending_;  ///< lines written out and not yet read
  std::size_t taken_ = 0;
  bool ended_ = false;
};

}  // namespace dvisitor
