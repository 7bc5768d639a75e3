#include "report/report.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "base/failure.h"
#include "text/bytes.h"

namespace dvisitor {

namespace {
constexpr char kLine = '\xc4';            // ─
constexpr std::string_view kBar = "\xb3"; // │

/// The colour string the control line gives.
const Text& colourOf(const ControlSettings& settings, int line) {
  return settings.*kControlLines[line - 1].setting;
}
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
    line += &column == &kColumns[kColumnCount - 1] ? c[2] : c[1];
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
// columns' texts after them.
RowFormat::RowFormat(const ControlSettings& s) : blank_(kRowWidth, ' ') {
  barFits_ = s.frameColour.size() + kBar.size() <= kTextLimit;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const ReportColumn& c = kColumns[i];
    const ColumnPlaces& p = kPlaces.columns[i];
    if (barFits_) overlay(blank_, p.bar.at, p.bar.length, {s.frameColour, kBar});
    // The name's prefix is no join of its own: the text limit counts the
    // whole overlay, name included, when a row is laid.
    const Text& colour = colourOf(s, c.colourLine);
    fields_[i] = field(p.cell, c.opensRow ? s.frameColour + Text(kBar) + " " + colour : colour);
  }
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

bool RowFormat::layRow(const Session& r, char* row) const {
  if (!barFits_) throw Failure(FailureKind::IllegalCall, "frame colour string too long");
  // The texts and their tests first: writing the row may, for all the
  // compiler knows, write over the session.
  std::string_view texts[kColumnCount];
  bool passes = false;
  forEachColumn([&](auto i) {
    constexpr ReportColumn c = kColumns[i];
    const Field& f = fields_[i];
    texts[i] = c.text(r);
    // A name's padding lays blanks over blanks: only its length counts.
    const std::size_t size = f.prefixSize + std::max(texts[i].size(), c.leastText);
    if (size > kTextLimit) [[unlikely]] tooLong(size);
    if constexpr (c.value != nullptr) passes |= texts[i].size() > f.room;
  });
  std::memcpy(row, blank_.data(), kRowWidth);
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const Field& f = fields_[i];
    bytes::copyShort(row + f.at, texts[i].data(), bytes::lesser(f.room, texts[i].size()));
  }
  return passes;
}

void RowFormat::noteCuts(const Session& r, CutNumbers& cuts) const {
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const ReportColumn& c = kColumns[i];
    const std::size_t room = fields_[i].room;
    if (c.value == nullptr) continue;
    const std::string_view text = c.text(r);
    if (text.size() <= room || !cutReadsOtherwise(text, room, r.*c.value)) continue;
    if (cuts.count++ > 0) continue;
    cuts.caller = r.name;
    cuts.column = c.numberName;
    cuts.number = text;
    cuts.shown = text.substr(0, room);
  }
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
/// Throws Failure(IllegalCall) when the control lines' values joined with
/// fixed characters of the table pass the text limit; the message names
/// the lines, their roles and lengths and the text they are part of.
void checkJoinOfLines(const char* what, std::size_t fixed, std::initializer_list<int> lines,
                      const ControlSettings& s) {
  std::size_t size = fixed;
  for (const int line : lines) size += colourOf(s, line).size();
  if (size <= kTextLimit) return;
  const bool two = lines.size() > 1;
  std::string numbers, roles, lengths;
  for (const int line : lines) {
    const bool last = line == *(lines.end() - 1);
    const std::string_view role = kControlLines[line - 1].role;
    const std::string_view sep = numbers.empty() ? "" : " and ";
    numbers += std::string(sep) + std::to_string(line);
    lengths += std::string(sep) + std::to_string(colourOf(s, line).size());
    // "frame and name colours": the last role whole, the others without " colour"
    roles += std::string(sep) + std::string(last ? role : role.substr(0, role.rfind(' ')));
  }
  if (two) roles += "s";
  throw Failure(FailureKind::IllegalCall,
                std::string(kControlFileName) + (two ? " lines " : " line ") + numbers + " (" +
                    roles + ")" + (two ? " are " : " is ") + lengths +
                    " characters long: " + what + " would be " + std::to_string(size) +
                    " characters with " + (two ? "them" : "it") + ", longer than " +
                    std::to_string(kTextLimit));
}
}  // namespace

void checkLinesFit(const ControlSettings& s) {
  // Each join with the least text it is ever made with; the bars' joins
  // are shorter than the first column's.
  for (const ReportColumn& c : kColumns) {
    if (c.opensRow)
      checkJoinOfLines(c.field, kBar.size() + 1 + c.leastText, {kFrameColourLine, c.colourLine}, s);
    else
      checkJoinOfLines(c.field, c.leastText, {c.colourLine}, s);
  }
  checkJoinOfLines("the totals row's first text", kTotalsLabel.size(), {kTotalsColourLine}, s);
}

void addToTotals(ReportTotals& totals, const Session& r) {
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
  Text row(kRowWidth, ' ');
  overlay(row, kPlaces.totalsOpening.at, kPlaces.totalsOpening.length, {F, kBar});
  overlay(row, kPlaces.totalsLabel.at, kPlaces.totalsLabel.length, {S, kTotalsLabel});
  // Laid in this order: with a long totals colour the count's overlay
  // lays over the label's end.
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const ReportColumn& c = kColumns[i];
    const ColumnPlaces& p = kPlaces.columns[i];
    Text text = "--";
    if (c.total) {
      // The places the cell keeps after the colour string, all of them, so
      // that a long frame colour laid there before never reads as digits.
      const auto length = static_cast<std::size_t>(p.totalsCell.length);
      const std::size_t room = length > S.size() ? length - S.size() : 0;
      text = totalText(t.*c.total, room);
      text.resize(room, ' ');
    }
    overlay(row, p.totalsCell.at, p.totalsCell.length, {S, text});
    overlay(row, p.totalsBar.at, p.totalsBar.length, {F, kBar});
  }
  return {frameLine(Frame::Middle, s), row, frameLine(Frame::Bottom, s)};
}

}  // namespace dvisitor
