#include "log/session.h"

#include <cmath>

#include "base/failure.h"
#include "log/day_section.h"
#include "text/bytes.h"

namespace dvisitor {

namespace {
using namespace session_line;

/// The phrase without its blank, which is everywhere: the searches look for
/// its letters.
constexpr std::string_view kPhraseLetters = kSessionPhrase.substr(1);

/// findText(line, kSessionPhrase, kPhraseFrom): the position of the first
/// phrase that leaves room for a name, or 0. seen is where the letters
/// first stand in the line, when that is known. The letters' index is the
/// position of the phrase's blank.
std::size_t findPhrase(std::string_view line, std::size_t seen) {
  constexpr std::string_view letters = kPhraseLetters;
  std::size_t from = kPhraseFrom;
  if (seen != std::string_view::npos && seen >= from) {
    if (line[seen - 1] == ' ') return seen;
    from = seen + 1;
  }
  for (std::size_t i = from; (i = line.find(letters[0], i)) != std::string_view::npos; ++i) {
    if (i + letters.size() > line.size()) break;
    if (line[i - 1] == ' ' && line.substr(i, letters.size()) == letters) return i;  // the blank's position
  }
  return 0;
}

bool whole(float x) { return std::isfinite(x) && std::trunc(x) == x; }

[[noreturn, gnu::cold, gnu::noinline]] void minutesOutOfRange() {
  throw Failure(FailureKind::Overflow, "minutes online out of range");
}

/// A clock value is single precision; a field too large for one overflows.
/// The failure is thrown apart, so that the test stays in the decoder.
inline float clockValue(double x) {
  if (std::fabs(x) > 3.4028234663852886e38) [[unlikely]]
    minutesOutOfRange();
  return static_cast<float>(x);
}
}  // namespace

void computeLoginTime(std::string_view line, float d, char* time) {
  float h = clockValue(parseNumber(substringView(line, kHourAt, 2)));
  float m = clockValue(parseNumber(substringView(line, kMinuteAt, 2)));
  float s = clockValue(parseNumber(substringView(line, kSecondAt, 2)));
  float minute = m - d;
  if (minute < 0) {
    float borrowedHour = h - 1;
    float borrowedMinute = m + 60 - d;
    if ((borrowedHour < 0 || borrowedMinute < 0) && whole(h) && whole(m) && whole(d)) {
      // Before midnight or more than an hour back: the clock time that
      // many minutes before the end, on a 24-hour dial.
      double back = std::fmod(static_cast<double>(d), 1440.0);
      double at = std::fmod(static_cast<double>(h) * 60 + m - back, 1440.0);
      if (at < 0) at += 1440;
      h = static_cast<float>(std::floor(at / 60));
      minute = static_cast<float>(at - std::floor(at / 60) * 60);
    } else {  // Kept on purpose: fractional minutes take this borrow ("10:4.:20")
      h = borrowedHour;
      minute = borrowedMinute;
    }
  }
  twoDigit(h, time);
  time[2] = ':';
  twoDigit(minute, time + 3);
  time[5] = ':';
  twoDigit(s, time + 6);
}

bool cutFields(std::string_view line, std::size_t p, Session& s) {
  const std::size_t q = findText(line, kMinutesMarker, p + kMarkerAfterPhrase);
  if (q == 0) return false;
  const std::string_view transfer =
      substringView(line, static_cast<long>(q + kTransfersAfterMarker), kTransfersSize);
  const std::size_t k = findText(transfer, std::string_view(&kTransfersSlash, 1));
  if (k == 0) return false;
  // from p + 18 up to the blank before the marker
  s.minutes = substringView(line, static_cast<long>(p + kMinutesAfterPhrase),
                            static_cast<long>(q - 1 - (p + kMinutesAfterPhrase)));
  s.download = substringView(transfer, 1, static_cast<long>(k) - 1);
  s.upload = substringView(transfer, static_cast<long>(k) + 1, kUploadSize);
  return true;
}

bool SessionDecoder::decodeLine(std::string_view line, std::size_t seen, Session& s) {
  // The phrase must leave room for a name from character 12 on; a line
  // without its markers is not a session line.
  const std::size_t p = findPhrase(line, seen);
  if (p == 0) [[unlikely]] {
    // The phrase before the name's place: a session line without a name.
    if (line.find(kSessionPhrase) != std::string_view::npos) noteUnreadable({}, Unreadable::NoName);
    return false;
  }
  const std::string_view name(line.data() + indexOf(kNameAt), p - kNameAt);  // up to the phrase's blank
  if (name == excludedUser_) {  // Kept on purpose: a session line, markers or not
    sawSessionLine_ = true;
    ++excludedLines_;
    return false;
  }
  caller_ = name;  // a failure below names the caller
  if (!cutFields(line, p, s)) [[unlikely]] {
    noteUnreadable(name, findText(line, kMinutesMarker, p + kMarkerAfterPhrase) == 0
                             ? Unreadable::NoMinutesMarker
                             : Unreadable::NoSlash);
    return false;
  }
  s.minutesValue = parseNumberInLine(s.minutes);
  computeLoginTime(line, clockValue(s.minutesValue), s.loginTime);
  s.downloadValue = parseNumberInLine(s.download);
  s.uploadValue = parseNumberInLine(s.upload);
  // Only a line decoded whole counts as seen.
  sawSessionLine_ = true;
  s.name = name;
  return true;
}

void SessionDecoder::noteUnreadable(std::string_view name, Unreadable why) {
  if (unreadable_.count++ > 0) return;
  unreadable_.caller = Text(name);
  unreadable_.why = why;
}

bool SessionDecoder::nextSession(LineReader& log, Session& session) {
  // A session line holds the phrase's letters. The search tests two of
  // them at their distance first: "б" and the colon, 11 and 15 bytes into
  // the letters; each place where both stand is compared whole. Each byte
  // alone is common in the log, and the colon stands twice in every line's
  // clock, but wherever a clock's colon falls at 15, the "б" at 11 falls on
  // the clock's digits or on the line end before it: no line end and clock
  // can make a candidate, only a line's own words ("базы:", "Бобров:").
  // The colon also tells the phrase from "закончил работу," and the like.
  static constexpr bytes::Probes kProbes{kPhraseLetters.find('\xa1'),  // б
                                         kPhraseLetters.size() - 1};    // :
  static_assert(kProbes.first == 11 && kProbes.second == 15);
  // In a day's section every line with the separator's box byte is given
  // too, and the first separator of another day ends the section. One
  // loop for both, so that the search and the decoder stay one piece of
  // code in the optimised program.
  LineReader::Candidate line;
  while (!sectionEnded_ && log.readLineWith(kPhraseLetters, kProbes, spare_, line, stop_)) {
    if (stop_ && endsSection(line.line)) {
      sectionEnded_ = true;
      break;
    }
    if (decodeLine(line.line, line.at, session)) return true;
    if (unreadable_.count == 1 && unreadable_.endsAt == 0) unreadable_.endsAt = log.offset();
  }
  return false;
}

bool SessionDecoder::endsSection(std::string_view line) const {
  const std::string_view key = separatorDayKey(line);
  return !key.empty() && key != dayKey_;
}

void SessionDecoder::endSectionAtOtherDay(const Text& separator) {
  dayKey_ = Text(dayKeyOf(separator));
  stop_ = kSeparatorRuleByte;
  sectionEnded_ = false;
}

}  // namespace dvisitor
