/*
 * Puts into words what a run has to say of its waits, of log lines it leaves out or may misread,
 * and of a day for which there is no bulletin. Each function builds and returns one piece of text
 * from the counts, names and line numbers it is handed; none of them reads a file, prints or keeps
 * state, so they can be called in any order. Callers' names and paths go through visible or
 * visiblePath on their way in. Most sentences about a log line place it through logLineName.
 */
#include "run/explain.h"

#include "control/control_check.h"
#include "log/day_section.h"
#include "run/options.h"
#include "base/visible.h"

namespace dvisitor {

namespace {

// Ends in a colon and a space, so what is appended must be a clause that starts without a capital.
std::string forDay(const Date& day) { return "no bulletin for " + dateText(day) + ": "; }

}  // namespace

std::string waitingLine(std::string_view lockPath, std::chrono::milliseconds bound) {
  // The cast drops the fraction: a bound of 1500 ms reads "1 s", and one under a second reads "0
  // s".
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
  return "waiting for another dvisitor run, which holds " + visiblePath(lockPath) + ", for up to " +
         std::to_string(seconds) + " s ...";
}

std::string heldLogLine(std::string_view logPath, std::chrono::milliseconds bound) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
  return "waiting for " + visiblePath(logPath) + ", which another program holds open, for up to " +
         std::to_string(seconds) + " s ...";
}

// Says why a day has no session to show. A count above 0 is true to the facts only if no session
// line of the day could be read: with 3, the text claims that none of the 3 can be.
std::string noSessionLine(const Date& day, std::string_view logPath, std::uint64_t unreadable) {
  const std::string log = visiblePath(logPath);
  if (unreadable == 1)
    return forDay(day) + "the one session line that follows the day's separator in " + log +
           " cannot be read";
  if (unreadable > 1)
    return forDay(day) + "none of the " + std::to_string(unreadable) +
           " session lines that follow the day's separator in " + log + " can be read";
  return forDay(day) + "no session line follows the day's separator in " + log;
}

std::string logLineName(std::uint64_t line, std::string_view logPath) {
  return (line == 0 ? std::string("a line") : "line " + std::to_string(line)) + " of " +
         visiblePath(logPath);
}

std::string unreadableLinesLine(const UnreadableLines& unreadable, std::uint64_t line,
                                std::string_view logPath) {
  std::string said = "warning: a session line cannot be read and is left out of the bulletin: " +
                     logLineName(line, logPath);
  // Each case goes on from the line's name just written. NoName begins with a verb, as there is no
  // caller to quote; the other two quote the caller between commas first.
  switch (unreadable.why) {
    case Unreadable::NoName:
      // The phrase is quoted without its first character. The 12 is written out here, while the
      // sizes in the other warnings come from constants, so it does not follow a change in the
      // log's layout.
      said += " has no caller's name from character 12 up to \"" +
              std::string(kSessionPhrase.substr(1)) + "\"";
      break;
    case Unreadable::NoMinutesMarker:
      said += ", \"" + visible(unreadable.caller) + "\", has no \"" + std::string(kMinutesMarker) +
              "\" after its minutes online";
      break;
    case Unreadable::NoSlash:
      said += ", \"" + visible(unreadable.caller) + "\", has no \"" + kTransfersSlash + "\" in the " +
              std::to_string(session_line::kTransfersSize) +
              " characters of its transfer counts (download/upload)";
      break;
  }
  // The count takes in the line described above, so 1 adds nothing and 4 gives "4 session lines
  // are left out so in all".
  if (unreadable.count > 1) said += "; " + std::to_string(unreadable.count) + " session lines are left out so in all";
  return said;
}

// The session stays in the bulletin here, so both counts are quoted as they were read, for the
// reader to compare with the log.
std::string otherMinutesFormLine(const OtherMinutesForms& forms, std::uint64_t line,
                                 std::string_view logPath) {
  std::string said = "warning: the transfer counts of a session line may be misread: " +
                     logLineName(line, logPath) + ", \"" + visible(forms.caller) + "\", has \"" +
                     visible(forms.marker) + "\" where the BBS writes \"" +
                     std::string(kMinutesForm) + "\", and its counts are read " +
                     std::to_string(session_line::kTransfersAfterMarker) + " characters after \"" +
                     std::string(kMinutesMarker) + "\": download \"" + visible(forms.download) +
                     "\", upload \"" + visible(forms.upload) + "\"";
  if (forms.count > 1) said += "; " + std::to_string(forms.count) + " session lines are read so in all";
  return said;
}

std::string hiddenSessionsLine(const HiddenSessions& hidden, std::uint64_t line,
                               std::string_view logPath) {
  // Names listed and names merely counted together decide between "session of" and "sessions of":
  // three names with callersLeft at 2 read as sessions of those three "and 2 more".
  std::string said = "warning: a line of the day holds an LF without a CR, which ends no line, so "
                     "the sessions after it are left out of the bulletin: " +
                     logLineName(line, logPath) + " has its LF at byte " +
                     std::to_string(hidden.lfAt) + " and hides the session" +
                     (hidden.callers.size() + hidden.callersLeft == 1 ? " of " : "s of ");
  for (std::size_t i = 0; i < hidden.callers.size(); ++i)
    said += (i == 0 ? "\"" : ", \"") + visible(hidden.callers[i]) + "\"";
  if (hidden.callersLeft > 0) said += " and " + std::to_string(hidden.callersLeft) + " more";
  // These totals cover all such lines, whereas the names above belong to the one line described.
  if (hidden.lines > 1)
    said += "; " + std::to_string(hidden.lines) + " lines hide " + std::to_string(hidden.sessions) +
            " sessions so in all";
  return said;
}

