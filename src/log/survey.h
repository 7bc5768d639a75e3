#pragma once
// What the log holds, for the account of a check: where the day's
// separator stands, what other separators there are, and whether the file
// is the text the BBS writes. Lines are those of the line reader, counted
// from 1.

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/files.h"
#include "text/text.h"
#include "text/utf8_look.h"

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

/// surveyLog's pass fed with the log's bytes as someone else reads them,
/// in order and in pieces of any size: so that a check reads the log once,
/// as the run does.
class LogSurveyor {
 public:
  explicit LogSurveyor(const Text& separator);
  ~LogSurveyor();
  LogSurveyor(const LogSurveyor&) = delete;
  LogSurveyor& operator=(const LogSurveyor&) = delete;

  /// The next bytes of the log; after its first 1Ah nothing counts.
  void add(std::string_view bytes);
  /// Whether the log has ended at a 1Ah, so that no later byte counts.
  bool ended() const { return ended_; }
  /// The survey of the bytes added.
  LogSurvey finish();

 private:
  class Lines;
  LogSurvey survey_;
  std::unique_ptr<Lines> lines_;
  Utf8Look utf8_;
  bool ended_ = false;
};

}  // namespace dvisitor
