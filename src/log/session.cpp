#include "log/session.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/failure.h"
#include "log/day_section.h"

namespace dvisitor {

namespace {
using namespace session_line;

/// The phrase without its blank, which is everywhere: the searches look for
/// its letters.
constexpr std::string_view kPhraseLetters = kSessionPhrase.substr(1);

/// findText(line, kSessionPhrase, kPhraseFrom): the position of the first
/// phrase that leaves room for a name, or 0. The letters' index is the
/// position of the phrase's blank. The search goes by the phrase's last
/// byte, the colon: after the clock few lines hold one, where most hold
/// the phrase's first letter, "з".
std::size_t findPhrase(std::string_view line) {
  constexpr std::string_view letters = kPhraseLetters;
  constexpr std::size_t last = letters.size() - 1;
  for (std::size_t i = kPhraseFrom + last; (i = line.find(letters[last], i)) != std::string_view::npos; ++i)
    if (line[i - last - 1] == ' ' && std::memcmp(line.data() + i - last, letters.data(), last) == 0)
      return i - last;  // the blank's position
  return 0;
}

/// Whether text holds a byte below 20h. A plain minimum, which the compiler
/// vectorises: the test costs little on every session line.
bool holdsControlByte(std::string_view text) {
  unsigned char least = 0xff;
  for (const char c : text) least = std::min(least, static_cast<unsigned char>(c));
  return least < 0x20;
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
  s.markerAt = indexOf(q);
  return true;
}

bool SessionDecoder::decodeLine(std::string_view line, Session& s) {
  // The phrase must leave room for a name from character 12 on; a line
  // without its markers is not a session line.
  const std::size_t p = findPhrase(line);
  if (p == 0) [[unlikely]] {
    // The phrase before the name's place: a session line without a name.
    if (line.find(kSessionPhrase) != std::string_view::npos) noteUnreadable({}, Unreadable::NoName);
    return false;
  }
  // An LF without a CR ends no line: the sessions after one are hidden in
  // this line.
  s.controlBytes = holdsControlByte(line);
  if (s.controlBytes) [[unlikely]] {
    if (const void* lf = std::memchr(line.data(), '\n', line.size()))
      noteHidden(line, p, static_cast<const char*>(lf) - line.data());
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
  if (line.compare(s.markerAt, kMinutesForm.size(), kMinutesForm) != 0) [[unlikely]]
    noteOtherForm(line, s);
  s.minutesValue = parseNumber(s.minutes);
  computeLoginTime(line, clockValue(s.minutesValue), s.loginTime);
  s.downloadValue = parseNumber(s.download);
  s.uploadValue = parseNumber(s.upload);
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

void SessionDecoder::noteHidden(std::string_view line, std::size_t p, std::size_t lf) {
  // The phrases after the first one, each in the piece of the line after
  // the LF last before it (and after a CR right after that LF, which ends
  // no line either: LF CR line ends): its name from the piece's character
  // 12 on.
  const bool first = hidden_.lines == 0;
  std::uint64_t found = 0;
  for (std::size_t i = line.find(kSessionPhrase, indexOf(p) + 1); i != std::string_view::npos;
       i = line.find(kSessionPhrase, i + 1)) {
    const std::size_t lastLf = line.rfind('\n', i);
    if (lastLf == std::string_view::npos || lastLf < lf) continue;  // before the first LF
    const std::size_t pieceAt = lastLf + 1 + (line[lastLf + 1] == '\r' ? 1 : 0);
    const std::size_t nameAt = pieceAt + indexOf(kNameAt);
    const std::string_view name = nameAt < i ? line.substr(nameAt, i - nameAt) : std::string_view();
    if (name == excludedUser_) continue;
    ++found;
    if (first) {
      if (hidden_.callers.size() < HiddenSessions::kNamedCallers)
        hidden_.callers.emplace_back(name);
      else
        ++hidden_.callersLeft;
    }
  }
  if (found == 0) return;
  if (first) hidden_.lfAt = lf + 1;
  ++hidden_.lines;
  hidden_.sessions += found;
}

void SessionDecoder::noteOtherForm(std::string_view line, const Session& s) {
  if (otherForms_.count++ > 0) return;
  otherForms_.caller = Text(caller_);
  otherForms_.marker = Text(line.substr(s.markerAt, kMinutesForm.size()));
  otherForms_.download = Text(s.download);
  otherForms_.upload = Text(s.upload);
}

bool SessionDecoder::nextSession(LineReader& log, Session& session) {
  // Today's section goes on to the end of the log, and only lines that
  // hold the phrase's letters can give a session: the others are passed
  // over by the reader's search for its "ч", which few other lines hold,
  // however their events are worded. In the section of another day every
  // line is read, as the first separator of another day ends it.
  static constexpr std::size_t kProbe = kPhraseLetters.find('\xe7');  // ч
  while (!sectionEnded_ && (otherDays_ ? !log.atEnd() : log.skipLinesWithout(kPhraseLetters, kProbe))) {
    const std::string_view line = log.readLineView(spare_);
    if (otherDays_ && endsSection(line)) {
      sectionEnded_ = true;
      endingKey_ = Text(separatorDayKey(line));
      sectionEndedAt_ = log.offset();
      break;
    }
    const bool decoded = decodeLine(line, session);
    if (hidden_.lines == 1 && hidden_.endsAt == 0) [[unlikely]]
      hidden_.endsAt = log.offset();
    if (decoded) {
      if (otherForms_.count == 1 && otherForms_.endsAt == 0) [[unlikely]]
        otherForms_.endsAt = log.offset();
      return true;
    }
    if (unreadable_.count == 1 && unreadable_.endsAt == 0) unreadable_.endsAt = log.offset();
  }
  return false;
}

bool SessionDecoder::endsSection(std::string_view line) const {
  const std::string_view key = separatorDayKey(line);
  return !key.empty() && key != dayKey_;
}

Reopening SessionDecoder::findReopening(LineReader& log) {
  Reopening r;
  if (!sectionEnded_) return r;
  r.endingKey = endingKey_;
  r.endedAt = sectionEndedAt_;
  if (!seekToday(log, daySeparator(dayKey_))) return r;
  r.reopensAt = log.offset();
  bool inDay = true;  // in a section of the day, not another's
  while (!log.atEnd()) {
    const std::string_view line = log.readLineView(spare_);
    if (const std::string_view key = separatorDayKey(line); !key.empty()) {
      inDay = key == dayKey_;
    } else if (inDay) {
      const std::size_t p = findPhrase(line);
      if (p != 0 && std::string_view(line.data() + indexOf(kNameAt), p - kNameAt) != excludedUser_)
        ++r.sessionLines;
    }
  }
  return r;
}

void SessionDecoder::endSectionAtOtherDay(const Text& separator) {
  dayKey_ = Text(dayKeyOf(separator));
  otherDays_ = true;
  sectionEnded_ = false;
}

}  // namespace dvisitor
