#include "report/report.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "base/failure.h"

namespace dvisitor {

namespace {
constexpr char kLine = '\xc4';            // ─
constexpr std::string_view kBar = "\xb3"; // │

/// The control line that gives a setting.
const ControlLine& lineOf(Text ControlSettings::*setting) {
  for (const ControlLine& line : kControlLines)
    if (line.setting == setting) return line;
  throw Failure(FailureKind::IllegalCall, "no control line gives that setting");
}
}  // namespace

Text frameLine(Frame frame, const ControlSettings& settings) {
  // left, junction, right for each kind of frame line
  static constexpr const char* kCorners[3] = {"\xda\xc2\xbf", "\xc3\xc5\xb4",
                                              "\xc0\xc1\xd9"};
  const char* corners = kCorners[static_cast<int>(frame)];
  // Kept on purpose: written as one line whatever the colour string's
  // length, so this is not bound by the text limit.
  Text line(kTableIndent, ' ');
  line += settings.frameColour;
  line += corners[0];
  for (const ReportColumn& column : kColumns) {
    line.append(column.width, kLine);
    line += &column == &kColumns[kColumnCount - 1] ? corners[2] : corners[1];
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
RowFormat::RowFormat(const ControlSettings& settings) : emptyRow_(kRowWidth, ' ') {
  const Text& frame = settings.*kFrameColour;
  barFits_ = frame.size() + kBar.size() <= kTextLimit;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const ReportColumn& column = kColumns[i];
    const ColumnPlaces& p = kPlaces.columns[i];
    if (barFits_) overlay(emptyRow_, p.bar.at, p.bar.length, {frame, kBar});
    // The name's prefix is no join of its own: the text limit counts the
    // whole overlay, name included, when a row is laid.
    const Text& colour = settings.*column.colour;
    fields_[i] = field(p.cell, column.opensRow ? frame + Text(kBar) + " " + colour : colour);
  }
}

RowFormat::Field RowFormat::field(RowPlace place, const Text& prefix) {
  const auto [start, length] = place;
  overlay(emptyRow_, start, length, prefix);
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

bool RowFormat::layRow(const Session& session, char* row) const {
  if (!barFits_) throw Failure(FailureKind::IllegalCall, "frame colour string too long");
  // Every text is tested before the row is touched, so that a failure
  // leaves the row as it was.
  std::string_view texts[kColumnCount];
  bool numberLongerThanRoom = false;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const ReportColumn& column = kColumns[i];
    const Field& f = fields_[i];
    texts[i] = column.text(session);
    // A name's padding lays blanks over blanks: only its length counts.
    const std::size_t size = f.prefixSize + std::max(texts[i].size(), column.leastText);
    if (size > kTextLimit) [[unlikely]] tooLong(size);
    if (column.value != nullptr && texts[i].size() > f.room) numberLongerThanRoom = true;
  }
  std::memcpy(row, emptyRow_.data(), kRowWidth);
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const Field& f = fields_[i];
    texts[i].copy(row + f.at, f.room);  // at most f.room bytes; an empty text copies none
  }
  return numberLongerThanRoom;
}

void RowFormat::noteCuts(const Session& session, CutNumbers& cuts) const {
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const ReportColumn& column = kColumns[i];
    const std::size_t room = fields_[i].room;
    if (column.value == nullptr) continue;
    const std::string_view text = column.text(session);
    if (text.size() <= room || !cutReadsOtherwise(text, room, session.*column.value)) continue;
    if (cuts.count++ > 0) continue;
    cuts.caller = session.name;
    cuts.column = column.numberName;
    cuts.number = text;
    cuts.shown = text.substr(0, room);
  }
}

