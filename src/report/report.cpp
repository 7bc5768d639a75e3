#include "report/report.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "base/failure.h"
#include "text/bytes.h"

namespace dvisitor {

namespace {
constexpr char kLine = '\xc4';            // ─
constexpr std::string_view kBar = "\xb3"; // │
constexpr std::size_t kRowWidth = RowFormat::kWidth;
}  // namespace

Text frameLine(Frame frame, const ControlSettings& settings) {
  // left, junction, right for each kind of frame line
  static constexpr const char* kCorners[3] = {"\xda\xc2\xbf", "\xc3\xc5\xb4",
                                              "\xc0\xc1\xd9"};
  const char* c = kCorners[static_cast<int>(frame)];
  // Kept on purpose: written as one line whatever the colour string's
  // length, so this is not bound by the text limit.
  Text line(kTableIndent, ' ');
  line += settings.frameColour;
  line += c[0];
  for (const ReportColumn& column : kColumns) {
    line.append(column.width, kLine);
    line += &column == &kColumns[4] ? c[2] : c[1];
  }
  return line;
}

std::vector<Text> headLines(const ControlSettings& settings) {
  // Kept on purpose: one line whatever its length, as the frame lines.
  Text heading(kTableIndent, ' ');
  for (const ReportColumn& column : kColumns) {
    heading += settings.frameColour;
    heading += kBar;
    heading += settings.headingColour;
    heading += column.heading;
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
    for (const ReportColumn& column : kColumns)
      overlay(blank_, column.bar.at, column.bar.length, {s.frameColour, kBar});
  }
  // Not a join of its own: the limit is checked for the whole text, name
  // included, when a row is laid, as writing the row would fail then.
  name_ = field(kColumns[0].cell, s.frameColour + Text(kBar) + " " + s.nameColour);
  login_ = field(kColumns[1].cell, s.timeColour);
  upload_ = field(kColumns[2].cell, s.uploadColour);
  download_ = field(kColumns[3].cell, s.downloadColour);
  minutes_ = field(kColumns[4].cell, s.timeColour);
  numbersRoom_ = std::min({upload_.room, download_.room, minutes_.room});
}

RowFormat::Field RowFormat::field(RowPlace place, const Text& prefix) {
  const auto [start, length] = place;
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
  bytes::copyShort(row + f.at, text.data(), bytes::lesser(f.room, text.size()));
}

bool RowFormat::layRow(const Session& r, char* row) const {
  if (!barFits_) throw Failure(FailureKind::IllegalCall, "frame colour string too long");
  const std::string_view loginTime(r.loginTime, sizeof r.loginTime);
  // The name's padding would lay blanks over blanks; only its length counts.
  const std::size_t name = std::max(r.name.size(), kNameWidth);
  // One test for the usual row; the checks in turn tell which join fails.
  if ((name_.prefixSize + name > kTextLimit) | (login_.prefixSize + loginTime.size() > kTextLimit) |
      (upload_.prefixSize + r.upload.size() > kTextLimit) |
      (download_.prefixSize + r.download.size() > kTextLimit) |
      (minutes_.prefixSize + r.minutes.size() > kTextLimit)) [[unlikely]] {
    checkJoin(name_, name);
    checkJoin(login_, loginTime.size());
    checkJoin(upload_, r.upload.size());
    checkJoin(download_, r.download.size());
    checkJoin(minutes_, r.minutes.size());
  }
  // The numbers' lengths are at hand: the longest against the least room
  // (their rooms are alike with colour strings of one length), told before
  // the row is written, which the compiler must take to write over the
  // session and the rooms as well.
  const bool passes =
      std::max({r.upload.size(), r.download.size(), r.minutes.size()}) > numbersRoom_;
  std::memcpy(row, blank_.data(), kRowWidth);
  lay(row, name_, r.name);
  lay(row, login_, loginTime);
  lay(row, upload_, r.upload);
  lay(row, download_, r.download);
  lay(row, minutes_, r.minutes);
  return passes;
}

void RowFormat::noteCuts(const Session& r, CutNumbers& cuts) const {
  const auto note = [&](const Field& f, std::string_view column, std::string_view text,
                        double value) {
    if (text.size() <= f.room || !cutReadsOtherwise(text, f.room, value)) return;
    if (cuts.count++ > 0) return;
    cuts.caller = r.name;
    cuts.column = column;
    cuts.number = text;
    cuts.shown = text.substr(0, f.room);
  };
  note(upload_, "upload", r.upload, r.uploadValue);
  note(download_, "download", r.download, r.downloadValue);
  note(minutes_, "minutes online", r.minutes, r.minutesValue);
}

bool cutReadsOtherwiseInGeneral(std::string_view text, std::size_t room, double value) {
  try {
    return parseNumber(text.substr(0, room)) != value;
  } catch (const Failure&) {
    return true;  // too large to read: no number the log's could be
  }
}

namespace {
constexpr std::array<bool, 256> bytesOf(std::string_view set) {
  std::array<bool, 256> in{};
  for (const char c : set) in[static_cast<unsigned char>(c)] = true;
  return in;
}
/// The bytes that may go on with the reading of a decimal number, wherever
/// they stand in it: blanks, signs, digits, the point and the exponent's
/// letters; and those that may go on with a text that begins with "&": the
/// radix letters and the hexadecimal digits.
constexpr std::array<bool, 256> kGoesOnWithADecimal = bytesOf(" \t\n\r+-.0123456789EeDd");
constexpr std::array<bool, 256> kGoesOnWithARadix = bytesOf("&HhOo0123456789ABCDEFabcdef");
}  // namespace

bool cutReadsOtherwise(std::string_view text, std::size_t room, double value) {
  // The reading of the whole text stops at the first byte cut away, if it
  // gets there, as that of the kept text stops at its end: the same number
  // ("2626 Кб", "1561Kb", "1,5 Мб" kept to five characters). Letters go on
  // with a number only after a leading "&", or the blanks before one.
  if (room < text.size()) {
    const auto first = static_cast<unsigned char>(text[room]);
    const char lead = text[0];
    const bool radix = lead == '&' || lead == ' ' || lead == '\t' || lead == '\n';
    if (!kGoesOnWithADecimal[first] && !(radix && kGoesOnWithARadix[first])) return false;
  }
  return cutReadsOtherwiseInGeneral(text, room, value);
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
  if (!addToTotalsWhole(totals, r)) addToTotalsInGeneral(totals, r);
}

bool addToTotalsWhole(ReportTotals& totals, const Session& r) {
  if (!r.wholeValues) return false;
  // Whole values of eight digits at most are exact as doubles, and
  // addRounded adds them as they are; one test for the four sums.
  // Each is below 10^8, so signed too.
  const auto whole = [](std::uint64_t v) { return static_cast<std::int64_t>(v); };
  ReportTotals t;
  const bool over =
      __builtin_add_overflow(totals.sessions, std::int64_t{1}, &t.sessions) |
      __builtin_add_overflow(totals.uploadTotal, whole(r.uploadWhole), &t.uploadTotal) |
      __builtin_add_overflow(totals.downloadTotal, whole(r.downloadWhole), &t.downloadTotal) |
      __builtin_add_overflow(totals.minutesTotal, whole(r.minutesWhole), &t.minutesTotal);
  if (over) return false;  // the rule says which overflows
  totals = t;
  return true;
}

void addToTotalsInGeneral(ReportTotals& totals, const Session& r) {
  ReportTotals t = totals;
  t.sessions = addRounded(t.sessions, 1);
  t.uploadTotal = addRounded(t.uploadTotal, r.uploadValue);
  t.downloadTotal = addRounded(t.downloadTotal, r.downloadValue);
  t.minutesTotal = addRounded(t.minutesTotal, r.minutesValue);
  totals = t;
}

Text totalText(std::int64_t total, std::size_t room) {
  // The number text, then without its blank: the first that fits.
  const auto fitting = [room](Text text) -> std::optional<Text> {
    if (text.size() <= room) return text;
    if (text.front() == ' ' && text.size() - 1 <= room) return text.substr(1);
    return std::nullopt;
  };
  if (std::optional<Text> whole = fitting(numberText(total))) return *whole;
  std::int64_t unit = 1;
  for (const char suffix : {'k', 'M', 'G', 'T', 'P', 'E'}) {
    unit *= 1000;
    const std::int64_t part = total / unit;  // toward zero
    if (part == 0) break;
    if (std::optional<Text> cut = fitting(numberText(part) + suffix)) return *cut;
  }
  return Text(room, '#');
}

std::vector<Text> totalsLines(const ReportTotals& t, const ControlSettings& s) {
  const Text& S = s.totalsColour;
  const Text& F = s.frameColour;
  // "Всего входов:"
  const std::string_view kAll = kAllSessions;
  // Each total in the places its cell keeps after the colour string.
  const auto shown = [&](std::int64_t total, std::size_t column) {
    const std::size_t length = static_cast<std::size_t>(kColumns[column].totalsCell.length);
    return totalText(total, length > S.size() ? length - S.size() : 0);
  };
  const Text sessions = shown(t.sessions, 0), uploads = shown(t.uploadTotal, 2),
             downloads = shown(t.downloadTotal, 3), minutes = shown(t.minutesTotal, 4);
  const std::string_view texts[5] = {sessions, "--", uploads, downloads, minutes};
  Text row(kRowWidth, ' ');
  overlay(row, kTotalsOpening.at, kTotalsOpening.length, {F, kBar});
  overlay(row, kTotalsLabel.at, kTotalsLabel.length, {S, kAll});
  // Laid in this order: with a long totals colour the count's overlay
  // lays over the label's end.
  for (std::size_t i = 0; i < 5; ++i) {
    const ReportColumn& c = kColumns[i];
    overlay(row, c.totalsCell.at, c.totalsCell.length, {S, texts[i]});
    overlay(row, c.totalsBar.at, c.totalsBar.length, {F, kBar});
  }
  return {frameLine(Frame::Middle, s), row, frameLine(Frame::Bottom, s)};
}

}  // namespace dvisitor
