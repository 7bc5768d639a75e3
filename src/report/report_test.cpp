#include "report/report.h"

#include <gtest/gtest.h>

#include <list>
#include <random>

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

/// Removes the colour strings, which take no room on the caller's screen.
std::string visible(std::string s) {
  for (const char* c : {"@F@", "@H@", "@N@", "@U@", "@D@", "@T@", "@S@"}) {
    for (std::size_t at; (at = s.find(c)) != std::string::npos;) s.erase(at, 3);
  }
  return s;
}

TEST_F(Report, ATwoRowTableLinesUpOnScreen) {
  ControlSettings s = colours();
  std::vector<std::string> out = headLines(s);
  ReportTotals totals;
  for (const Session& r : {session("Ivan Petrov", "08:57:40", "5", "120", "15"),
                           session("Anna", "10:55:00", "37", "1024", "25")}) {
    out.push_back(rowLine(r, s));
    addToTotals(totals, r);
  }
  for (const Text& l : totalsLines(totals, s)) out.push_back(l);
  const char* expected[] = {
      "         ┌───────────────────────────┬──────────┬──────┬──────┬──────┐",
      "         │ Имя пользователя          │   Вход   │  UL  │  DL  │ Мин. │",
      "         ├───────────────────────────┼──────────┼──────┼──────┼──────┤",
      "         │ Ivan Petrov               │ 08:57:40 │ 5    │ 120  │ 15   │",
      "         │ Anna                      │ 10:55:00 │ 37   │ 1024 │ 25   │",
      "         ├───────────────────────────┼──────────┼──────┼──────┼──────┤",
      "         │ Всего входов: 2           │    --    │ 42   │ 1144 │ 40   │",
      "         └───────────────────────────┴──────────┴──────┴──────┴──────┘",
  };
  ASSERT_EQ(out.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    std::string want = cp866(expected[i]);
    // Rows and the totals row carry blanks up to their 108th character;
    // what is left of them without the colour strings ends in blanks.
    if (i == 3 || i == 4) want += "     ";
    if (i == 6) want += "  ";
    EXPECT_EQ(visible(out[i]), want) << i;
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
  ASSERT_EQ(row.size(), 108u);
  EXPECT_EQ(row.substr(9, 34), "@F@" + cp866("│") + " @N@ABCDEFGHIJKLMNOPQRSTUVWXY ");
  EXPECT_EQ(row.substr(65, 8), "@U@12345");
  EXPECT_EQ(row.substr(78, 9), "@D@12345@");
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
    Text row(RowFormat::kWidth, '?');
    const bool passes = rows.layRow(r, row.data());
    EXPECT_EQ(row.substr(78, 8), ("@D@" + std::string(c.down) + "     ").substr(0, 8)) << c.down;
    CutNumbers cuts;
    rows.noteCuts(r, cuts);
    EXPECT_EQ(cuts.count, *c.cut ? 1u : 0u) << c.down << " " << c.minutes;
    if (*c.cut) {
      EXPECT_TRUE(passes);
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

// cutReadsOtherwise's shortcut (a first byte cut away that cannot go on
// with the number) answers as its rule, which reads the kept text, on
// every text of a few characters from the bytes numbers are made of.
TEST(CutReadsOtherwise, TheShortcutAnswersAsTheRule) {
  const std::string alphabet = std::string(" \t\n\r&HhOoEeDd+-.,0123456789AFafKbx") + "\x8a\xa1";
  std::mt19937 rng(27);
  int cut = 0, alike = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text(1 + rng() % 9, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    double value;
    try {
      value = parseNumber(text);
    } catch (const Failure&) {
      continue;  // the decoder fails such a line
    }
    for (std::size_t room = 0; room < text.size(); ++room) {
      const bool rule = cutReadsOtherwiseInGeneral(text, room, value);
      ASSERT_EQ(cutReadsOtherwise(text, room, value), rule)
          << testing::PrintToString(text) << " kept to " << room;
      (rule ? cut : alike)++;
    }
  }
  EXPECT_GT(cut, 10000);
  EXPECT_GT(alike, 10000);
}

TEST_F(Report, TotalsUseTheirColumnsWholeRoom) {
  ControlSettings s = colours();
  ReportTotals t{1440, 123456, 1234567, 1440};
  Text row = totalsLines(t, s)[1];
  ASSERT_EQ(row.size(), 108u);
  // A column is six wide: a six-digit total takes its blank, a seven-digit
  // one is shown in thousands.
  EXPECT_EQ(visible(row), cp866("         │ Всего входов: 1440        │    --    │123456│ 1234k│ 1440 │  "));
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
    ASSERT_EQ(row.size(), 108u) << c.total;
    for (int column : {2, 3, 4}) {
      const RowPlace cell = kColumns[column].totalsCell;
      EXPECT_EQ(row.substr(static_cast<std::size_t>(cell.at - 1), 3), "@S@") << c.total;
      Text laid = row.substr(static_cast<std::size_t>(cell.at + 2), 6);
      EXPECT_EQ(laid, (c.six + std::string(6, ' ')).substr(0, 6)) << c.total << " " << column;
      EXPECT_EQ(row.substr(static_cast<std::size_t>(kColumns[column].totalsBar.at - 1), 4),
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

TEST_F(Report, EmptyColourStringsKeepLineLengths) {
  ControlSettings s;
  EXPECT_EQ(frameLine(Frame::Bottom, s).size(), 70u);
  EXPECT_EQ(rowLine(session("Ivan", "09:50:20", "5", "120", "15"), s).size(), 108u);
  EXPECT_EQ(totalsLines(ReportTotals{}, s)[1],
            cp866("         │    Всего входов:    0              │       --       │    0       "
                  "│    0       │    0       │     "));
}

TEST_F(Report, TheTotalsBarAfterTheDownloadsLaysEightCharacters) {
  // Kept on purpose (doc/maintainers.md): with a frame colour longer than
  // three characters, every bar is cut to four characters but this one,
  // which shows where the minutes after it are shorter than four.
  ControlSettings s = colours();
  s.frameColour = "<frame>";
  s.totalsColour = "";
  const Text row = totalsLines(ReportTotals{}, s)[1];
  EXPECT_EQ(row.substr(kColumns[2].totalsBar.at - 1, 8), "<fra 0  ");
  EXPECT_EQ(row.substr(kColumns[3].totalsBar.at - 1, 8), "<fra 0>" + cp866("│"));
  const Text sessionRow = rowLine(session("Ivan", "09:50:20", "5", "120", "15"), s);
  EXPECT_EQ(sessionRow.substr(kColumns[3].bar.at - 1, 5), "<fra ");
}

TEST_F(Report, FrameAndHeadingLinesAreWrittenWholePastTheTextLimit) {
  // Each is written as one line, whatever its colour strings' length: the
  // text limit binds the rows' fields alone.
  ControlSettings s = colours();
  s.frameColour = std::string(kTextLimit, 'f');
  s.headingColour = std::string(kTextLimit, 'h');
  const std::vector<Text> head = headLines(s);
  EXPECT_EQ(head[0].size(), 9 + kTextLimit + 61);
  EXPECT_EQ(head[1].size(), 9 + 6 * (kTextLimit + 1) + 5 * kTextLimit + 27 + 10 + 3 * 6);
  EXPECT_EQ(frameLine(Frame::Bottom, s).size(), 9 + kTextLimit + 61);
}

TEST_F(Report, TheNamesPaddingCountsTowardsTheTextLimit) {
  // The name's overlay is the frame colour, the bar, a blank, the name
  // colour and the name padded to 18 characters: one too many here.
  ControlSettings s = colours();
  s.nameColour = std::string(kTextLimit - 3 - 2 - RowFormat::kNameWidth + 1, 'n');
  EXPECT_THROW(rowLine(session("Ivan", "09:50:20", "5", "120", "15"), s), Failure);
  s.nameColour.pop_back();
  EXPECT_EQ(rowLine(session("Ivan", "09:50:20", "5", "120", "15"), s).size(), 108u);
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
    EXPECT_EQ(rowLine(session("Ivan", "09:50:20", "5", "120", "15"), s).size(), 108u) << c.textSize;
  }
}

// Whole values the decoder read as such are added as integers; the sums
// and the overflows, which leave the totals as they were, are the rule's.
TEST_F(Report, WholeValuesAddAsTheRuleAdds) {
  const std::int64_t totals[] = {0, 1, -7, INT64_MAX, INT64_MAX - 1, INT64_MAX - 99999999,
                                 INT64_MAX - 100000000, INT64_MIN};
  const std::uint64_t values[] = {0, 1, 5, 99999999};
  auto outcome = [](auto add, ReportTotals t) {
    try {
      add(t);
      return std::to_string(t.sessions) + " " + std::to_string(t.uploadTotal) + " " +
             std::to_string(t.downloadTotal) + " " + std::to_string(t.minutesTotal);
    } catch (const Failure& f) {
      return "failure " + std::to_string(static_cast<int>(f.kind())) + " " + std::to_string(t.sessions) +
             " " + std::to_string(t.uploadTotal);
    }
  };
  for (std::int64_t total : totals) {
    for (std::uint64_t v : values) {
      for (int field = 0; field < 4; ++field) {
        ReportTotals t{1, 2, 3, 4};
        (field == 0 ? t.sessions : field == 1 ? t.uploadTotal : field == 2 ? t.downloadTotal : t.minutesTotal) = total;
        Session r;
        r.wholeValues = true;
        r.uploadWhole = v, r.downloadWhole = v / 2, r.minutesWhole = v / 3;
        r.uploadValue = static_cast<double>(r.uploadWhole);
        r.downloadValue = static_cast<double>(r.downloadWhole);
        r.minutesValue = static_cast<double>(r.minutesWhole);
        EXPECT_EQ(outcome([&](ReportTotals& x) { addToTotals(x, r); }, t),
                  outcome([&](ReportTotals& x) { addToTotalsInGeneral(x, r); }, t))
            << total << " + " << v << " in field " << field;
      }
    }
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
