#pragma once
// What the log holds, for the account of a check: where the day's
// separator stands, what other separators there are, and whether the file
// is the text the BBS writes. Lines are those of the line reader, counted
// from 1.

#include <cstdint>

#include "base/files.h"
#include "text/text.h"

namespace dvisitor {

struct LogSurvey {
  std::uint64_t lines = 0;
  std::uint64_t separatorLine = 0;      ///< the day's first separator, 0 for none
  std::uint64_t nextDayLine = 0;        ///< after it, the first separator of another day, or 0
  Text nextDayKey;                      ///< that separator's day key
  std::uint64_t separators = 0;         ///< separator lines of any day
  std::uint64_t lastSeparatorLine = 0;  ///< the last of them, or 0
  Text lastSeparatorKey;                ///< its day key
  bool crEndsALine = false;             ///< false in a file of LF line ends
  bool looksLikeUtf8 = false;           ///< a log converted from code page 866
};

/// Reads the whole log. separator is the day's, as daySeparator gives it.
/// The plain rule: every line read by the line reader and judged.
LogSurvey surveyLogByLines(ByteSource& log, const Text& separator);

/// The same survey in one pass over the bytes, for a log of any size in
/// about the time the run takes: 64 bytes at a time, line ends counted by
/// their CRs, and only where a box line, a NUL or an LF before a CR stands
/// byte by byte by the line rules. Gives what surveyLogByLines gives.
LogSurvey surveyLog(ByteSource& log, const Text& separator);

}  // namespace dvisitor
