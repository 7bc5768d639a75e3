#include "report/report.h"

#include <gtest/gtest.h>

#include <list>
#include <stdexcept>

#include "base/failure.h"
#include "support/cp866.h"
#include "support/sessions.h"

namespace dvisitor {
namespace {

using testing_support::cp866;

ControlSettings colours() {
  ControlSettings s;
  s.frameColour = "@F@";
  s.headingColour = "@H@";
  s.nameColour = "@N@";
  s.uploadColour = "@U@";
  s.downloadColour = "@D@";
  s.timeColour = "@T@";
  s.totalsColour = "@S@";
  return s;
}

/// Sessions whose texts live as long as the case, as a log line lives in
/// the reader's buffer while its row is laid.
class Report : public testing::Test {
 protected:
  Session session(std::string name, std::string login, std::string up, std::string down,
                  std::string minutes) {
    const std::string& t = texts_.emplace_back(name + login + up + down + minutes);
    Session s;
    std::string_view all = t;
    s.name = all.substr(0, name.size());
    all.remove_prefix(name.size());
    login.copy(s.loginTime, 8);
    all.remove_prefix(login.size());
    s.upload = all.substr(0, up.size());
    all.remove_prefix(up.size());
    s.download = all.substr(0, down.size());
    all.remove_prefix(down.size());
    s.minutes = all;
    s.uploadValue = parseNumber(up);
    s.downloadValue = parseNumber(down);
    s.minutesValue = parseNumber(minutes);
    return s;
  }

  static Text rowLine(const Session& session, const ControlSettings& settings) {
    return testing_support::rowLine(session, RowFormat(settings));
  }

 private:
  std::list<std::string> texts_;
};

/// The characters of row at place.
std::string at(const Text& row, RowPlace place) {
  return row.substr(static_cast<std::size_t>(place.at - 1), static_cast<std::size_t>(place.length));
}

/// Removes the colour strings, which take no room on the caller's screen.
std::string visible(std::string s) {
  for (const char* c : {"@F@", "@H@", "@N@", "@U@", "@D@", "@T@", "@S@"}) {
    for (std::size_t at; (at = s.find(c)) != std::string::npos;) s.erase(at, 3);
  }
  return s;
}

/// The text without the blanks around it.
std::string trimmed(std::string_view text) {
  const std::size_t from = text.find_first_not_of(' ');
  if (from == std::string_view::npos) return {};
  return std::string(text.substr(from, text.find_last_not_of(' ') - from + 1));
}

/// The index of the column that totals into total.
std::size_t columnOf(std::int64_t ReportTotals::*total) {
  for (std::size_t i = 0; i < kColumnCount; ++i)
    if (kColumns[i].total == total) return i;
  throw std::logic_error("no column has that total");
}

// On the caller's screen, the colour strings taking no place, every line's
// bars stand one above the other, after the indent and each column's
// width, and each cell shows its text.
TEST_F(Report, ATwoRowTableLinesUpOnScreen) {
  ControlSettings s = colours();
  std::vector<std::string> out = headLines(s);
  const Session sessions[] = {session("Ivan Petrov", "08:57:40", "5", "120", "15"),
                              session("Anna", "10:55:00", "37", "1024", "25")};
  ReportTotals totals;
  for (const Session& r : sessions) {
    out.push_back(rowLine(r, s));
    addToTotals(totals, r);
  }
  for (const Text& l : totalsLines(totals, s)) out.push_back(l);
  ASSERT_EQ(out.size(), 8u);
  std::vector<std::size_t> bars = {kTableIndent};
  for (const ReportColumn& c : kColumns) bars.push_back(bars.back() + c.width + 1);
  const std::string boxes = cp866("│┌┬┐├┼┤└┴┘");
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string line = visible(out[i]);
    std::vector<std::size_t> seen;
    for (std::size_t at = 0; (at = line.find_first_of(boxes, at)) != std::string::npos; ++at)
      seen.push_back(at);
    if (i == 0 || i == 2 || i == 5 || i == 7) {  // a frame line: "─" between its corners
      EXPECT_EQ(line.size(), bars.back() + 1);
      for (std::size_t k = 0; k + 1 < bars.size(); ++k)
        EXPECT_EQ(line.substr(bars[k] + 1, bars[k + 1] - bars[k] - 1),
                  std::string(bars[k + 1] - bars[k] - 1, '\xc4'));
    }
    EXPECT_EQ(seen, bars);
    EXPECT_EQ(line.substr(0, kTableIndent), std::string(kTableIndent, ' '));
    EXPECT_EQ(trimmed(line.substr(bars.back() + 1)), "");  // blanks up to kRowWidth
  }
  const auto cell = [&](std::size_t line, std::size_t column) {
    const std::string text = visible(out[line]);
    return trimmed(text.substr(bars[column] + 1, bars[column + 1] - bars[column] - 1));
  };
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    SCOPED_TRACE(k);
    const ReportColumn& c = kColumns[k];
    EXPECT_EQ(cell(1, k), trimmed(c.heading));
    for (std::size_t r = 0; r < std::size(sessions); ++r)
      EXPECT_EQ(cell(3 + r, k), trimmed(c.text(sessions[r])));
    const std::string total = c.total ? trimmed(numberText(totals.*c.total)) : "--";
    EXPECT_EQ(cell(6, k), c.opensRow ? std::string(kTotalsLabel) + " " + total : total);
  }
}

