#pragma once
// What the command line asks of the program: a run or a check, the log
// path and the day; the command line (src/cli) reads them from the
// arguments.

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

/// The word as the command line writes it ("yesterday"), or empty.
inline std::string_view dateWordText(DateWord word) {
  switch (word) {
    case DateWord::Today: return "today";
    case DateWord::Yesterday: return "yesterday";
    case DateWord::None: break;
  }
  return {};
}

struct Options {
  Request request = Request::Run;
  /// The day to report, given with --date; none for today's section to the
  /// end of the log. A word leaves it empty until the command line fills
  /// it in from the clock.
  std::optional<Date> date;
  std::string logPath;  ///< empty when none was given
  DateWord dateWord = DateWord::None;  ///< how --date named the day
  /// The directories of -C (--directory), in order, each taken from the
  /// one before: the run is as if started in the last. Empty: where the
  /// program was started.
  std::vector<std::string> directories;
};

}  // namespace dvisitor
