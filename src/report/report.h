#pragma once
// The bulletin dvisitor.txt: a table in code page 866 box characters with
// a colour string from the control file before every frame line, bar and
// field. Its columns are data (kColumns); the places of every overlay in a
// row follow from them (kPlaces). Rows and the totals row are kRowWidth
// characters, which line up on the caller's screen when every colour
// string is kColourSize characters long.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "control/control.h"
#include "log/session.h"
#include "text/text.h"

namespace dvisitor {

struct ReportTotals {
  std::int64_t sessions = 0;
  std::int64_t uploadTotal = 0;
  std::int64_t downloadTotal = 0;
  std::int64_t minutesTotal = 0;
};

/// A place in a row: the first position (from 1) and how many characters
/// an overlay there may lay.
struct RowPlace {
  long at;
  long length;
  bool operator==(const RowPlace&) const = default;
};

/// Frame lines, the heading line and every row begin with this many blanks.
inline constexpr long kTableIndent = 9;
/// The colour strings of the frame and of the totals, which belong to no
/// one column.
inline constexpr Text ControlSettings::*kFrameColour = &ControlSettings::frameColour;
inline constexpr Text ControlSettings::*kTotalsColour = &ControlSettings::totalsColour;
/// The totals row's label, after the totals colour: "Всего входов:".
inline constexpr std::string_view kTotalsLabel =
    "\x82\xe1\xa5\xa3\xae \xa2\xe5\xae\xa4\xae\xa2:";

/// One column of the table: what the frame lines, the heading line, a
/// session row and the totals row lay for it.
struct ReportColumn {
  std::size_t width;         ///< the places between its bars; its box characters in a frame line
  std::string_view heading;  ///< code page 866, after the heading colour: width characters
  Text ControlSettings::*colour;  ///< the colour string before its text
  std::string_view (*text)(const Session&);  ///< what a session row shows in it
  /// The shortest text it is ever laid with (a name padded to 18
  /// characters, a login time of 8): its join with the colour strings is
  /// checked against the text limit with it before the log is read.
  std::size_t leastText = 0;
  const char* field;  ///< the text in a message: "a row's name field"
  /// For a number column, the session's value of its text and the
  /// number's name in the warning of a number the column cuts; null for
  /// the others.
  double Session::*value = nullptr;
  const char* numberName = nullptr;
  /// The total the totals row shows under it; null for "--", centred.
  std::int64_t ReportTotals::*total = nullptr;
  // The old format's ways, kept:
  /// The row's first column. Its cell begins with the frame colour, the
  /// bar that opens the row and a blank before the column's colour; the
  /// totals row has the opening bar and kTotalsLabel before its total.
  bool opensRow = false;
  /// Its text ends one place before the bar (a name, a login time); a
  /// number's text reaches up to the bar.
  bool blankBeforeBar = false;
};

/// Name, login time, uploads, downloads, minutes.
inline constexpr ReportColumn kColumns[] = {
    {.width = 27,
     .heading = " \x88\xac\xef \xaf\xae\xab\xec\xa7\xae\xa2\xa0\xe2\xa5\xab\xef          ",  // " Имя пользователя          "
     .colour = &ControlSettings::nameColour,
     .text = [](const Session& session) { return session.name; },
     .leastText = 18, .field = "a row's name field",
     .total = &ReportTotals::sessions, .opensRow = true, .blankBeforeBar = true},
    {.width = 10, .heading = "   \x82\xe5\xae\xa4   ",  // "   Вход   "
     .colour = &ControlSettings::timeColour,
     .text = [](const Session& session) {
       return std::string_view(session.loginTime, sizeof session.loginTime);
     },
     .leastText = 8, .field = "a row's login time", .blankBeforeBar = true},
    {.width = 6, .heading = "  UL  ", .colour = &ControlSettings::uploadColour,
     .text = [](const Session& session) { return session.upload; },
     .field = "a row's upload", .value = &Session::uploadValue, .numberName = "upload",
     .total = &ReportTotals::uploadTotal},
    {.width = 6, .heading = "  DL  ", .colour = &ControlSettings::downloadColour,
     .text = [](const Session& session) { return session.download; },
     .field = "a row's download", .value = &Session::downloadValue, .numberName = "download",
     .total = &ReportTotals::downloadTotal},
    {.width = 6, .heading = " \x8c\xa8\xad. ",  // " Мин. "
     .colour = &ControlSettings::timeColour,
     .text = [](const Session& session) { return session.minutes; },
     .field = "a row's minutes", .value = &Session::minutesValue, .numberName = "minutes online",
     .total = &ReportTotals::minutesTotal},
};
inline constexpr std::size_t kColumnCount = std::size(kColumns);

/// Where one column's overlays go.
struct ColumnPlaces {
  RowPlace cell;        ///< session row: colour string and text
  RowPlace bar;         ///< session row: frame colour and the bar that closes the column
  RowPlace totalsCell;  ///< totals row: colour string and text
  RowPlace totalsBar;   ///< totals row: frame colour and the closing bar
};

/// The places of every overlay of the session rows and the totals row. As
/// laid with three-character colour strings (F frame, N name, T time,
/// U upload, D download, S totals), positions counted from 1:
///
///            1         2         3         4         5         6         7         8         9         0
///   123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678
///            FFF│ NNNIvan Petrov               FFF│ TTT08:57:40 FFF│ UUU5    FFF│ DDD120  FFF│ TTT15   FFF│
///            FFF│ SSSВсего входов:SSS 2           FFF│    SSS--    FFF│SSS 42   FFF│SSS 1144 FFF│SSS 40   FFF│
///
/// and as the caller sees them, the colour strings taking no place:
///
///            │ Ivan Petrov               │ 08:57:40 │ 5    │ 120  │ 15   │
///            │ Всего входов: 2           │    --    │ 42   │ 1144 │ 40   │
///
/// In a session row each bar (the frame colour and "│") is followed by a
/// blank, then the column's colour string and its text. The totals row
/// holds one colour string more in its first column (one before the label
/// and one before the count, where a session row has one before the name),
/// so each of its bars stands one colour string further on, under the
/// session rows' bars on screen. Its label's overlay reaches over the
/// count's colour string; a total has the places up to its bar.
struct TablePlaces {
  RowPlace totalsOpening;  ///< the totals row's frame colour and opening bar
  RowPlace totalsLabel;    ///< the totals colour and kTotalsLabel
  ColumnPlaces columns[kColumnCount];
};

/// Returns the places of the columns' overlays, laid one after another
/// from the indent on by their widths and ways.
constexpr TablePlaces tablePlaces() {
  constexpr long colour = static_cast<long>(kColourSize);
  constexpr long bar = colour + 1;  // a bar's overlay: frame colour, "│"
  TablePlaces places{};
  long at = kTableIndent + 1;  // the session row's next overlay
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const ReportColumn& column = kColumns[i];
    ColumnPlaces& p = places.columns[i];
    const long room = static_cast<long>(column.width) - 1 - (column.blankBeforeBar ? 1 : 0);
    if (column.opensRow) {
      p.cell = {at, bar + 1 + colour + room};
    } else {
      at += 1;  // the blank after the bar
      p.cell = {at, colour + room};
    }
    at += p.cell.length + (column.blankBeforeBar ? 1 : 0);
    p.bar = {at, bar};
    at += bar;
    p.totalsBar = {p.bar.at + colour, bar};
  }
  places.totalsOpening = {kTableIndent + 1, bar};
  const long label = places.totalsOpening.at + bar + 1;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const ReportColumn& column = kColumns[i];
    ColumnPlaces& p = places.columns[i];
    const long from = column.opensRow
                          ? label + colour + static_cast<long>(kTotalsLabel.size())
                          : places.columns[i - 1].totalsBar.at + bar;
    if (column.opensRow) places.totalsLabel = {label, from + colour - label};
    constexpr long dashes = 2;  // "--"
    p.totalsCell = column.total
                       ? RowPlace{from, p.totalsBar.at - from}
                       : RowPlace{from + (static_cast<long>(column.width) - dashes) / 2,
                                  colour + dashes};
  }
  return places;
}
inline constexpr TablePlaces kPlaces = tablePlaces();