bool RowFormat::noteControlBytes(const Session& session, ControlBytes& found) const {
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const std::string_view text = kColumns[i].text(session).substr(0, fields_[i].room);
    unsigned char least = 0x20;  // the loop is a plain minimum, which the compiler vectorises
    for (const char c : text) least = std::min(least, static_cast<unsigned char>(c));
    if (least >= 0x20) [[likely]] continue;
    if (found.count++ == 0) {
      found.caller = Text(session.name);
      found.field = kColumns[i].numberName ? kColumns[i].numberName : "name";
      for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20) {
          found.byte = static_cast<unsigned char>(c);
          break;
        }
    }
    return true;
  }
  return false;
}

bool cutReadsOtherwise(std::string_view text, std::size_t room, double value) {
  try {
    return parseNumber(text.substr(0, room)) != value;
  } catch (const Failure&) {
    return true;  // too large to read: no number the log's could be
  }
}

namespace {
/// Throws Failure(IllegalCall) when the control lines' values joined with
/// fixed characters of the table pass the text limit; the message names
/// the lines, their roles and lengths and the text they are part of.
void checkJoinOfLines(const char* what, std::size_t fixed,
                      std::initializer_list<Text ControlSettings::*> colours,
                      const ControlSettings& settings) {
  std::size_t size = fixed;
  for (const auto colour : colours) size += (settings.*colour).size();
  if (size <= kTextLimit) return;
  const bool two = colours.size() > 1;
  std::string numbers, roles, lengths;
  for (const auto colour : colours) {
    const bool last = colour == *(colours.end() - 1);
    const ControlLine& line = lineOf(colour);
    const std::string_view role = line.role;
    const std::string_view sep = numbers.empty() ? "" : " and ";
    numbers += std::string(sep) + std::to_string(line.number);
    lengths += std::string(sep) + std::to_string((settings.*colour).size());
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

void checkLinesFit(const ControlSettings& settings) {
  // Each join with the least text it is ever made with; the bars' joins
  // are shorter than the first column's.
  for (const ReportColumn& column : kColumns) {
    if (column.opensRow)
      checkJoinOfLines(column.field, kBar.size() + 1 + column.leastText,
                       {kFrameColour, column.colour}, settings);
    else
      checkJoinOfLines(column.field, column.leastText, {column.colour}, settings);
  }
  checkJoinOfLines("the totals row's first text", kTotalsLabel.size(), {kTotalsColour}, settings);
}

void addToTotals(ReportTotals& totals, const Session& session) {
  ReportTotals sum = totals;
  sum.sessions = addRounded(sum.sessions, 1);
  for (const ReportColumn& column : kColumns)
    if (column.value) sum.*column.total = addRounded(sum.*column.total, session.*column.value);
  totals = sum;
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

std::vector<Text> totalsLines(const ReportTotals& totals, const ControlSettings& settings) {
  const Text& S = settings.*kTotalsColour;
  const Text& F = settings.*kFrameColour;
  Text row(kRowWidth, ' ');
  overlay(row, kPlaces.totalsOpening.at, kPlaces.totalsOpening.length, {F, kBar});
  overlay(row, kPlaces.totalsLabel.at, kPlaces.totalsLabel.length, {S, kTotalsLabel});
  // Laid in this order: with a long totals colour the count's overlay
  // lays over the label's end.
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const ReportColumn& column = kColumns[i];
    const ColumnPlaces& p = kPlaces.columns[i];
    Text text = "--";
    if (column.total) {
      // The places the cell keeps after the colour string, all of them, so
      // that a long frame colour laid there before never reads as digits.
      const auto length = static_cast<std::size_t>(p.totalsCell.length);
      const std::size_t room = length > S.size() ? length - S.size() : 0;
      text = totalText(totals.*column.total, room);
      text.resize(room, ' ');
    }
    overlay(row, p.totalsCell.at, p.totalsCell.length, {S, text});
    overlay(row, p.totalsBar.at, p.totalsBar.length, {F, kBar});
  }
  return {frameLine(Frame::Middle, settings), row, frameLine(Frame::Bottom, settings)};
}

}  // namespace dvisitor