TEST_F(Report, ExactBytesWithColourStrings) {
  ControlSettings s = colours();
  EXPECT_EQ(frameLine(Frame::Top, s),
            "         @F@" + cp866("┌───────────────────────────┬──────────┬──────┬──────┬──────┐"));
  EXPECT_EQ(headLines(s)[1],
            cp866("         @F@│@H@ Имя пользователя          @F@│@H@   Вход   @F@│@H@  UL  "
                  "@F@│@H@  DL  @F@│@H@ Мин. @F@│"));
  Text row = rowLine(session("Ivan", "09:50:20", "5", "120", "15"), s);
  EXPECT_EQ(row, cp866("         @F@│ @N@Ivan                      @F@│ @T@09:50:20 @F@│ @U@5    @F@│ "
                       "@D@120  @F@│ @T@15   @F@│     "));
  ReportTotals t{1, 5, 120, 15};
  EXPECT_EQ(totalsLines(t, s)[1],
            cp866("         @F@│ @S@Всего входов:@S@ 1           @F@│    @S@--    @F@│@S@ 5    "
                  "@F@│@S@ 120  @F@│@S@ 15   @F@│  "));
}

TEST_F(Report, FieldsAreCutToTheirSlots) {
  ControlSettings s = colours();
  // 25 characters of a long name fit; a long download keeps five.
  Text row = rowLine(session("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "09:50:20", "12345", "1234567", "15"), s);
  ASSERT_EQ(row.size(), kRowWidth);
  EXPECT_EQ(at(row, kPlaces.columns[0].cell), "@F@" + cp866("│") + " @N@ABCDEFGHIJKLMNOPQRSTUVWXY");
  const ColumnPlaces& up = kPlaces.columns[columnOf(&ReportTotals::uploadTotal)];
  const ColumnPlaces& down = kPlaces.columns[columnOf(&ReportTotals::downloadTotal)];
  EXPECT_EQ(at(row, up.cell), "@U@12345");
  EXPECT_EQ(at(row, down.cell), "@D@12345");
  EXPECT_EQ(at(row, down.bar), "@F@" + cp866("│"));
}

// A number that its column cuts stays as laid; noteCuts names it when what
// the row keeps reads as another number, and layRow's answer, from the
// lengths alone, is true wherever noteCuts may find one.
TEST_F(Report, ANumberItsColumnCutsIsNoted) {
  struct Case {
    const char* up;
    const char* down;
    const char* minutes;
    const char* cut;  ///< column, whole text and what is shown of it; empty for none
  };
  const Case cases[] = {
      {"5", "120", "15", ""},
      {"12345", "99999", "12345", ""},
      {"1", "1234567", "1", "download|1234567|12345"},
      {"1", "1,5 ¡", "1", ""},  // "1,5 Мб" keeps "1,5 М": still 1
      {"1", "37 Kb/s", "1", ""},
      {"1", "1 2 3 4", "1", "download|1 2 3 4|1 2 3"},
      {"1", "00000007", "1", "download|00000007|00000"},
      {"1", "1", "123.45", "minutes online|123.45|123.4"},
      {"1", "1", "15    ", ""},
      {"1", "&H1F00", "1", "download|&H1F00|&H1F0"},
  };
  const ControlSettings s = colours();
  const RowFormat rows(s);
  for (const Case& c : cases) {
    const Session r = session("Ivan", "09:50:20", c.up, c.down, c.minutes);
    Text row(kRowWidth, '?');
    const bool longerThanRoom = rows.layRow(r, row.data());
    const RowPlace downloads = kPlaces.columns[columnOf(&ReportTotals::downloadTotal)].cell;
    EXPECT_EQ(at(row, downloads),
              ("@D@" + std::string(c.down) + "     ").substr(0, static_cast<std::size_t>(downloads.length)))
        << c.down;
    CutNumbers cuts;
    rows.noteCuts(r, cuts);
    EXPECT_EQ(cuts.count, *c.cut ? 1u : 0u) << c.down << " " << c.minutes;
    if (*c.cut) {
      EXPECT_TRUE(longerThanRoom);
      EXPECT_EQ(std::string(cuts.column) + "|" + cuts.number + "|" + cuts.shown, c.cut);
      EXPECT_EQ(cuts.caller, "Ivan");
    }
  }
  // Over the rows of a day, the first one is named, the others counted.
  CutNumbers all, later;
  rows.noteCuts(session("Anna", "09:50:20", "1", "1234567", "1234567"), all);
  rows.noteCuts(session("Ivan", "09:50:20", "1", "7654321", "1"), all);
  EXPECT_EQ(all.count, 3u);
  EXPECT_EQ(all.caller, "Anna");
  EXPECT_EQ(all.number, "1234567");
  rows.noteCuts(session("Ivan", "09:50:20", "1", "7654321", "1"), later);
  EXPECT_EQ(later.caller, "Ivan");
}

// The kept text reads as another number than the whole one unless the
// reading of the whole stops where the text is cut, or what is cut away
// adds nothing to it.
TEST(CutReadsOtherwise, ReadsTheKeptText) {
  struct Case {
    const char* text;
    std::size_t room;
    bool otherwise;
  };
  const Case cases[] = {
      {"1234567", 5, true},
      {"2626 \x8a\xa1", 5, false},  // "2626 Кб": the unit is cut away
      {"1561Kb", 5, false},
      {"1,5 \x8c\xa1", 5, false},   // "1,5 Мб" reads 1, and so does "1,5 М"
      {"1 2 3 4", 5, true},           // blanks inside a number are read past
      {"00000007", 5, true},
      {"15    ", 2, false},           // blanks after the number
      {"123.45", 5, true},
      {"1.5E3", 3, true},
      {"1.5E3", 4, true},             // "1.5E" reads 1.5
      {"2E1x", 3, false},             // the letter after the exponent stops both
      {"&H1F00", 5, true},
      {"&H1Fzz", 4, false},
      {"&O777", 3, true},
      {" &H1F", 4, true},             // blanks before a radix
      {"\t&hff", 4, true},
      {"&Hx1", 2, false},             // no digit after the radix: 0 either way
      {"+-5", 2, false},
      {"-12", 1, true},               // "-" alone reads 0
      {"0", 0, false},
      {"5", 0, true},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    EXPECT_EQ(cutReadsOtherwise(text, c.room, parseNumber(text)), c.otherwise)
        << testing::PrintToString(text) << " kept to " << c.room;
  }
}

// The places every bulletin has had, which the columns' widths and ways
// must keep laying: positions from 1 and lengths, as laid with colour
// strings of three characters.
TEST(ReportPlaces, AreThoseOfEveryBulletinSoFar) {
  const ColumnPlaces places[] = {{{10, 33}, {44, 4}, {31, 16}, {47, 4}},
                                 {{49, 11}, {61, 4}, {55, 5}, {64, 4}},
                                 {{66, 8}, {74, 4}, {68, 9}, {77, 4}},
                                 {{79, 8}, {87, 4}, {81, 9}, {90, 4}},
                                 {{92, 8}, {100, 4}, {94, 9}, {103, 4}}};
  ASSERT_EQ(std::size(places), kColumnCount);
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const ColumnPlaces& p = kPlaces.columns[i];
    EXPECT_EQ(p.cell, places[i].cell) << i;
    EXPECT_EQ(p.bar, places[i].bar) << i;
    EXPECT_EQ(p.totalsCell, places[i].totalsCell) << i;
    EXPECT_EQ(p.totalsBar, places[i].totalsBar) << i;
  }
  EXPECT_EQ(kPlaces.totalsOpening, (RowPlace{10, 4}));
  EXPECT_EQ(kPlaces.totalsLabel, (RowPlace{15, 19}));
  EXPECT_EQ(kRowWidth, 108u);
}

TEST_F(Report, TotalsUseTheirColumnsWholeRoom) {
  ControlSettings s = colours();
  ReportTotals t{1440, 123456, 1234567, 1440};
  Text row = totalsLines(t, s)[1];
  ASSERT_EQ(row.size(), kRowWidth);
  // A column is six wide: a six-digit total takes its blank, a seven-digit
  // one is shown in thousands.
  const auto shown = [&](std::int64_t ReportTotals::*total) {
    return at(row, kPlaces.columns[columnOf(total)].totalsCell);
  };
  EXPECT_EQ(shown(&ReportTotals::uploadTotal), "@S@123456");
  EXPECT_EQ(shown(&ReportTotals::downloadTotal), "@S@ 1234k");
  EXPECT_EQ(shown(&ReportTotals::minutesTotal), "@S@ 1440 ");
  EXPECT_EQ(trimmed(shown(&ReportTotals::sessions)), "@S@ 1440");
}

// No total is shown as other digits: one that does not fit its places
// whole is shown in thousands, millions, ..., cut toward zero; the row
// keeps its length and its bars.
TEST_F(Report, ATotalTooWideForItsColumnIsShownInThousands) {
  struct Case {
    std::int64_t total;
    const char* six;  ///< in the six places of a column
  };
  const Case cases[] = {
      {0, " 0"},
      {12345, " 12345"},
      {99999, " 99999"},
      {123456, "123456"},       // 6 digits: the column's blank taken
      {999999, "999999"},
      {1000000, " 1000k"},
      {1234567, " 1234k"},      // 7 digits: 1,234,000 and some
      {12345678, "12345k"},     // 8 digits
      {99999999, "99999k"},
      {123456789, " 123M"},
      {INT64_MAX, " 9223P"},
      {-5, "-5"},
      {-12345, "-12345"},
      {-123456, "-123k"},       // toward zero
      {-99999999, "-99M"},
      {INT64_MIN, "-9223P"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(totalText(c.total, 6), c.six) << c.total;
    // Laid in a column, each of the three alike.
    ControlSettings s = colours();
    const Text row = totalsLines(ReportTotals{1, c.total, c.total, c.total}, s)[1];
    ASSERT_EQ(row.size(), kRowWidth) << c.total;
    for (const auto total :
         {&ReportTotals::uploadTotal, &ReportTotals::downloadTotal, &ReportTotals::minutesTotal}) {
      const std::size_t column = columnOf(total);
      const RowPlace cell = kPlaces.columns[column].totalsCell;
      EXPECT_EQ(row.substr(static_cast<std::size_t>(cell.at - 1), 3), "@S@") << c.total;
      Text laid = row.substr(static_cast<std::size_t>(cell.at + 2), 6);
      EXPECT_EQ(laid, (c.six + std::string(6, ' ')).substr(0, 6)) << c.total << " " << column;
      EXPECT_EQ(row.substr(static_cast<std::size_t>(kPlaces.columns[column].totalsBar.at - 1), 4),
                "@F@" + cp866("│")) << c.total;
    }
  }
  // The session count has thirteen places.
  EXPECT_EQ(totalText(123456789012, 13), " 123456789012");
  EXPECT_EQ(totalText(1234567890123, 13), "1234567890123");
  EXPECT_EQ(totalText(12345678901234, 13), " 12345678901k");
  // Other rooms, as colour strings of other lengths leave them.
  EXPECT_EQ(totalText(1234567, 9), " 1234567");
  EXPECT_EQ(totalText(123456, 5), " 123k");
  EXPECT_EQ(totalText(-123456, 5), "-123k");
  EXPECT_EQ(totalText(-1234567, 4), "-1M");
  EXPECT_EQ(totalText(-123456, 4), "####");  // no form fits: no digits at all
  EXPECT_EQ(totalText(5, 0), "");
}

/// A frame line's length without its colour string: the indent, and a box
/// character for each place of the columns and each bar.
std::size_t frameWidth() {
  std::size_t width = kTableIndent + 1;
  for (const ReportColumn& c : kColumns) width += c.width + 1;
  return width;
}

/// The totals row as plain overlays at the table's places lay it, for
/// totals whose number texts fit their places, each without blanks after
/// it.
Text plainTotalsRow(const ReportTotals& t, const ControlSettings& s) {
  const std::string_view F = s.frameColour, S = s.totalsColour, bar = "\xb3";
  Text row(kRowWidth, ' ');
  overlay(row, kPlaces.totalsOpening.at, kPlaces.totalsOpening.length, {F, bar});
  overlay(row, kPlaces.totalsLabel.at, kPlaces.totalsLabel.length, {S, kTotalsLabel});
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const ColumnPlaces& p = kPlaces.columns[i];
    const Text text = kColumns[i].total ? numberText(t.*kColumns[i].total) : "--";
    overlay(row, p.totalsCell.at, p.totalsCell.length, {S, text});
    overlay(row, p.totalsBar.at, p.totalsBar.length, {F, bar});
  }
  return row;
}

TEST_F(Report, EmptyColourStringsKeepLineLengths) {
  ControlSettings s;
  EXPECT_EQ(frameLine(Frame::Bottom, s).size(), frameWidth());
  EXPECT_EQ(rowLine(session("Ivan", "09:50:20", "5", "120", "15"), s).size(), kRowWidth);
  EXPECT_EQ(totalsLines(ReportTotals{}, s)[1], plainTotalsRow(ReportTotals{}, s));
}

// A total fills its places, blanks after it, so that whatever the colour
// strings' lengths, what follows the totals colour in its cell reads as
// that total alone. A frame colour of eight characters, laid by the bar
// after the downloads over the minutes' first places, once made 5 read
// "54"; with colour strings of three characters or fewer the row is the
// plain overlays at the table's places.
TEST_F(Report, ATotalReadsAsItselfWhateverTheColourStrings) {
  ControlSettings ansi;
  ansi.frameColour = "\x1b[01;34m";
  // From the bar after the downloads to the end of the minutes' cell.
  const RowPlace bar = kPlaces.columns[columnOf(&ReportTotals::downloadTotal)].totalsBar;
  const RowPlace minutes = kPlaces.columns[columnOf(&ReportTotals::minutesTotal)].totalsCell;
  const RowPlace both{bar.at, minutes.at + minutes.length - bar.at};
  EXPECT_EQ(at(totalsLines(ReportTotals{1, 0, 0, 5}, ansi)[1], both), "\x1b[01 5       ");
  ansi.frameColour = "abcdef12";
  EXPECT_EQ(at(totalsLines(ReportTotals{1, 0, 0, 5}, ansi)[1], both), "abcd 5       ");

  const std::string digits = "[01;34m0123456789;12345";  // colour strings full of digits
  const ReportTotals totals[] = {{0, 0, 0, 0}, {1, 5, 120, 5}, {12, 1234, 12345, 99}, {-1, -5, 7, -40}};
  for (std::size_t f = 0; f <= 20; ++f) {
    for (std::size_t c = 0; c <= 20; ++c) {
      ControlSettings s;
      s.frameColour = digits.substr(0, f);
      s.totalsColour = digits.substr(digits.size() - c);
      for (const ReportTotals& t : totals) {
        const Text row = totalsLines(t, s)[1];
        ASSERT_EQ(row.size(), kRowWidth);
        if (f <= 3 && c <= 3) {
          EXPECT_EQ(row, plainTotalsRow(t, s)) << f << " " << c;
        }
        for (std::size_t i = 0; i < kColumnCount; ++i) {
          if (!kColumns[i].total) continue;
          const RowPlace cell = kPlaces.columns[i].totalsCell;
          const auto length = static_cast<std::size_t>(cell.length);
          if (c >= length) continue;  // no place left after the colour string
          const Text number = numberText(t.*kColumns[i].total);
          const Text shown = row.substr(static_cast<std::size_t>(cell.at - 1) + c, length - c);
          if (number.size() <= shown.size()) {
            EXPECT_EQ(shown, number + Text(shown.size() - number.size(), ' '))
                << "frame " << f << ", totals " << c << ", column " << i;
          }
        }
      }
    }
  }
}

TEST_F(Report, FrameAndHeadingLinesAreWrittenWholePastTheTextLimit) {
  // Each is written as one line, whatever its colour strings' length: the
  // text limit binds the rows' fields alone.
  ControlSettings s = colours();
  s.frameColour = std::string(kTextLimit, 'f');
  s.headingColour = std::string(kTextLimit, 'h');
  const std::vector<Text> head = headLines(s);
  std::size_t widths = 0;
  for (const ReportColumn& c : kColumns) widths += c.width;
  EXPECT_EQ(head[0].size(), frameWidth() + kTextLimit);
  // the frame colour and a bar before each column and after the last, the
  // heading colour and the heading in each
  EXPECT_EQ(head[1].size(), kTableIndent + (kColumnCount + 1) * (kTextLimit + 1) +
                                kColumnCount * kTextLimit + widths);
  EXPECT_EQ(frameLine(Frame::Bottom, s).size(), frameWidth() + kTextLimit);
}

TEST_F(Report, TheNamesPaddingCountsTowardsTheTextLimit) {
  // The name's overlay is the frame colour, the bar, a blank, the name
  // colour and the name padded to 18 characters: one too many here.
  ControlSettings s = colours();
  s.nameColour = std::string(kTextLimit - 3 - 2 - kColumns[0].leastText + 1, 'n');
  EXPECT_THROW(rowLine(session("Ivan", "09:50:20", "5", "120", "15"), s), Failure);
  s.nameColour.pop_back();
  EXPECT_EQ(rowLine(session("Ivan", "09:50:20", "5", "120", "15"), s).size(), kRowWidth);
}

// Each field's join of colour string and text is bound by the text limit
// on its own: one character over fails the row, whichever field it is.
TEST_F(Report, EachFieldsJoinIsBoundByTheTextLimit) {
  struct Case { std::string ControlSettings::*colour; std::size_t textSize; };
  const Case cases[] = {
      {&ControlSettings::timeColour, 8},  // the login time; the minutes' "15" are shorter
      {&ControlSettings::uploadColour, 1},
      {&ControlSettings::downloadColour, 3},
  };
  for (const Case& c : cases) {
    ControlSettings s = colours();
    s.*c.colour = std::string(kTextLimit - c.textSize + 1, 'c');
    EXPECT_THROW(rowLine(session("Ivan", "09:50:20", "5", "120", "15"), s), Failure) << c.textSize;
    (s.*c.colour).pop_back();
    EXPECT_EQ(rowLine(session("Ivan", "09:50:20", "5", "120", "15"), s).size(), kRowWidth) << c.textSize;
  }
}

TEST_F(Report, AnOverflowingRowAddsNothing) {
  ReportTotals t{1, INT64_MAX, 0, 0};
  EXPECT_THROW(addToTotals(t, session("Ivan", "09:50:20", "5", "1", "1")), Failure);
  EXPECT_EQ(t.sessions, 1);
  EXPECT_EQ(t.uploadTotal, INT64_MAX);
}

}  // namespace
}  // namespace dvisitor