/// Every session row and the totals row is this many characters: the
/// totals row up to its last bar, which stands furthest on, and the two
/// blanks after it that the old format's rows have always had.
inline constexpr std::size_t kRowWidth = [] {
  const RowPlace last = kPlaces.columns[kColumnCount - 1].totalsBar;
  return static_cast<std::size_t>(last.at + last.length - 1) + 2;
}();

static_assert([] {
  for (const ReportColumn& c : kColumns)
    if (c.heading.size() != c.width || c.opensRow != (&c == &kColumns[0]) ||
        (c.value != nullptr && c.total == nullptr))
      return false;
  return true;
}(), "headings as wide as their columns, the name column first, a total for every number");

/// The numbers of session rows that their columns cut so that the row
/// shows another number than the log's. The rows keep them as laid (the
/// log's text cut to the column); the run names the first in a warning.
/// The texts are copies: a session's texts last only as long as its line.
struct CutNumbers {
  std::uint64_t count = 0;  ///< numbers cut so
  Text caller;              ///< the first one's row: the caller's name
  std::string_view column;  ///< its column's numberName: "upload", "download", "minutes online"
  Text number;              ///< its whole text, as the log writes it
  Text shown;               ///< what the row shows of it
};

/// The rows so far whose shown text holds a byte below 20h (an LF, an ESC),
/// which breaks the table on the callers' screens: how many, and the first.
struct ControlBytes {
  std::uint64_t count = 0;
  Text caller;                  ///< the first one's caller, as the log has the name
  std::string_view field;       ///< "name", or its column's numberName
  unsigned char byte = 0;       ///< the first such byte of that field
  std::uint64_t endsAt = 0;     ///< where its session line ends in the log, when known
};

