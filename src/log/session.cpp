#include "log/session.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "run/failure.h"

namespace dvisitor {

namespace {
constexpr std::string_view kMinutesMarker = "\xac\xa8";  // "ми"

/// The phrase without its blank, which is everywhere: the searches look for
/// its letters.
constexpr std::string_view kPhraseLetters = kSessionPhrase.substr(1);

/// The first session phrase at position 13 or later, or 0. seen is where
/// the letters first stand in the line, when that is known.
std::size_t findPhrase(std::string_view line, std::size_t seen) {
  constexpr std::string_view letters = kPhraseLetters;
  std::size_t from = 13;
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

// The fields after the phrase are a few characters each, of varying
// length: they are looked at eight bytes at a time, which takes the same
// steps whatever their length. They lie far enough into the line that the
// eight bytes ending with one are all in the line.

/// findText(line, kMinutesMarker, from).
std::size_t findMinutesMarker(std::string_view line, std::size_t from) {
  std::size_t i = from - 1;
  if constexpr (std::endian::native == std::endian::little) {
    if (i + 9 <= line.size()) {  // a marker starting in the next eight places
      std::uint64_t first, second;
      std::memcpy(&first, line.data() + i, 8);
      std::memcpy(&second, line.data() + i + 1, 8);
      const std::uint64_t at = detail::bytesEqual(first, kMinutesMarker[0]) &
                               detail::bytesEqual(second, kMinutesMarker[1]);
      if (at) return i + static_cast<std::size_t>(std::countr_zero(at) / 8) + 1;
      i += 8;
    }
  }
  for (; i + 1 < line.size(); ++i)
    if (line[i] == kMinutesMarker[0] && line[i + 1] == kMinutesMarker[1]) return i + 1;
  return 0;
}

/// The 1-based place of the first "/" in field, or 0.
std::size_t slashAt(std::string_view field) {
  const std::size_t n = field.size();
  if (std::endian::native == std::endian::little && n - 1 < 8) {
    std::uint64_t w;
    std::memcpy(&w, field.data() + n - 8, 8);  // ends with the field
    const std::uint64_t at = detail::bytesEqual(w, '/') & (~std::uint64_t{0} << (8 * (8 - n)));
    return at ? static_cast<std::size_t>(std::countr_zero(at) / 8) - (8 - n) + 1 : 0;
  }
  const std::size_t k = field.find('/');
  return k == std::string_view::npos ? 0 : k + 1;
}

/// parseNumber of a field.
double fieldNumber(std::string_view field) {
  std::uint64_t value;
  if (detail::plainDigitsEndingAt(field, value)) return static_cast<double>(value);
  return parseNumberInGeneral(field);
}

bool whole(float x) { return std::isfinite(x) && std::trunc(x) == x; }

/// A clock value is single precision; a field too large for one overflows.
float clockValue(double x) {
  if (std::fabs(x) > 3.4028234663852886e38)
    throw Failure(FailureKind::Overflow, "minutes online out of range");
  return static_cast<float>(x);
}
}  // namespace

Text loginTime(std::string_view line, float d) {
  Text time(8, ' ');
  loginTime(line, d, time.data());
  return time;
}

namespace {
/// The login time of the usual line, or false: whole minutes online and a
/// clock of six digits in characters 3-10, from which as many minutes go
/// back within the same day. The sums are then exact in integers, as they
/// are for these values in single precision.
inline bool plainLoginTime(std::string_view line, std::uint64_t minutes, char* time) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (line.size() < 10 || minutes >= (1u << 24)) return false;
  const int back = static_cast<int>(minutes);
  // "HH:MM:SS" as one word, the colons not looked at
  std::uint64_t clock;
  std::memcpy(&clock, line.data() + 2, 8);
  if (!detail::digitBytes(clock, 0xffff00ffff00ffff)) return false;
  auto two = [&](int at) {
    return static_cast<int>((clock >> (8 * at)) & 0xf) * 10 + static_cast<int>((clock >> (8 * at + 8)) & 0xf);
  };
  int h = two(0), m = two(3) - back;
  if (m < 0) {
    --h;
    m += 60;
  }
  if (h < 0 || m < 0) return false;  // before midnight or hours back: the general rule
  auto digits = [](int v) { return std::uint64_t('0' + v / 10) | std::uint64_t('0' + v % 10) << 8; };
  // the seconds stay as they are
  const std::uint64_t out = digits(h) | std::uint64_t{':'} << 16 | digits(m) << 24 |
                            std::uint64_t{':'} << 40 | (clock & 0xffff000000000000);
  std::memcpy(time, &out, 8);
  return true;
}
}  // namespace

void loginTime(std::string_view line, float d, char* time) {
  if (d >= 0 && d < 0x1p24f && std::trunc(d) == d &&
      plainLoginTime(line, static_cast<std::uint64_t>(d), time))
    return;
  float h = clockValue(parseNumber(substringView(line, 3, 2)));
  float m = clockValue(parseNumber(substringView(line, 6, 2)));
  float s = clockValue(parseNumber(substringView(line, 9, 2)));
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
    } else {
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

SessionView viewOf(const SessionRecord& r) {
  SessionView v;
  v.name = r.name;
  v.nameWidth = r.name.size();
  for (std::size_t i = 0; i < sizeof v.loginTime; ++i)
    v.loginTime[i] = i < r.loginTime.size() ? r.loginTime[i] : ' ';
  v.upload = r.upload;
  v.download = r.download;
  v.minutes = r.minutes;
  v.uploadValue = r.uploadValue;
  v.downloadValue = r.downloadValue;
  v.minutesValue = r.minutesValue;
  return v;
}

SessionRecord recordOf(const SessionView& v) {
  SessionRecord r;
  r.name = v.name;
  r.name.resize(v.nameWidth, ' ');
  r.loginTime.assign(v.loginTime, sizeof v.loginTime);
  r.upload = v.upload;
  r.download = v.download;
  r.minutes = v.minutes;
  r.uploadValue = v.uploadValue;
  r.downloadValue = v.downloadValue;
  r.minutesValue = v.minutesValue;
  return r;
}

std::optional<SessionRecord> SessionDecoder::decodeLine(
    std::string_view line, const ControlSettings& settings) {
  SessionView v;
  if (!decodeLine(line, std::string_view::npos, settings, v)) return std::nullopt;
  return recordOf(v);
}

bool SessionDecoder::decodeLine(std::string_view line, std::size_t seen,
                                const ControlSettings& settings, SessionView& r) {
  // The phrase must leave room for a name from character 12 on; a line
  // without its markers is not a session line.
  std::size_t p = findPhrase(line, seen);
  if (p == 0) return false;
  std::string_view name = line.substr(11, p - 12);  // characters 12 ... p - 1
  if (name == settings.excludedUser) {
    keepName(name);
    return false;
  }
  std::size_t q = findMinutesMarker(line, p + 19);
  if (q == 0) return false;
  std::string_view transfer = substringView(line, static_cast<long>(q) + 6, 20);
  const std::size_t k = slashAt(transfer);
  if (k == 0) return false;

  r.minutes = line.substr(p + 17, q - p - 19);  // characters p + 18 ... q - 2
  r.minutesValue = fieldNumber(r.minutes);
  loginTime(line, clockValue(r.minutesValue), r.loginTime);
  r.download = transfer.substr(0, k - 1);
  r.upload = transfer.substr(k, 5);
  r.downloadValue = fieldNumber(r.download);
  r.uploadValue = fieldNumber(r.upload);
  // Only a line decoded whole counts as seen.
  keepName(name);
  r.name = name;
  r.nameWidth = std::max(name.size(), kNameWidth);
  return true;
}

bool SessionDecoder::nextSession(LineReader& log, const ControlSettings& settings,
                                 SessionView& session) {
  // A session line holds the phrase's letters. They are searched from
  // their rarest letter in Russian text, "б": a search that starts from a
  // common byte stops at every one of them.
  static constexpr std::size_t kAnchor = kPhraseLetters.find('\xa1');
  LineReader::Candidate line;
  while (log.readLineWith(kPhraseLetters, kAnchor, spare_, line))
    if (decodeLine(line.line, line.at, settings, session)) return true;
  return false;
}

}  // namespace dvisitor
