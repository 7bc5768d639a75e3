#include "log/session.h"

#include <cmath>

#include "run/failure.h"

namespace dvisitor {

namespace {
constexpr std::string_view kMinutesMarker = "\xac\xa8";  // "ми"

/// The first session phrase at position 13 or later, or 0. The search is
/// anchored on the phrase's letters, not on its blank, which is everywhere.
std::size_t findPhrase(std::string_view line) {
  std::string_view letters = kSessionPhrase.substr(1);
  for (std::size_t at = 13;;) {
    std::size_t hit = findText(line, letters, at + 1);
    if (hit == 0) return 0;
    if (line[hit - 2] == ' ') return hit - 1;
    at = hit;
  }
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
  Text time;
  loginTime(line, d, time);
  return time;
}

namespace {
/// The clock fields of characters 3-4, 6-7 and 9-10 when all six are digits.
bool clockDigits(std::string_view line, int& h, int& m, int& s) {
  if (line.size() < 10) return false;
  auto digit = [&](std::size_t at) { return line[at] >= '0' && line[at] <= '9'; };
  if (!(digit(2) && digit(3) && digit(5) && digit(6) && digit(8) && digit(9))) return false;
  auto two = [&](std::size_t at) { return (line[at] - '0') * 10 + (line[at + 1] - '0'); };
  h = two(2);
  m = two(5);
  s = two(8);
  return true;
}

/// twoDigit of a whole value 0 ... 999 at out.
void putTwoDigit(char* out, int x) {
  if (x >= 100) x /= 10;
  out[0] = static_cast<char>('0' + x / 10);
  out[1] = static_cast<char>('0' + x % 10);
}
}  // namespace

void loginTime(std::string_view line, float d, Text& time) {
  // Whole minutes and a clock of digits, the usual line: the same sums in
  // integers (exact for these values in single precision too).
  int hh, mm, ss;
  if (d >= 0 && d < 0x1p24f && static_cast<float>(static_cast<int>(d)) == d &&
      clockDigits(line, hh, mm, ss)) {
    mm -= static_cast<int>(d);
    if (mm < 0) {
      --hh;
      mm += 60;
    }
    if (hh >= 0 && mm >= 0) {
      time.resize(8);
      putTwoDigit(&time[0], hh);
      time[2] = ':';
      putTwoDigit(&time[3], mm);
      time[5] = ':';
      putTwoDigit(&time[6], ss);
      return;
    }
  }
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
  time.assign(twoDigit(h));
  time += ':';
  time += twoDigit(minute);
  time += ':';
  time += twoDigit(s);
}

std::optional<SessionRecord> SessionDecoder::decodeLine(
    std::string_view line, const ControlSettings& settings) {
  SessionRecord r;
  if (!decodeLine(line, settings, r)) return std::nullopt;
  return r;
}

bool SessionDecoder::decodeLine(std::string_view line, const ControlSettings& settings,
                                SessionRecord& r) {
  // The phrase must leave room for a name from character 12 on; a line
  // without its markers is not a session line.
  std::size_t p = findPhrase(line);
  if (p == 0) return false;
  std::string_view name = substringView(line, 12, static_cast<long>(p) - 12);
  if (name == settings.excludedUser) {
    lastName_.assign(name);
    return false;
  }
  std::size_t q = findText(line, kMinutesMarker, p + 19);
  if (q == 0) return false;
  std::string_view transfer = substringView(line, static_cast<long>(q) + 6, 20);
  std::size_t k = findText(transfer, "/");
  if (k == 0) return false;

  r.minutes.assign(substringView(line, static_cast<long>(p) + 18, static_cast<long>(q - p) - 19));
  r.minutesValue = parseNumber(r.minutes);
  loginTime(line, clockValue(r.minutesValue), r.loginTime);
  r.download.assign(substringView(transfer, 1, static_cast<long>(k) - 1));
  r.upload.assign(substringView(transfer, static_cast<long>(k) + 1, 5));
  r.downloadValue = parseNumber(r.download);
  r.uploadValue = parseNumber(r.upload);
  // Only a line decoded whole counts as seen.
  lastName_.assign(name);
  r.name.assign(name);
  if (r.name.size() < 18) r.name.resize(18, ' ');
  return true;
}

}  // namespace dvisitor
