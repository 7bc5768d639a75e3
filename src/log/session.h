#pragma once
// Session lines of the BBS log, written when a caller hangs up:
//
//   "  10:05:20 Ivan закончил работу: 15 мин., 120/5"
//
// the end time at characters 3-10, the name from character 12 up to the
// session phrase, the minutes online after it up to "ми", and six
// characters after "ми" the transfers as download/upload.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/line_reader.h"
#include "text/text.h"

namespace dvisitor {

/// " закончил работу:" in code page 866.
inline constexpr std::string_view kSessionPhrase =
    "\x20\xa7\xa0\xaa\xae\xad\xe7\xa8\xab\x20\xe0\xa0\xa1\xae\xe2\xe3\x3a";

/// "мин., ", what the BBS writes after the minutes online and before the
/// transfer counts. A line is read by its first two letters, "ми"
/// (kMinutesMarker), and its counts six characters after them, whatever
/// the four characters between are.
inline constexpr std::string_view kMinutesForm = "\xac\xa8\xad., ";
inline constexpr std::string_view kMinutesMarker = kMinutesForm.substr(0, 2);
/// The slash between the download and the upload.
inline constexpr char kTransfersSlash = '/';

/// The session line's geometry. The rules count positions from 1, as the
/// line's description does; an index into a string_view is the position
/// less one (indexOf).
namespace session_line {
/// The end time HH:MM:SS stands at positions 3 to 10: hour at 3, minute at
/// 6, second at 9.
inline constexpr std::size_t kClockAt = 3;
inline constexpr std::size_t kClockSize = 8;
inline constexpr std::size_t kHourAt = 3, kMinuteAt = 6, kSecondAt = 9;
/// The name begins at position 12, after the end time and a blank.
inline constexpr std::size_t kNameAt = 12;
/// The phrase is looked for from position 13 on, so that a name of at
/// least one character stands before it.
inline constexpr std::size_t kPhraseFrom = 13;
/// With the phrase's blank at position p: its 17 characters and a blank,
/// then the minutes online from p + 18 ...
inline constexpr std::size_t kMinutesAfterPhrase = 18;
/// ... up to the minutes marker, looked for from p + 19 on (the minutes
/// are at least one character); the minutes end two characters before it,
/// at the blank before "ми".
inline constexpr std::size_t kMarkerAfterPhrase = 19;
/// With "ми" at position q: "мин., " and the transfers from q + 6 on, up
/// to twenty characters: download "/" upload.
inline constexpr std::size_t kTransfersAfterMarker = 6;
inline constexpr std::size_t kTransfersSize = 20;
/// The upload is the five characters after the slash.
inline constexpr std::size_t kUploadSize = 5;

/// The index of a position counted from 1.
constexpr std::size_t indexOf(std::size_t position) { return position - 1; }
}  // namespace session_line

/// One session as cut from its line: the texts are seen in that line and
/// last as long as it does.
struct Session {
  std::string_view name;  ///< as in the line, not padded
  char loginTime[8] = {};  ///< HH:MM:SS
  std::string_view upload;  ///< at most five characters
  std::string_view download;
  std::string_view minutes;
  double uploadValue = 0;
  double downloadValue = 0;
  double minutesValue = 0;
  std::size_t markerAt = 0;  ///< the index of "ми" in the line
  bool controlBytes = false;  ///< whether the line holds a byte below 20h
};

/// Writes the login time into the eight characters at time: the end time
/// in characters 3-10 of the line less the minutes online, in single
/// precision as the clock values are.
void computeLoginTime(std::string_view line, float minutesOnline, char* time);

/// Cuts the fields after the session phrase, whose blank stands at
/// position p: the minutes (up to "ми" from p + 19 on), the download and
/// the upload (around the first "/" of the twenty characters six after
/// "ми"). Returns false when a marker is missing.
bool cutFields(std::string_view line, std::size_t p, Session& session);

/// Why a line with the session phrase cannot be read as a session.
enum class Unreadable {
  NoName,           ///< the phrase leaves no room for a name before it
  NoMinutesMarker,  ///< no "ми" after the minutes online
  NoSlash,          ///< no "/" in the twenty characters of the transfers
};

/// The session lines that could not be read so far: how many, and the
/// first one.
struct UnreadableLines {
  std::uint64_t count = 0;
  Text caller;                       ///< the first one's name, as its line has it
  Unreadable why = Unreadable::NoName;
  std::uint64_t endsAt = 0;          ///< where it ends in the log (LineReader::offset), when known
};

/// The session lines so far whose "ми" is not followed by the rest of
/// kMinutesForm: their counts are read six characters after "ми" all the
/// same, so they may not be the ones the line means. How many, and the
/// first one.
struct OtherMinutesForms {
  std::uint64_t count = 0;
  Text caller;        ///< the first one's name, as its line has it
  Text marker;        ///< its kMinutesForm.size() characters from "ми" on
  Text download;      ///< its texts read as the counts
  Text upload;
  std::uint64_t endsAt = 0;  ///< where it ends in the log (LineReader::offset), when known
};

/// Where the section of a day that is not today ended at another day's
/// separator, and where a later separator of the same day opens it again.
struct Reopening {
  Text endingKey;             ///< the day key of the separator that ended the section
  std::uint64_t endedAt = 0;  ///< where that separator's line ends (LineReader::offset)
  std::uint64_t reopensAt = 0;  ///< where the reopening separator's line ends; 0: none
  /// The session lines of the day after the reopening, the excluded
  /// user's not counted: none of them is in the bulletin.
  std::uint64_t sessionLines = 0;
};

/// The lines so far that hold a session phrase after an LF without a CR
/// before it: by the line rule the LF ends no line, so each session after
/// it is part of the line before and is left out. How many such lines and
/// sessions, and the first line.
struct HiddenSessions {
  std::uint64_t lines = 0;
  std::uint64_t sessions = 0;            ///< left out in all
  std::uint64_t lfAt = 0;                ///< the first line's LF: its byte in the line, from 1
  std::vector<Text> callers;             ///< the first line's, up to kNamedCallers
  std::uint64_t callersLeft = 0;         ///< the first line's others, not named
  std::uint64_t endsAt = 0;              ///< where the first line ends (LineReader::offset), when known
  static constexpr std::size_t kNamedCallers = 5;
};

class SessionDecoder {
 public:
  explicit SessionDecoder(std::string_view excludedUser) : excludedUser_(excludedUser) {}

