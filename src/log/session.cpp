#include "log/session.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/failure.h"
#include "log/day_section.h"
#include "text/bytes.h"

namespace dvisitor {

namespace {
using namespace session_line;

constexpr std::string_view kMinutesMarker = "\xac\xa8";  // "ми"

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

/// "00" ... "99" as the low two bytes of a word each.
constexpr auto kTwoDigits = [] {
  std::array<std::uint16_t, 100> digits{};
  for (int v = 0; v < 100; ++v)
    digits[v] = static_cast<std::uint16_t>(('0' + v / 10) | ('0' + v % 10) << 8);
  return digits;
}();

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

void loginTimeInGeneral(std::string_view line, float d, char* time) {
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
  // twoDigit gives two characters, always.
  Text hour = twoDigit(h), min = twoDigit(minute), sec = twoDigit(s);
  time[0] = hour[0];
  time[1] = hour[1];
  time[2] = ':';
  time[3] = min[0];
  time[4] = min[1];
  time[5] = ':';
  time[6] = sec[0];
  time[7] = sec[1];
}

namespace {
// The body of loginTimeWholeMinutes, kept in line at both of the decoder's
// ways to it (a call costs it a fifth more).
[[gnu::always_inline]] inline bool wholeMinutesLoginTime(std::string_view line,
                                                         std::uint64_t minutes, char* time) {
  if (line.size() < kClockAt + kClockSize - 1 || minutes >= (1u << 24)) return false;
  const int back = static_cast<int>(minutes);
  // "HH:MM:SS" as one word, the colons not looked at
  static_assert(kClockSize == sizeof(bytes::Word));
  const bytes::Word clock = bytes::loadWord(line.data() + indexOf(kClockAt));
  if (!bytes::allDigits(clock, 0xffff00ffff00ffff)) return false;
  auto two = [&](int at) {
    return static_cast<int>((clock >> (8 * at)) & 0xf) * 10 +
           static_cast<int>((clock >> (8 * at + 8)) & 0xf);
  };
  const int m = two(kMinuteAt - kClockAt);
  int h = two(0), minute = m - back;
  // One hour borrowed or none, chosen without a branch: which of the two
  // a session takes is as random as its length.
  const int borrow = minute < 0;
  h -= borrow;
  minute += 60 * borrow;
  if (h < 0 || minute < 0) {  // before midnight or more than an hour back: a 24-hour dial
    int at = (two(0) * 60 + m - back % 1440) % 1440;
    if (at < 0) at += 1440;
    h = at / 60;
    minute = at % 60;
  }
  // Laid as one word: the row copies it as one, and a word read back from
  // eight separate byte stores waits for all of them.
  auto digits = [](int v) { return bytes::Word{kTwoDigits[v]}; };
  const bytes::Word out = digits(h) | bytes::Word{':'} << 16 | digits(minute) << 24 |
                          bytes::Word{':'} << 40 | (clock & 0xffff000000000000);  // the seconds
  bytes::storeWord(time, out);
  return true;
}
}  // namespace

bool loginTimeWholeMinutes(std::string_view line, std::uint64_t minutes, char* time) {
  return wholeMinutesLoginTime(line, minutes, time);
}

void computeLoginTime(std::string_view line, float d, char* time) {
  if (d >= 0 && d < 0x1p24f && std::trunc(d) == d &&
      wholeMinutesLoginTime(line, static_cast<std::uint64_t>(d), time))
    return;
  loginTimeInGeneral(line, d, time);
}

bool cutFieldsInGeneral(std::string_view line, std::size_t p, Session& s) {
  const std::size_t q = findText(line, kMinutesMarker, p + kMarkerAfterPhrase);
  if (q == 0) return false;
  const std::string_view transfer =
      substringView(line, static_cast<long>(q + kTransfersAfterMarker), kTransfersSize);
  const std::size_t k = findText(transfer, "/");
  if (k == 0) return false;
  // from p + 18 up to the blank before the marker
  s.minutes = substringView(line, static_cast<long>(p + kMinutesAfterPhrase),
                            static_cast<long>(q - 1 - (p + kMinutesAfterPhrase)));
  s.download = substringView(transfer, 1, static_cast<long>(k) - 1);
  s.upload = substringView(transfer, static_cast<long>(k) + 1, kUploadSize);
  return true;
}

// The fields after the phrase are a few characters each, of varying
// length: one word looks at eight places at once, which takes the same
// steps whatever their length. They lie far enough into the line that the
// eight bytes ending with one are all in the line.
bool cutFieldsWordWise(std::string_view line, std::size_t p, Session& s) {
  const std::size_t from = indexOf(p + kMarkerAfterPhrase);
  // the nine bytes pairsAt reads from there
  if (from + sizeof(bytes::Word) + 1 > line.size()) return false;
  const bytes::Word markers = bytes::pairsAt(line.data() + from, kMinutesMarker[0], kMinutesMarker[1]);
  if (!markers) return false;
  const std::size_t q = from + bytes::firstByte(markers) + 1;  // its position
  const std::size_t at = indexOf(q + kTransfersAfterMarker);
  if (at >= line.size()) return false;
  const std::size_t n = std::min<std::size_t>(kTransfersSize, line.size() - at);
  bytes::Word slashes;
  std::size_t k;  // the slash's index in the transfers
  if (n >= 8) {
    slashes = bytes::equalTo(bytes::loadWord(line.data() + at), '/');
    if (!slashes) return false;
    k = bytes::firstByte(slashes);
  } else {
    // the word that ends with the line
    slashes = bytes::equalTo(bytes::loadWord(line.data() + at + n - 8), '/') & bytes::lastBytes(n);
    if (!slashes) return false;
    k = bytes::firstByte(slashes) - (8 - n);
  }
  // Views made directly: every bound is known to lie in the line, and the
  // library's substr, kept out of line for its range check, costs a call
  // each.
  const char* transfer = line.data() + at;
  const std::size_t minutesFrom = indexOf(p + kMinutesAfterPhrase);
  s.minutes = {line.data() + minutesFrom, q - 1 - (p + kMinutesAfterPhrase)};
  s.download = {transfer, k};
  s.upload = {transfer + k + 1, std::min(kUploadSize, n - k - 1)};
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
  if (!cutFieldsWordWise(line, p, s) && !cutFieldsInGeneral(line, p, s)) [[unlikely]] {
    noteUnreadable(name, findText(line, kMinutesMarker, p + kMarkerAfterPhrase) == 0
                             ? Unreadable::NoMinutesMarker
                             : Unreadable::NoSlash);
    return false;
  }
  // Whole minutes below 2^24 go to the login time as the integer they
  // are, which is what the float loginTime takes for them would give.
  const bool wholeMinutes = wholeNumberInLine(s.minutes, s.minutesWhole);
  s.minutesValue = wholeMinutes ? static_cast<double>(s.minutesWhole) : parseNumberInGeneral(s.minutes);
  if (wholeMinutes && s.minutesWhole < (1u << 24)) {
    if (!wholeMinutesLoginTime(line, s.minutesWhole, s.loginTime))
      loginTimeInGeneral(line, static_cast<float>(s.minutesWhole), s.loginTime);
  } else {
    computeLoginTime(line, clockValue(s.minutesValue), s.loginTime);  // decides its own fast path
  }
  // parseNumberInLine, keeping the whole values the totals add as integers
  const bool wholeDownload = wholeNumberInLine(s.download, s.downloadWhole);
  s.downloadValue =
      wholeDownload ? static_cast<double>(s.downloadWhole) : parseNumberInGeneral(s.download);
  const bool wholeUpload = wholeNumberInLine(s.upload, s.uploadWhole);
  s.uploadValue = wholeUpload ? static_cast<double>(s.uploadWhole) : parseNumberInGeneral(s.upload);
  s.wholeValues = wholeMinutes & wholeDownload & wholeUpload;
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
