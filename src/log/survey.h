#pragma once
// What the log holds, for the account of a check: where the day's
// separator stands, what other separators there are, and whether the file
// is the text the BBS writes. Lines are read by the plain line rules and
// counted from 1.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
  std::uint64_t lineEndCrs = 0;         ///< CRs that end a line: none in a file of LF line ends
  std::uint64_t lineFeeds = 0;          ///< LFs, line ends or not
  bool looksLikeUtf8 = false;           ///< a log converted from code page 866
  std::uint64_t utf8Separators = 0;     ///< lines that begin as a separator written in UTF-8
};

/// Reads the whole log. separator is the day's, as daySeparator gives it.
LogSurvey surveyLog(ByteSource& log, const Text& separator);

/// The signs of a log's form that wrongForm judges, and its last
/// separator: what a run asks of a log in which it found no separator of
/// its day.
struct LogForm {
  bool lines = false;           ///< it holds a line
  bool lineEndCr = false;       ///< a CR ends one of its lines
  bool lineFeed = false;        ///< it holds an LF
  bool separators = false;      ///< a line is a separator of some day
  Text lastSeparatorKey;        ///< the day key of the last one
  /// A line begins as a separator written in UTF-8; looked for only in a
  /// log without a separator of code page 866.
  bool utf8Separators = false;
  bool operator==(const LogForm&) const = default;
};

/// The signs as the survey has them.
LogForm formOf(const LogSurvey& survey);

/// The shortcut of formOf(surveyLog(...)), at the speed of the run's own
/// search: the separator lines found by their box lines, CRs by the
/// library's byte search. open gives the log from its start; it is called
/// twice where the log has no separator at all.
LogForm lookAtForm(const std::function<std::unique_ptr<ByteSource>()>& open);

/// How the log plainly is not the code page 866 text with CR line ends that
/// the BBS writes, and what to do about it, in a few words; empty when it
/// may be. A log whose lines end in LF alone (it holds LFs, and no line
/// ends in CR), or whose separators are all written in UTF-8, gives no
/// day's section whatever day is asked for.
std::string wrongForm(const LogForm& form);

}  // namespace dvisitor
