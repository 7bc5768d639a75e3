#pragma once
// The command line: options wherever they stand, and the log path.
//
//   dvisitor [--check] [--date DAY | --date=DAY] [--] LOGPATH
//            DAY: YYYY-MM-DD, yesterday or today
//   dvisitor --help | -h | --version        (on Windows also /?), anywhere
//
// The words that are no options, joined by single blanks as the run has
// always joined its arguments, are the log path. Reading them is pure:
// whether a file exists is the caller's to ask.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"

namespace dvisitor {

/// What the command line asks for.
enum class Request {
  Run,      ///< write the report
  Check,    ///< the same stages, touching no file, and an account of them
  Help,     ///< "--help", "-h" (and "/?" where DOS switches are the custom)
  Version,  ///< "--version"
};

/// Windows programs also answer "/?", which on other systems is a path.
#ifdef _WIN32
inline constexpr bool kSlashQuestion = true;
#else
inline constexpr bool kSlashQuestion = false;
#endif

/// A day named by a word, which the clock turns into a date.
enum class DateWord {
  None,       ///< written out as a date, or no --date at all
  Today,
  Yesterday,
};

struct Options {
  Request request = Request::Run;
  /// The day to report, given with --date; none for today's section to the
  /// end of the log. A word leaves it empty until dayOf fills it.
  std::optional<Date> date;
  std::string logPath;  ///< empty when none was given
  DateWord dateWord = DateWord::None;  ///< how --date named the day
};

/// options with the day a --date word names filled in from today's date,
/// the local date of the clock the run reads: "yesterday" on 1 March is
/// the last of February.
Options dayOf(Options options, const Date& today);

/// The word as the command line writes it ("yesterday"), or empty.
std::string_view dateWordText(DateWord word);

/// What a tail says: options, or a usage error.
struct TailReading {
  Options options;
  /// Why the tail is no command, in one line; empty when it is one.
  std::string usageError;
  /// With a usage error: the tail read the old way, as a log path. When a
  /// file of that name exists, the tail names it and the error does not
  /// stand (a log called "-v" is still read by "dvisitor -v").
  std::string logIfFile;
};

/// The command tail: the program's arguments joined by single blanks.
std::string commandTail(const std::vector<std::string>& arguments);

/// What a tail asks for when it is exactly one of the words "--help", "-h",
/// "--version" (or "/?"): Help or Version; Run for every other tail, so a
/// log called "--help" is still read as "./--help".
Request requestOf(std::string_view tail, bool slashQuestion = kSlashQuestion);

/// Reads the program's arguments, each a word. Options count wherever
/// they stand: --check, --date DATE (or --date=DATE), and --help, -h,
/// --version (and "/?" where it is the custom); "--" ends them. The other
/// words, joined by single blanks with leading blanks dropped, are the log
/// path. Any other word that begins with "-", a missing or impossible date
/// and a second --date are usage errors. The words are read in order, as
/// GNU programs read theirs: the first request word asks for Help or
/// Version whatever stands beside it, unless a usage error came before it.
TailReading readArguments(const std::vector<std::string_view>& words,
                          bool slashQuestion = kSlashQuestion);

/// readArguments on the words of a tail, split at each blank: the same as
/// the arguments the tail was joined from, where no argument holds a blank.
TailReading readTail(std::string_view tail, bool slashQuestion = kSlashQuestion);

/// A real calendar date written YYYY-MM-DD (years 0001 to 9999).
std::optional<Date> parseDate(std::string_view text);

/// YYYY-MM-DD.
std::string dateText(const Date& date);

}  // namespace dvisitor
