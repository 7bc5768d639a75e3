#pragma once
// What the log holds, for the account of a check: where the day's
// separator stands, what other separators there are, and whether the file
// is the text the BBS writes. Lines are those of the line reader, counted
// from 1.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/files.h"
#include "text/code_pages.h"
#include "text/line_reader.h"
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
  bool lineFeed = false;                ///< an LF stands before the end, line end or not
  bool looksLikeUtf8 = false;           ///< a log converted from code page 866
};

/// Reads the whole log. separator is the day's, as daySeparator gives it.
/// Every line is read by the line reader and judged.
LogSurvey surveyLog(ByteSource& log, const Text& separator);

/// surveyLog fed with the log's bytes as someone else reads them, in order
/// and in pieces of any size: so that a check reads the log once, as the
/// run does.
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
  class Feed;
  /// Reads and judges the lines of the bytes fed, up to the line they end
  /// in, which is read when more come (or the log ends, last).
  void readLines(bool last);
  void judge(std::string_view start);

  LogSurvey survey_;
  const Text& separator_;
  std::unique_ptr<Feed> feed_;
  std::unique_ptr<LineReader> reader_;
  Text spare_;
  Text head_;        ///< the first characters of a line that begins with a box line
  char lastByte_ = 0;  ///< the last byte fed
  bool again_ = false;  ///< the next line read is one counted already
  Utf8Look utf8_;
  bool ended_ = false;
};

/// The seventeen box lines of a separator and its blank as UTF-8 writes
/// them: the box line is U+2500, E2 94 80.
std::string utf8SeparatorStart();
/// Whether line begins so.
bool opensAsUtf8Separator(std::string_view line);

/// Whether a line of the log begins as a separator written in UTF-8: only
/// lines that hold its seventeen box lines are read and judged, found by
/// their second byte, in code page 866 a capital letter seldom written.
bool holdsUtf8Separator(ByteSource& log);

/// The code page other than 866 in which a line of the log opens as a
/// separator (separatorCodePage), the first such line's; code page 866
/// where none does. Every line is read and judged.
CodePage otherCodePageOfSeparators(ByteSource& log);

/// The number of the line of log that ends offset bytes into it (as
/// LineReader::offset gives it after reading the line), counted from 1 by
/// the line rules.
std::uint64_t lineEndingAt(ByteSource& log, std::uint64_t offset);

/// What a run and a check know of a log in which the day's separator is
/// not found: its survey, and whether its separators are written in UTF-8
/// or in another code page (looked for only where it holds none of code
/// page 866).
struct LogForm {
  LogSurvey survey;
  bool utf8Separators = false;
  CodePage separatorPage = CodePage::Cp866;
};

/// The form of the log open gives from its start (it is called twice where
/// the log holds no separator).
LogForm lookAtForm(const std::function<std::unique_ptr<ByteSource>()>& open,
                   const Text& separator);

/// How the log plainly is not the code page 866 text with CR line ends that
/// the BBS writes, and what to do about it, in a few words; empty when it
/// may be. A log whose lines end in LF alone (it holds LFs, and no CR ends
/// a line), or whose separators are all written in UTF-8, Windows-1251 or
/// KOI8-R, gives no day's section whatever day is asked for. The fix names
/// the log as shownPath, the path as the message shows it.
std::string wrongForm(const LogForm& form, std::string_view shownPath);

}  // namespace dvisitor
