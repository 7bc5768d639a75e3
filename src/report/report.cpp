#include "report/report.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/failure.h"
#include "text/bytes.h"

namespace dvisitor {

namespace {
constexpr char kLine = '\xc4';            // ─
constexpr std::string_view kBar = "\xb3"; // │
constexpr std::size_t kRowWidth = RowFormat::kWidth;
constexpr int kColumnWidths[5] = {27, 10, 6, 6, 6};

struct Overlay {
  long start;
  long length;
  std::initializer_list<std::string_view> parts;  ///< laid joined
};

Text layOver(std::initializer_list<Overlay> overlays) {
  Text line(kRowWidth, ' ');
  for (const Overlay& o : overlays) overlay(line, o.start, o.length, o.parts);
  return line;
}
}  // namespace

Text frameLine(Frame frame, const ControlSettings& settings) {
  // left, junction, right for each kind of frame line
  static constexpr const char* kCorners[3] = {"\xda\xc2\xbf", "\xc3\xc5\xb4",
                                              "\xc0\xc1\xd9"};
  const char* c = kCorners[static_cast<int>(frame)];
  // Written as one line whatever the colour string's length, so this is not
  // bound by the text limit.
  Text line(9, ' ');
  line += settings.frameColour;
  line += c[0];
  for (int i = 0; i < 5; ++i) {
    line.append(kColumnWidths[i], kLine);
    line += i < 4 ? c[1] : c[2];
  }
  return line;
}

std::vector<Text> headLines(const ControlSettings& settings) {
  static constexpr const char* kHeadings[5] = {
      " \x88\xac\xef \xaf\xae\xab\xec\xa7\xae\xa2\xa0\xe2\xa5\xab\xef          ",  // " Имя пользователя          "
      "   \x82\xe5\xae\xa4   ",                                                        // "   Вход   "
      "  UL  ",
      "  DL  ",
      " \x8c\xa8\xad. ",                                                              // " Мин. "
  };
  Text heading(9, ' ');
  for (const char* h : kHeadings) {
    heading += settings.frameColour;
    heading += kBar;
    heading += settings.headingColour;
    heading += h;
  }
  heading += settings.frameColour;
  heading += kBar;
  return {frameLine(Frame::Top, settings), heading,
          frameLine(Frame::Middle, settings)};
}

// The row's overlays never overlap, so the bars and the fields' prefixes,
// which are the same in every row, are laid once; a row lays only the
// five texts after them.
RowFormat::RowFormat(const ControlSettings& s) : blank_(kRowWidth, ' ') {
  barFits_ = s.frameColour.size() + kBar.size() <= kTextLimit;
  if (barFits_) {
    for (long start : {44, 61, 74, 87, 100}) overlay(blank_, start, 4, {s.frameColour, kBar});
  }
  // Not a join of its own: the limit is checked for the whole text, name
  // included, when a row is laid, as writing the row would fail then.
  name_ = field(10, 33, s.frameColour + Text(kBar) + " " + s.nameColour);
  login_ = field(49, 11, s.timeColour);
  upload_ = field(66, 8, s.uploadColour);
  download_ = field(79, 8, s.downloadColour);
  minutes_ = field(92, 8, s.timeColour);
}

RowFormat::Field RowFormat::field(long start, long length, const Text& prefix) {
  overlay(blank_, start, length, prefix);
  std::size_t from = static_cast<std::size_t>(start - 1);
  std::size_t room = std::min(static_cast<std::size_t>(length), kRowWidth - from);
  std::size_t kept = std::min(room, prefix.size());
  return {prefix.size(), from + kept, room - kept};
}

namespace {
[[noreturn]] void tooLong(std::size_t size) {
  throw Failure(FailureKind::IllegalCall, "text of " + std::to_string(size) +
                                              " characters is longer than " +
                                              std::to_string(kTextLimit));
}
}  // namespace

void RowFormat::checkJoin(const Field& f, std::size_t size) {
  if (f.prefixSize + size > kTextLimit) tooLong(f.prefixSize + size);
}

void RowFormat::lay(char* row, const Field& f, std::string_view text) {
  bytes::copyShort(row + f.at, text.data(), std::min(f.room, text.size()));
}

void RowFormat::layRow(const Session& r, char* row) const {
  if (!barFits_) throw Failure(FailureKind::IllegalCall, "frame colour string too long");
  const std::string_view loginTime(r.loginTime, sizeof r.loginTime);
  // The name's padding would lay blanks over blanks; only its length counts.
  checkJoin(name_, std::max(r.name.size(), kNameWidth));
  checkJoin(login_, loginTime.size());
  checkJoin(upload_, r.upload.size());
  checkJoin(download_, r.download.size());
  checkJoin(minutes_, r.minutes.size());
  std::memcpy(row, blank_.data(), kRowWidth);
  lay(row, name_, r.name);
  lay(row, login_, loginTime);
  lay(row, upload_, r.upload);
  lay(row, download_, r.download);
  lay(row, minutes_, r.minutes);
}

namespace {
/// The totals row's text after its colour string: "Всего входов:".
constexpr std::string_view kAllSessions = "\x82\xe1\xa5\xa3\xae \xa2\xe5\xae\xa4\xae\xa2:";

/// Fails when control line `line`'s value (and line `other`'s, when
/// given) joined with `fixed` characters of the table passes the text limit.
void checkJoinOfLines(const char* what, std::size_t fixed, const char* names, int line,
                      const Text& value, int other = 0, const Text* otherValue = nullptr) {
  const std::size_t size = fixed + value.size() + (otherValue ? otherValue->size() : 0);
  if (size <= kTextLimit) return;
  std::string lines = std::string(kControlFileName) + (other ? " lines " : " line ") +
                      std::to_string(line);
  std::string lengths = std::to_string(value.size());
  if (other) {
    lines += " and " + std::to_string(other);
    lengths += " and " + std::to_string(otherValue->size());
  }
  throw Failure(FailureKind::IllegalCall,
                lines + " (" + names + ")" + (other ? " are " : " is ") + lengths +
                    " characters long: " + what + " would be " + std::to_string(size) +
                    " characters with " + (other ? "them" : "it") + ", longer than " +
                    std::to_string(kTextLimit));
}
}  // namespace

void checkLinesFit(const ControlSettings& s) {
  // Each join with the smallest text it is ever made with: a name padded
  // to kNameWidth, a login time of eight characters, "Всего входов:".
  // The bars' joins are shorter than the name field's.
  checkJoinOfLines("a row's name field", kBar.size() + 1 + RowFormat::kNameWidth,
                   "frame and name colours", 3, s.frameColour, 5, &s.nameColour);
  checkJoinOfLines("a row's login time", 8, "time colour", 8, s.timeColour);
  checkJoinOfLines("the totals row's first text", kAllSessions.size(), "totals colour", 10,
                   s.totalsColour);
}

void addToTotals(ReportTotals& totals, const Session& r) {
  ReportTotals t = totals;
  t.sessions = addRounded(t.sessions, 1);
  t.uploadTotal = addRounded(t.uploadTotal, r.uploadValue);
  t.downloadTotal = addRounded(t.downloadTotal, r.downloadValue);
  t.minutesTotal = addRounded(t.minutesTotal, r.minutesValue);
  totals = t;
}

std::vector<Text> totalsLines(const ReportTotals& t, const ControlSettings& s) {
  const Text& S = s.totalsColour;
  const Text& F = s.frameColour;
  // "Всего входов:"
  const std::string_view kAll = kAllSessions;
  const Text sessions = numberText(t.sessions), uploads = numberText(t.uploadTotal),
             downloads = numberText(t.downloadTotal), minutes = numberText(t.minutesTotal);
  Text row = layOver({
      {10, 4, {F, kBar}},
      {15, 19, {S, kAll}},
      {31, 16, {S, sessions}},
      {47, 4, {F, kBar}},
      {55, 5, {S, "--"}},
      {64, 4, {F, kBar}},
      {68, 9, {S, uploads}},
      {77, 4, {F, kBar}},
      {81, 9, {S, downloads}},
      {90, 8, {F, kBar}},
      {94, 9, {S, minutes}},
      {103, 4, {F, kBar}},
  });
  return {frameLine(Frame::Middle, s), row, frameLine(Frame::Bottom, s)};
}

}  // namespace dvisitor
