// The built program on logs whose today's section holds a line longer than
// the reader's block (256 KiB), up to a few MiB: alone, between session
// lines, as a session line that goes on, and with the session phrase past
// the text limit. The run and the check must give the bulletin that the
// plain line rules give.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/account_text.h"
#include "support/control_file.h"
#include "support/cp866.h"
#include "support/log_lines.h"
#include "support/plain_bulletin.h"
#include "support/program.h"
#include "support/status_lines.h"
#include "text/text.h"

namespace dvisitor {
namespace {

using testing_support::outputLines;
using testing_support::asShown;
using testing_support::control;
using testing_support::cp866;
using testing_support::defaultLocale;
using testing_support::Outcome;
using testing_support::plainBulletin;
using testing_support::runProgram;
using testing_support::session;
using testing_support::shownBulletin;
using testing_support::TempDir;
using testing_support::todaySeparator;
using testing_support::yesterdaySeparator;

const std::string& kSuccess = testing_support::kSuccessScreen;

/// size bytes of a board's talk, with the session phrase's letters, colons
/// and lone LFs (characters of the line) in it; no CR, and no LF at its
/// end, where the CR after it would be a character too.
std::string talk(std::size_t size) {
  const std::string unit = cp866(" обработка базы: 37 Кб, область закончена\n");
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  text.resize(size);
  if (!text.empty()) text.back() = '.';
  return text;
}

std::string sessions(const std::string& prefix, int n) {
  std::string lines;
  for (int i = 0; i < n; ++i)
    lines += session("1" + std::to_string(i) + ":20:30", prefix + std::to_string(i),
                     std::to_string(5 + i) + " мин., " + std::to_string(100 * i) + "/" +
                         std::to_string(i));
  return lines;
}

/// Where the long line stands in today's section.
enum class Place { Alone, BetweenSessions, SessionLineGoingOn, PhrasePastTheLimit };

struct LongLineCase {
  Place place;
  std::size_t size;  ///< of the long line, its CR LF left out
};

std::string nameOf(const LongLineCase& c) {
  static const char* const kPlaces[] = {"Alone", "BetweenSessions", "SessionLineGoingOn",
                                        "PhrasePastTheLimit"};
  const std::string size = c.size % (1 << 20) == 0 ? std::to_string(c.size >> 20) + "MiB"
                                                   : std::to_string(c.size >> 10) + "KiB";
  return std::string(kPlaces[static_cast<int>(c.place)]) + size;
}

void PrintTo(const LongLineCase& c, std::ostream* os) { *os << nameOf(c); }

/// Older days first, so that today's section starts well inside a block.
std::string logWith(const LongLineCase& c) {
  std::string log = cp866("Старый журнал\r\n") + yesterdaySeparator() + "\r\n" +
                    sessions("Yesterday", 3) + todaySeparator() + "\r\n";
  switch (c.place) {
    case Place::Alone:
      log += talk(c.size) + "\r\n";
      break;
    case Place::BetweenSessions:
      log += sessions("Before", 3) + talk(c.size) + "\r\n" + sessions("After", 3);
      break;
    case Place::SessionLineGoingOn: {
      // Blanks after the upload keep its value; the line is cut at the
      // text limit and still decodes.
      std::string line = testing_support::sessionLine("12:00:00", "Ivan", "15 мин., 120/5");
      line.resize(c.size, ' ');
      log += sessions("Before", 2) + line + "\r\n" + sessions("After", 2);
      break;
    }
    case Place::PhrasePastTheLimit: {
      // A session line's words beyond the text limit are no part of the line.
      const std::string late = testing_support::sessionLine("12:00:00", "Late", "15 мин., 120/5");
      log += sessions("Before", 2) + talk(kTextLimit + 100) + late +
             talk(c.size - kTextLimit - 100 - late.size()) + "\r\n" + sessions("After", 2);
      break;
    }
  }
  return log;
}

class LongLines : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(LongLines, AreReadAsThePlainRulesReadThem) {
  const std::string log = logWith(GetParam());
  const std::optional<std::string> bulletin = plainBulletin(control(), log, todaySeparator());
  ASSERT_EQ(bulletin.has_value(), GetParam().place != Place::Alone);

  TempDir ran, checked;
  for (const TempDir* dir : {&ran, &checked}) {
    dir->write("dvisitor.ctl", control());
    dir->write("dvisitor.txt", "old");
    dir->write("tornado.log", log);
  }
  const Outcome run = runProgram(ran.path(), {"tornado.log"});
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0);
  if (bulletin) {
    EXPECT_EQ(run.out, kSuccess);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ran.read("dvisitor.txt") == *bulletin) << "the bulletin differs from the plain rules'";
  } else {
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("dvisitor: no bulletin for ", 0), 0u) << run.err;
    EXPECT_FALSE(ran.exists("dvisitor.txt"));
  }

  const Outcome check = runProgram(checked.path(), {"--check", "tornado.log"}, defaultLocale);
  EXPECT_EQ(check.signal, 0);
  EXPECT_EQ(check.status, run.status);
  EXPECT_EQ(check.err, run.err);
  const std::vector<std::string> lines = outputLines(check.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "End: exit status 0"), lines.end()) << check.out;
  EXPECT_EQ(shownBulletin(lines), bulletin ? asShown(*bulletin) : "");
  EXPECT_EQ(checked.read("dvisitor.txt"), "old");
}

std::vector<LongLineCase> longLineCases() {
  std::vector<LongLineCase> cases;
  for (Place place : {Place::Alone, Place::BetweenSessions, Place::SessionLineGoingOn,
                      Place::PhrasePastTheLimit})
    for (std::size_t size : {std::size_t{300} << 10, std::size_t{512} << 10, std::size_t{1} << 20,
                             std::size_t{3} << 20})
      cases.push_back({place, size});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, LongLines, ::testing::ValuesIn(longLineCases()),
                         [](const ::testing::TestParamInfo<LongLineCase>& info) {
                           return nameOf(info.param);
                         });

}  // namespace
}  // namespace dvisitor
