#pragma once
// The program's options, one row each: the words that name an option, the
// name of the value it takes, its lines in --help and what it sets in
// Options. The reader of the arguments (arguments.cpp) and the usage text
// (usage.cpp) both go by this table, and a test holds the manual page's
// OPTIONS to it.

#include <span>
#include <string>
#include <string_view>

#include "run/options.h"

namespace dvisitor {

/// How an option takes its part of the command line.
enum class OptionKind {
  Flag,    ///< stands alone: --check
  Value,   ///< takes a value: "-C DIR", "--directory DIR" or "--directory=DIR"
  Answer,  ///< answered at once, whatever stands beside it: --help, --version
  End,     ///< ends the options: "--"
};

/// Sets what an option asks for in options, from the name it was given by
/// ("-C", "--directory", also for "--directory=DIR") and its value (empty
/// for a Flag or an Answer, and where a Value's is missing or empty).
/// Returns why the option is a mistake, without the pointer to --help;
/// empty when it is none.
using OptionSetter = std::string (*)(Options& options, std::string_view name,
                                     std::string_view value);

struct OptionRow {
  std::string_view longName = {};  ///< "--directory"
  std::string_view shortName = {};  ///< "-C"; empty where there is none
  /// A third name where DOS switches are the custom ("/?"); empty for most.
  std::string_view slashName = {};
  std::string_view valueName = {};  ///< "DIR", for a Value only
  OptionKind kind = OptionKind::Flag;
  /// The option's text in --help, one line to each '\n', to the right of
  /// its names. A row shown beside the row before is written after that
  /// row's last line, as "  --version  " and its first line.
  std::string_view help = {};
  bool besidePrevious = false;
  /// Whether the empty words that blanks leave in a tail are passed over
  /// before the value (for "--date  DAY"); otherwise an empty word is the
  /// value, and a mistake where an empty value is one.
  bool skipsEmptyWords = false;
  OptionSetter set = nullptr;  ///< null for End
};

/// The options, in the order --help shows them.
std::span<const OptionRow> optionRows();

/// A word read as one of the options.
struct OptionWord {
  const OptionRow* row = nullptr;  ///< null: the word is no option
  std::string_view name;           ///< the word, or its part before '='
  bool joined = false;             ///< "--directory=DIR": the value is in the word
  std::string_view value;          ///< the part after '=' where joined
};

/// The option that word names: exactly one of a row's names (its
/// slashName only where slashQuestion), or a Value's long name joined to
/// its value by '='.
OptionWord optionWord(std::string_view word, bool slashQuestion);

}  // namespace dvisitor
