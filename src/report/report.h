#pragma once
// The bulletin dvisitor.txt: a table in code page 866 box characters with
// a colour string from the control file before every frame line, bar and
// field. Rows and the totals row are 108 characters with their texts laid
// at fixed positions, which line up on the caller's screen when every
// colour string is three characters long.

#include <cstdint>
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

// The table's geometry. A session row and the totals row, as laid with
// three-character colour strings (F frame, N name, T time, U upload,
// D download, S totals), positions counted from 1:
//
//            1         2         3         4         5         6         7         8         9         0
//   123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678
//            FFF│ NNNIvan Petrov               FFF│ TTT08:57:40 FFF│ UUU5    FFF│ DDD120  FFF│ TTT15   FFF│
//            FFF│ SSSВсего входов:SSS 2           FFF│    SSS--    FFF│SSS 42   FFF│SSS 1144 FFF│SSS 40   FFF│
//
// and as the caller sees them, the colour strings taking no place:
//
//            │ Ivan Petrov               │ 08:57:40 │ 5    │ 120  │ 15   │
//            │ Всего входов: 2           │    --    │ 42   │ 1144 │ 40   │
//
// The totals row's first column holds one colour string more than a
// session row's (one before its label and one before the count, where a
// session row has one before the name), so each of its bars stands three
// places further on (47, 64, 77, 90, 103 against 44, 61, 74, 87, 100):
// that is what puts them under the session rows' bars on screen. The
// frame lines and the heading line are built from the column widths.

/// The numbers of session rows that their columns cut so that the row
/// shows another number than the log's. The rows keep them as laid (they
/// are the log's text cut to the column, as ever); the run names the first
/// in a warning. Its texts are copied, as a session's last only as long
/// as its line.
struct CutNumbers {
  std::uint64_t count = 0;  ///< numbers cut so
  Text caller;              ///< the first one's row: the caller's name
  std::string_view column;  ///< "upload", "download" or "minutes online"
  Text number;              ///< its whole text, as the log writes it
  Text shown;               ///< what the row shows of it
};

/// Whether the first room characters of a number's text, which is longer,
/// read as another number than value, the whole text's: the rule of
/// RowFormat::noteCuts.
bool cutReadsOtherwiseInGeneral(std::string_view text, std::size_t room, double value);
/// Its shortcut: where the first byte cut away cannot go on with a number
/// (a unit's letter: "2626 Кб"), the reading stops there whole or cut, and
/// the kept text reads alike; otherwise the rule.
bool cutReadsOtherwise(std::string_view text, std::size_t room, double value);

/// A place in a row: the first position (from 1) and how many characters
/// an overlay there may lay.
struct RowPlace {
  long at;
  long length;
};

/// One column of the table.
struct ReportColumn {
  std::size_t width;         ///< its box characters in the frame lines; its heading's length
  std::string_view heading;  ///< code page 866, after the heading colour
  RowPlace cell;             ///< session row: colour string and text
  RowPlace bar;              ///< session row: frame colour and the bar that closes the column
  RowPlace totalsCell;       ///< totals row: colour string and text
  RowPlace totalsBar;        ///< totals row: frame colour and the closing bar
};

/// The length of a colour string the table is laid for.
inline constexpr long kColourSize = 3;

/// Name, login time, uploads, downloads, minutes. The name column's cell
/// begins with the frame colour, the bar that opens the row and a blank
/// before the name colour; the totals row has those as kTotalsOpening and
/// kTotalsLabel. The totals bar after the downloads may lay eight
/// characters where the others lay four (it shows only with a frame colour
/// longer than three characters before minutes shorter than four).
inline constexpr ReportColumn kColumns[5] = {
    {27, " \x88\xac\xef \xaf\xae\xab\xec\xa7\xae\xa2\xa0\xe2\xa5\xab\xef          ",  // " Имя пользователя          "
     {10, 33}, {44, 4}, {31, 16}, {47, 4}},
    {10, "   \x82\xe5\xae\xa4   ", {49, 11}, {61, 4}, {55, 5}, {64, 4}},  // "   Вход   "
    {6, "  UL  ", {66, 8}, {74, 4}, {68, 9}, {77, 4}},
    {6, "  DL  ", {79, 8}, {87, 4}, {81, 9}, {90, 8}},  // Kept on purpose: {90, 8}
    {6, " \x8c\xa8\xad. ", {92, 8}, {100, 4}, {94, 9}, {103, 4}},  // " Мин. "
};
/// The totals row's opening: frame colour and bar.
inline constexpr RowPlace kTotalsOpening{10, 4};
/// The totals row's label "Всего входов:", after the totals colour.
inline constexpr RowPlace kTotalsLabel{15, 19};
/// Frame lines, the heading line and every row begin with this many blanks.
inline constexpr std::size_t kTableIndent = 9;