std::string controlBytesLine(const ControlBytes& controls, std::uint64_t line,
                             std::string_view logPath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The high and low four bits each pick a hex digit, so 1Bh comes out as "1Bh". The indexes stay
  // inside kHex only for a value from 0 to 255, and the closing zero lets the array be appended as
  // a string.
  const char byte[] = {kHex[controls.byte >> 4], kHex[controls.byte & 15], 'h', '\0'};
  std::string said = "warning: a row of the bulletin holds a control byte, which breaks the table "
                     "on the callers' screens: " + logLineName(line, logPath) + ", \"" +
                     visible(controls.caller) + "\", has byte " + byte + " in its " +
                     std::string(controls.field);
  if (controls.count > 1) said += "; " + std::to_string(controls.count) + " rows are so in all";
  return said;
}

std::string reopenedDayLine(const Reopening& reopening, std::uint64_t endLine,
                            std::uint64_t reopenLine, std::string_view logPath) {
  const std::uint64_t n = reopening.sessionLines;
  return "warning: the day opens again after another day's separator: " +
         logLineName(endLine, logPath) + ", the separator of " + visible(reopening.endingKey) +
         ", ends the day's lines, and " +
         (reopenLine == 0 ? std::string("a later line") : "line " + std::to_string(reopenLine)) +
         " opens the day again; " +
         (n == 0   ? std::string("no session line follows it")
          : n == 1 ? std::string("the one session line after it is not in the bulletin")
                   : "the " + std::to_string(n) + " session lines after it are not in the bulletin");
}

// The failure's own text is taken over as it comes; only the path and the caller's name are made
// visible here.
std::string failureInDay(std::string_view what, std::uint64_t line, std::string_view logPath,
                         std::string_view caller) {
  return std::string(what) + " at " + logLineName(line, logPath) + ", the session of \"" +
         visible(caller) + "\"";
}

std::string noSeparatorLine(const Date& day, std::string_view logPath, const LogForm* form) {
  const std::string log = visiblePath(logPath);
  const LogSurvey* survey = form ? &form->survey : nullptr;
  // Tested before the separators, since a log without lines has no separator either and would get
  // the less exact sentence.
  if (survey && survey->lines == 0) return forDay(day) + log + " holds no line";
  if (survey && survey->separators == 0) return forDay(day) + log + " has no separator line of any day";
  std::string line = forDay(day) + "no line of " + log + " opens that day";
  // Without a form there is no survey to draw on, and the sentence stops at the plain fact.
  if (!survey) return line;
  // Opens a bracket that both endings below must close.
  const std::string where = " (line " + std::to_string(survey->lastSeparatorLine);
  // The key is read with the year of the day asked for. If it gives no date, no --date advice can
  // be offered and the last sentence is used.
  if (std::optional<Date> last = dateOfDayKey(survey->lastSeparatorKey, day.year))
    return line + "; the last day it holds is " + dateText(*last) + where + "; dvisitor --date " +
           dateText(*last) + " reports that day)";
  return line + "; its last separator line names no real day" + where + ")";
}

// Starts with the verb, so the log's name has to be put in front, as ctrlZLine does.
std::string ctrlZWords(std::uint64_t line, std::uint64_t after) {
  return std::string("ends at a Ctrl-Z (1Ah) ") +
         (line == 0 ? std::string("at its start") : "after line " + std::to_string(line)) +
         (after == 1 ? ", and the line after it is not read"
                     : ", and the " + std::to_string(after) + " lines after it are not read");
}

std::string ctrlZLine(std::uint64_t line, std::uint64_t after, std::string_view logPath) {
  return "warning: " + visible(logPath) + " " + ctrlZWords(line, after);
}

std::string wrongFormLine(const Date& day, std::string_view logPath, const std::string& why) {
  return forDay(day) + visiblePath(logPath) + " is not in the form the BBS writes: " + why;
}

std::string cutNumbersLine(const CutNumbers& cuts) {
  // The column's width is taken from the length of the cut text, which holds as long as that text
  // fills its column: "12345" shown as "1234" reports 4 characters.
  std::string line = "warning: a number is cut in the bulletin: the " + std::string(cuts.column) +
                     " \"" + visible(cuts.number) + "\" of \"" + visible(cuts.caller) +
                     "\" shows as \"" + visible(cuts.shown) + "\" (its column holds " +
                     std::to_string(cuts.shown.size()) +
                     (cuts.shown.size() == 1 ? " character)" : " characters)");
  if (cuts.count > 1) line += "; " + std::to_string(cuts.count) + " numbers are cut so in all";
  return line;
}

std::string reportDirHint(const ControlSettings& settings) {
  // Asked before the test for an empty directory, so that a warning about an empty one would still
  // be passed on. An empty result means there is no hint to give.
  if (Text warning = reportDirWarning(settings.reportDir); !warning.empty())
    return std::string(kControlFileName) + " " + warning;
  if (settings.reportDir.empty()) return {};
  return "its directory is line 1 of " + std::string(kControlFileName) + ", \"" +
         visiblePath(settings.reportDir) + "\"";
}

}  // namespace dvisitor