  /// Cuts line into session when it is a session line of a user who is
  /// not excluded. After false or a failure the session's content is of
  /// no use.
  bool decodeLine(std::string_view line, Session& session);

  /// The run's way through today's lines: reads on from the log's position
  /// to the next line that gives a session and decodes it in place. False at
  /// the end of the log, or of the day's section when endSectionAtOtherDay
  /// was called. The session lasts until the next call.
  bool nextSession(LineReader& log, Session& session);
  /// From here on the lines read are the section of the day whose
  /// separator is given, when that day is not today: the section ends at
  /// the first separator line of another day, which nextSession reads no
  /// further than. Today's section goes on to the end of the log.
  void endSectionAtOtherDay(const Text& separator);
  /// After nextSession ended the section at another day's separator: reads
  /// on to the next separator of the section's day and, where there is
  /// one, every line after it, counting the session lines in the day's
  /// later sections. The search for the separator goes at the speed of a
  /// byte search; the lines are read only past a reopening.
  Reopening findReopening(LineReader& log);

  /// Whether a session line was seen: decoded whole, or the excluded
  /// user's, with or without its markers. A report without one is
  /// discarded.
  bool sawSessionLine() const { return sawSessionLine_; }

  /// The excluded user's lines so far: what the account of a check tells.
  std::uint64_t excludedLines() const { return excludedLines_; }
  /// The lines with the session phrase that are no session the row can
  /// be cut from (not the excluded user's): passed over, and named by the
  /// run's warning. Where the first one ends is known when nextSession
  /// read it.
  const UnreadableLines& unreadableLines() const { return unreadable_; }
  /// The sessions decoded so far whose minutes marker is in another form
  /// than the BBS's.
  const OtherMinutesForms& otherMinutesForms() const { return otherForms_; }
  /// The sessions left out so far behind an LF without a CR.
  const HiddenSessions& hiddenSessions() const { return hidden_; }
  /// The name of the caller of the last line decodeLine cut a name from,
  /// as that line has it: the caller of a line that failed. It lasts as
  /// long as that line.
  std::string_view caller() const { return caller_; }

 private:
  Text excludedUser_;
  bool sawSessionLine_ = false;
  std::uint64_t excludedLines_ = 0;
  UnreadableLines unreadable_;
  OtherMinutesForms otherForms_;
  HiddenSessions hidden_;
  /// Notes the sessions of line after its first phrase, at p, that follow
  /// an LF at lf.
  void noteHidden(std::string_view line, std::size_t p, std::size_t lf);
  /// Notes a session whose marker is not followed by the rest of kMinutesForm.
  void noteOtherForm(std::string_view line, const Session& session);
  std::string_view caller_;
  /// Notes a line that cannot be read, its caller's name and why.
  void noteUnreadable(std::string_view name, Unreadable why);
  Text spare_;  ///< a line that cannot be seen in the reader's buffer
  /// Whether line is a separator of another day than dayKey_'s.
  bool endsSection(std::string_view line) const;

  /// Whether another day's separator ends the section.
  bool otherDays_ = false;
  Text dayKey_;  ///< the day whose section is read then
  bool sectionEnded_ = false;
  Text endingKey_;               ///< the day key of the separator that ended it
  std::uint64_t sectionEndedAt_ = 0;  ///< where that separator's line ends
};

}  // namespace dvisitor