/// Returns whether the first room characters of a number's text, which is
/// longer, read as another number than value, the whole text's: the rule
/// of RowFormat::noteCuts.
bool cutReadsOtherwise(std::string_view text, std::size_t room, double value);

enum class Frame { Top, Middle, Bottom };

/// Nine blanks, the frame colour, then a box character for each place of
/// the columns and for each bar.
Text frameLine(Frame frame, const ControlSettings& settings);

/// Top frame line, heading line, middle frame line.
std::vector<Text> headLines(const ControlSettings& settings);

/// The session rows of one report, laid with its colour strings.
class RowFormat {
 public:
  explicit RowFormat(const ControlSettings& settings);
  /// Lays the row of session into the kRowWidth characters at row, which
  /// may hold anything before. Returns true when a number's text is longer
  /// than its column's room: the caller then asks noteCuts whether the row
  /// shows another number than the log's. Throws Failure(IllegalCall) when
  /// a column's join of colour strings and text would pass the text limit,
  /// and then row may hold anything.
  bool layRow(const Session& session, char* row) const;
  /// Notes in cuts each of the session's numbers whose text its column
  /// cuts so that the row reads another number ("1234567" kept as "12345";
  /// but "1,5 Мб" kept as "1,5 М" still reads 1).
  void noteCuts(const Session& session, CutNumbers& cuts) const;
  /// Returns whether a field of the session's row, as the row shows it,
  /// holds a byte below 20h; notes the first such field in found.
  bool noteControlBytes(const Session& session, ControlBytes& found) const;

 private:
  /// A column's overlay in a row: its prefix (the colour strings and bar
  /// before the text) and the text.
  struct Field {
    std::size_t prefixSize;  ///< with the text's size, bound by the text limit
    std::size_t at;          ///< where the text goes in the row (0-based)
    std::size_t room;        ///< how many characters of the text the overlay keeps
  };
  Field field(RowPlace place, const Text& prefix);

  Text emptyRow_;  ///< a row without texts: blanks, the bars and every field's prefix
  bool barFits_;
  Field fields_[kColumnCount];
};

/// Throws Failure(IllegalCall), with a message that names the control
/// lines at fault, when a row or the totals row laid with these colour
/// strings would pass the text limit whatever the log holds: so the run
/// finds it before the previous report is touched. (Frame lines and the
/// heading line are written in pieces, so no length of theirs fails.)
void checkLinesFit(const ControlSettings& settings);

/// Adds one session and its three values, each by addRounded. Throws
/// Failure(Overflow) when a total would leave 64 bits, and leaves totals
/// as they were.
void addToTotals(ReportTotals& totals, const Session& session);

/// A total as the totals row shows it in room places (six in the upload,
/// download and minutes columns with colour strings of three characters).
/// Returns its number text (a blank or "-" and the digits) when that fits;
/// else the sign and digits without the blank; else the total in thousands
/// with "k", millions with "M", then "G", "T", "P", "E", cut toward zero,
/// the first that fits, with its blank when there is room for it ("1234k"
/// is 1,234,000 and some, "-123k" -123,000 and some); else, where colour
/// strings leave fewer than five places, room times "#": never other digits
/// than the total's. Totals are whole numbers, as each value is rounded
/// when it is added.
Text totalText(std::int64_t total, std::size_t room);

/// Middle frame line, totals row, bottom frame line. Each total fills its
/// room, blanks after it, so that nothing laid there before stays beside it.
std::vector<Text> totalsLines(const ReportTotals& totals,
                              const ControlSettings& settings);

}  // namespace dvisitor