static_assert([] {
  for (const ReportColumn& c : kColumns)
    if (c.totalsBar.at != c.bar.at + kColourSize || c.heading.size() != c.width) return false;
  return true;
}(), "the totals row's bars stand one colour string on from the session rows'");

enum class Frame { Top, Middle, Bottom };

/// Nine blanks, the frame colour, then 61 box characters.
Text frameLine(Frame frame, const ControlSettings& settings);

/// Top frame line, heading line, middle frame line.
std::vector<Text> headLines(const ControlSettings& settings);

/// The rows of one report: the 108-character line for each session, laid
/// with the report's colour strings.
class RowFormat {
 public:
  /// Every row is this many characters.
  static constexpr std::size_t kWidth = 108;
  /// The name column's width: names are padded with blanks to it.
  static constexpr std::size_t kNameWidth = 18;

  explicit RowFormat(const ControlSettings& settings);
  /// The row for session into the kWidth characters at row, which on a
  /// failure may hold anything. True when a number's text (upload,
  /// download, minutes) may be longer than its column keeps (than the least
  /// of the three columns' rooms): the caller then asks noteCuts whether
  /// the row shows another number than the log's.
  bool layRow(const Session& session, char* row) const;
  /// The rule behind layRow's answer: each of the session's numbers whose
  /// text its column cuts so that what the row keeps of it reads as
  /// another number ("1234567" kept as "12345"; "1,5 Мб" kept as "1,5 М"
  /// still reads 1) is noted in cuts.
  void noteCuts(const Session& session, CutNumbers& cuts) const;

 private:
  /// A field's overlay is its prefix (the colour strings and bar before
  /// the field's text) joined with the text.
  struct Field {
    std::size_t prefixSize;  ///< bounds the join by the text limit
    std::size_t at;          ///< where the text goes in the row (0-based)
    std::size_t room;        ///< how much of the text the overlay keeps
  };
  Field field(RowPlace place, const Text& prefix);
  /// Fails when the field's overlay, prefix and text of size characters,
  /// would pass the text limit.
  static void checkJoin(const Field& field, std::size_t size);
  /// The field's text over the row at row.
  static void lay(char* row, const Field& field, std::string_view text);

  Text blank_;  ///< blanks, the bars and every field's prefix
  bool barFits_;
  Field name_, login_, upload_, download_, minutes_;
  std::size_t numbersRoom_;  ///< the least of the three numbers' rooms
};

/// Fails with a message that names the control lines at fault when a
/// row or the totals row laid with these colour strings would pass the
/// text limit whatever the log holds: found before the previous report is
/// touched. (Frame lines and the heading line are written in pieces, so
/// no length of theirs fails.)
void checkLinesFit(const ControlSettings& settings);

/// Adds one session and its three numbers; an overflow leaves totals as
/// they were. Whole values the decoder read as such are added as integers
/// (addToTotalsWhole), all others by the rounding rule
/// (addToTotalsInGeneral).
void addToTotals(ReportTotals& totals, const Session& session);
/// The rule: each value added by addRounded.
void addToTotalsInGeneral(ReportTotals& totals, const Session& session);
/// addToTotals's fast path for a session whose values are whole: the
/// integers added with a test for overflow, which the rule would give as
/// well. False, totals untouched, when it cannot tell.
bool addToTotalsWhole(ReportTotals& totals, const Session& session);

/// A total as the totals row shows it in room places (six in the upload,
/// download and minutes columns with colour strings of three characters):
/// its number text, a blank or "-" and the digits, when that fits; else the
/// sign and digits without the blank; else in thousands with "k", millions
/// with "M", then "G", "T", "P", "E", cut toward zero, the first that fits,
/// with its blank when there is room for it ("1234k" is 1,234,000 and some,
/// "-123k" -123,000 and some). Totals are whole numbers, as each value is
/// rounded when it is added. Where no form fits (colour strings so long
/// that fewer than five places are left), the room is filled with "#":
/// never other digits than the total's.
Text totalText(std::int64_t total, std::size_t room);

/// Middle frame line, totals row, bottom frame line.
std::vector<Text> totalsLines(const ReportTotals& totals,
                              const ControlSettings& settings);

}  // namespace dvisitor
