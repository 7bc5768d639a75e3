#pragma once
// Session lines of the BBS log, written when a caller hangs up:
//
//   "  10:05:20 Ivan закончил работу: 15 мин., 120/5"
//
// the end time at characters 3-10, the name from character 12 up to the
// session phrase, the minutes online after it up to "ми", and six
// characters after "ми" the transfers as download/upload.

#include <optional>

#include "control/control.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace dvisitor {

/// " закончил работу:" in code page 866.
inline constexpr std::string_view kSessionPhrase =
    "\x20\xa7\xa0\xaa\xae\xad\xe7\xa8\xab\x20\xe0\xa0\xa1\xae\xe2\xe3\x3a";

struct SessionRecord {
  Text name;       ///< padded with blanks to 18 characters (longer kept whole)
  Text loginTime;  ///< HH:MM:SS
  Text upload;     ///< at most five characters
  Text download;
  Text minutes;
  double uploadValue = 0;
  double downloadValue = 0;
  double minutesValue = 0;
};

/// Nine blanks short of a row: the name's width in the report.
inline constexpr std::size_t kNameWidth = 18;

/// A session as the decoder cuts it, its texts seen in the line they come
/// from: it lasts as long as that line. The name is not padded; padding it
/// with blanks would only lay blanks over the row's blanks, but the row's
/// text limit counts them.
struct SessionView {
  std::string_view name;
  std::size_t nameWidth = 0;  ///< the length of the padded name
  char loginTime[8] = {};     ///< HH:MM:SS
  std::string_view upload, download, minutes;
  double uploadValue = 0;
  double downloadValue = 0;
  double minutesValue = 0;
};

/// The record's texts seen in place.
SessionView viewOf(const SessionRecord& record);
/// The view's texts copied, the name padded.
SessionRecord recordOf(const SessionView& view);

/// Login time from the end time in characters 3-10 of the line and the
/// minutes online.
Text loginTime(std::string_view line, float minutesOnline);
/// The same into the eight characters at time.
void loginTime(std::string_view line, float minutesOnline, char* time);

class SessionDecoder {
 public:
  /// The session of a line, or nothing for a line that is not a session
  /// line or whose user is excluded.
  std::optional<SessionRecord> decodeLine(std::string_view line,
                                          const ControlSettings& settings);
  /// The same as a view into line: true when the line gave a session.
  /// After false or a failure the view's content is of no use. seen is
  /// the first place of the phrase's letters in the line when the caller
  /// knows it, or npos.
  bool decodeLine(std::string_view line, std::size_t seen, const ControlSettings& settings,
                  SessionView& session);

  /// The run's way through today's lines: reads on from the log's position
  /// to the next line that gives a session and decodes it in place; lines
  /// that cannot hold the session phrase are passed over unread. False at
  /// the end of the log. The view lasts until the next call.
  bool nextSession(LineReader& log, const ControlSettings& settings, SessionView& session);

  /// The name last cut from a session line (excluded users too); empty
  /// until the first one. The view lasts until the next line is decoded.
  std::string_view lastName() const { return {lastName_.data(), lastNameSize_}; }

 private:
  /// Kept for every session line: copied into room that only grows,
  /// without a string's checks on each copy.
  void keepName(std::string_view name) {
    if (name.size() > lastName_.size()) lastName_.resize(name.size());
    copyShort(lastName_.data(), name.data(), name.size());
    lastNameSize_ = name.size();
  }

  Text lastName_;  ///< the room; the name is its first lastNameSize_ bytes
  std::size_t lastNameSize_ = 0;
  Text spare_;  ///< a line that cannot be seen in the reader's buffer
};

}  // namespace dvisitor
