/*
 * Holds the table of options and the functions that carry them out on an Options. A word is looked
 * up in the table by its exact name or as a long name joined to its value by '='; the row found
 * gives the setter to call with the name as typed and the value. A setter changes Options and
 * returns an empty string, or returns the text of the mistake. The usage text walks the same rows,
 * so their order and line breaks show in --help.
 */
#include "cli/option_table.h"

#include <array>

namespace dvisitor {

namespace {

std::string setCheck(Options& options, std::string_view, std::string_view) {
  options.request = Request::Check;
  return {};
}

/// As GNU tar and make take it: each directory after the first is taken
/// from the one before. An empty one is a mistake in either form.
std::string addDirectory(Options& options, std::string_view name, std::string_view dir) {
  if (dir.empty()) return std::string(name) + " needs a directory";
  options.directories.emplace_back(dir);
  return {};
}

std::string setDate(Options& options, std::string_view name, std::string_view text) {
  // Either form counts as given, so "--date today --date 2024-01-05" is refused, and this is told
  // before a missing value is.
  if (options.date || options.dateWord != DateWord::None)
    return std::string(name) + " is given twice";
  if (text.empty()) return std::string(name) + " needs a date, written YYYY-MM-DD, or yesterday or today";
  // Only the word is kept, since no clock is at hand here; run() turns it into a day later.
  if (text == dateWordText(DateWord::Yesterday)) {
    options.dateWord = DateWord::Yesterday;
  } else if (text == dateWordText(DateWord::Today)) {
    // On success just one of date and dateWord is set, which the test for a second --date relies
    // on.
    options.dateWord = DateWord::Today;
  } else if (!(options.date = parseDate(text))) {
    return std::string(name) + " " + std::string(text) +
           ": no such date; it is written YYYY-MM-DD, or yesterday or today";
  }
  return {};
}

std::string askHelp(Options& options, std::string_view, std::string_view) {
  options.request = Request::Help;
  return {};
}

std::string askVersion(Options& options, std::string_view, std::string_view) {
  options.request = Request::Version;
  return {};
}

// --version has to stay right after --help: besidePrevious joins it to the last line written for
// the row before.
constexpr std::array kRows = {
    OptionRow{.longName = "--directory",
              .shortName = "-C",
              .valueName = "DIR",
              .kind = OptionKind::Value,
              .help = "run as if started in DIR (or --directory=DIR): the\n"
                      "control file, the bulletin and a relative LOGPATH are\n"
                      "taken from there; a DIR that cannot be entered ends\n"
                      "the run with status 1, and no file is touched",
              .set = addDirectory},
    OptionRow{.longName = "--check",
              .kind = OptionKind::Flag,
              .help = "do all that a run does, but delete, create and write\n"
                      "no file: show the control file, the report's path,\n"
                      "the day's separator line and the bulletin instead",
              .set = setCheck},
    OptionRow{.longName = "--date",
              .valueName = "DAY",
              .kind = OptionKind::Value,
              .help = "report DAY instead of today (or --date=DAY): a date\n"
                      "YYYY-MM-DD, or yesterday or today by the clock; the\n"
                      "day's part of the log ends at another day's separator",
              .skipsEmptyWords = true,
              .set = setDate},
    OptionRow{.longName = "--",
              .kind = OptionKind::End,
              .help = "end of the options: the words after it are the path"},
    OptionRow{.longName = "--help",
              .shortName = "-h",
              .slashName = "/?",
              .kind = OptionKind::Answer,
              .help = "this text;",
              .set = askHelp},
    OptionRow{.longName = "--version",
              .kind = OptionKind::Answer,
              .help = "the version: either one wherever\n"
                      "it stands, and no file is read or touched",
              .besidePrevious = true,
              .set = askVersion},
};

}  // namespace

// The table has static storage, so the span and pointers to its rows stay valid throughout the
// run.
std::span<const OptionRow> optionRows() { return kRows; }

// The name and value returned are views into word, so its text must outlive the result.
OptionWord optionWord(std::string_view word, bool slashQuestion) {
  for (const OptionRow& row : kRows) {
    // The tests for an empty name matter: without them an empty word would match the first row
    // that has no short name.
    if (word == row.longName || (!row.shortName.empty() && word == row.shortName) ||
        (slashQuestion && !row.slashName.empty() && word == row.slashName))
      return {&row, word, false, {}};
    // For "--directory=DIR" the long name has 11 characters, word[11] is '=' and the value starts
    // at 12. "--directory=" is still joined, with an empty value that the setter refuses. The size
    // is compared first so that the index stays inside the word.
    if (row.kind == OptionKind::Value && word.starts_with(row.longName) &&
        word.size() > row.longName.size() && word[row.longName.size()] == '=')
      return {&row, word.substr(0, row.longName.size()), true,
              word.substr(row.longName.size() + 1)};
  }
  return {};
}

}  // namespace dvisitor
