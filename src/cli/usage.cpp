#include "cli/usage.h"

#include <algorithm>
#include <iterator>

#include "cli/option_table.h"
#include "control/control.h"
#include "version.h"

namespace dvisitor {

namespace {

/// " 3  frame colour": a control line's number and role.
std::string controlLineText(const ControlLine& line) {
  // Pads numbers below ten with a blank so that the roles line up: " 3  " and "10  " are equally
  // wide.
  return (line.number < 10 ? " " : "") + std::to_string(line.number) + "  " + line.role;
}

/// Where an option's text begins in --help.
constexpr std::size_t kHelpColumn = 21;

/// An option by one name, as the synopsis shows it: its short name, or
/// else its long one, with its value ("-C DIR", "--date DAY").
std::string optionName(const OptionRow& row) {
  std::string name(row.shortName.empty() ? row.longName : row.shortName);
  if (row.kind == OptionKind::Value) name += " " + std::string(row.valueName);
  return name;
}

/// An option as its row in --help names it: a Value by one name with its
/// value ("-C DIR"), any other by all its names ("--help, -h").
std::string optionNames(const OptionRow& row, bool slashQuestion) {
  if (row.kind == OptionKind::Value) return optionName(row);
  std::string names(row.longName);
  for (std::string_view other : {row.shortName, slashQuestion ? row.slashName : ""})
    if (!other.empty()) names += ", " + std::string(other);
  return names;
}

/// The two forms of the command: "[-C DIR] [--check] ... [--] LOGPATH" and
/// "--help | -h | --version".
std::vector<std::string> synopsis(bool slashQuestion) {
  std::string run = "       dvisitor", answers = "       dvisitor";
  const char* between = " ";
  for (const OptionRow& row : optionRows()) {
    if (row.kind != OptionKind::Answer) {
      run += " [" + optionName(row) + "]";
      continue;
    }
    for (std::string_view name : {row.longName, row.shortName, slashQuestion ? row.slashName : ""}) {
      if (name.empty()) continue;
      answers += between + std::string(name);
      between = " | ";
    }
  }
  return {run + " LOGPATH", answers};
}

/// Each option's names and its lines of help, from the table.
void addOptions(std::vector<std::string>& lines, bool slashQuestion) {
  for (const OptionRow& row : optionRows()) {
    std::string_view help = row.help;
    std::string line;
    if (row.besidePrevious) {
      line = lines.back() + "  " + std::string(row.longName) + "  ";
      lines.pop_back();
    } else {
      line = "  " + optionNames(row, slashQuestion);
      line.resize(std::max(kHelpColumn, line.size() + 2), ' ');
    }
    for (;;) {
      const std::size_t end = help.find('\n');
      lines.push_back(line + std::string(help.substr(0, end)));
      if (end == std::string_view::npos) break;
      help.remove_prefix(end + 1);
      line.assign(kHelpColumn, ' ');
    }
  }
}

}  // namespace

std::vector<std::string> usageLines(bool slashQuestion) {
  std::vector<std::string> lines = {
      "Usage: dvisitor LOGPATH",
  };
  for (std::string& line : synopsis(slashQuestion)) lines.push_back(std::move(line));
  lines.insert(lines.end(), {
      "",
      "Reads today's part of the Tornado BBS activity log LOGPATH and writes the",
      "bulletin " + std::string(kReportFileName) +
          ": a table with one row per user session that ended",
      "that day and a totals row. Options count before or after the log path;",
      "the other words, joined by blanks, are the log path.",
      "",
  });
  addOptions(lines, slashQuestion);
  lines.insert(lines.end(), {
      "",
      "Any other word that begins with - is a mistake, unless no word is one of the",
      "options above and a file named by the whole command line exists: that file",
      "is then the log.",
      "",
      "Run it in the directory that holds the control file " + std::string(kControlFileName) +
          " (or name",
      "that directory with -C), " + countWord(kGroupLines) +
          " lines in code page 866 with CR LF line ends:",
  });
  // The control lines in two columns, from the table the reader uses.
  constexpr std::size_t kHalf = kGroupLines / 2;
  for (std::size_t i = 0; i < kHalf; ++i) {
    std::string row = "  " + controlLineText(kControlLines[i]);
    row.resize(30, ' ');
    lines.push_back(row + controlLineText(kControlLines[i + kHalf]));
  }
  lines.insert(lines.end(), {
      "Line 1 ends with its directory separator (empty: the current directory);",
      "the user of line 2 is left out of the table; the colour strings are",
      "written in front of the table's parts as they stand.",
      "",
      "Runs that write the same bulletin take turns: each one locks the",
      "bulletin's directory, and one that finds it locked waits up to 30 s.",
      "",
      "A previous bulletin that is read-only is kept: the run ends with status 1.",
      "",
      "Exit status: 0 when the report was written, or when the day has no session",
      "line or no separator (then no report is left, and standard error says",
      "why); 1 on every other end, a log in the wrong form among them, with a",
      "line on standard error that says why; 2 for a mistake in the options.",
  });
  return lines;
}

// The two literals are joined at compile time, so DVISITOR_VERSION has to be a string literal.
std::string versionLine() { return "dvisitor " DVISITOR_VERSION; }

// Any request other than Version gets the usage text, so a caller must sort out Run and Check
// first, as run does.
int answer(Platform& platform, Request request, bool slashQuestion) {
  Console& console = platform.console();
  if (request == Request::Version) {
    console.line(versionLine());
  } else {
    for (const std::string& line : usageLines(slashQuestion)) console.line(line);
  }
  // Asked only after the last line, so that a failure anywhere in the output turns the status into
  // 1.
  if (console.finish()) return 0;
  // Goes out as an error, since the console is what has just failed.
  platform.error("cannot write to standard output");
  return 1;
}

}  // namespace dvisitor
