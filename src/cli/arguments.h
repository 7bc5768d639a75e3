#pragma once
// The program's arguments: options wherever they stand, and the log path.
//
//   dvisitor [-C DIR | --directory=DIR] [--check] [--date DAY | --date=DAY] [--] LOGPATH
//            DAY: YYYY-MM-DD, yesterday or today
//   dvisitor --help | -h | --version        (on Windows also /?), anywhere
//
// The words that are no options, joined by single blanks as the run has
// always joined its arguments, are the log path. Reading them is pure:
// whether a file exists is the caller's to ask.

#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "run/options.h"

namespace dvisitor {

/// options with the day a --date word names filled in from today's date,
/// the local date of the clock the run reads: "yesterday" on 1 March is
/// the last of February.
Options dayOf(Options options, const Date& today);

/// What the arguments say: options, or a usage error.
struct TailReading {
  Options options;
  /// Why the arguments are no command, in one line; empty when they are one.
  std::string usageError;
  /// With a usage error: the arguments read the old way, joined by blanks
  /// as a log path. When a file of that name exists, they name it and the
  /// error does not stand (a log called "-v" is still read by
  /// "dvisitor -v"). Empty where any word is one of the program's options
  /// (a mistyped option beside them is a mistake, whatever files there
  /// are) or one that code page 866 cannot spell.
  std::string logIfFile;
};

/// What a word asks for when it is exactly one of "--help", "-h",
/// "--version" (or "/?"): Help or Version; Run for every other word.
Request requestOf(std::string_view word, bool slashQuestion = kSlashQuestion);

/// Reads the program's arguments, each a word, by the table of options
/// (option_table.h). Options count wherever they stand: -C DIR (--directory DIR, --directory=DIR), --check,
/// --date DATE (or --date=DATE), and --help, -h,
/// --version (and "/?" where it is the custom); "--" ends them. The other
/// words, joined by single blanks with leading blanks dropped, are the log
/// path. Any other word that begins with "-", a missing or impossible date,
/// a second --date, a -C without its directory or with an empty one, and a
/// word that unspelt marks (code page 866 cannot spell it) are usage
/// errors. The words are read in order, as GNU programs read theirs: the
/// first request word asks for Help or Version whatever stands beside it,
/// unless a usage error came before it.
TailReading readArguments(const std::vector<std::string_view>& words,
                          bool slashQuestion = kSlashQuestion,
                          const std::vector<bool>& unspelt = {});

}  // namespace dvisitor
