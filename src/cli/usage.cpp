#include "cli/usage.h"

#include <iterator>

#include "control/control.h"
#include "version.h"

namespace dvisitor {

namespace {

/// " 3  frame colour": a control line's number and role.
std::string controlLineText(const ControlLine& line) {
  return (line.number < 10 ? " " : "") + std::to_string(line.number) + "  " + line.role;
}

}  // namespace

std::vector<std::string> usageLines(bool slashQuestion) {
  std::vector<std::string> lines = {
      "Usage: dvisitor LOGPATH",
      "       dvisitor [-C DIR] [--check] [--date DAY] [--] LOGPATH",
      std::string("       dvisitor --help | -h") + (slashQuestion ? " | /?" : "") +
          " | --version",
      "",
      "Reads today's part of the Tornado BBS activity log LOGPATH and writes the",
      "bulletin " + std::string(kReportFileName) +
          ": a table with one row per user session that ended",
      "that day and a totals row. Options count before or after the log path;",
      "the other words, joined by blanks, are the log path.",
      "",
      "  -C DIR             run as if started in DIR (or --directory=DIR): the",
      "                     control file, the bulletin and a relative LOGPATH are",
      "                     taken from there; a DIR that cannot be entered ends",
      "                     the run with status 1, and no file is touched",
      "  --check            do all that a run does, but delete, create and write",
      "                     no file: show the control file, the report's path,",
      "                     the day's separator line and the bulletin instead",
      "  --date DAY         report DAY instead of today (or --date=DAY): a date",
      "                     YYYY-MM-DD, or yesterday or today by the clock; the",
      "                     day's part of the log ends at another day's separator",
      "  --                 end of the options: the words after it are the path",
      std::string("  --help, -h") + (slashQuestion ? ", /?" : "    ") +
          "     this text;  --version  the version: either one wherever",
      "                     it stands, and no file is read or touched",
      "",
      "Any other word that begins with - is a mistake, unless no word is one of the",
      "options above and a file named by the whole command line exists: that file",
      "is then the log.",
      "",
      "Run it in the directory that holds the control file " + std::string(kControlFileName) +
          " (or name",
      "that directory with -C), " + countWord(kGroupLines) +
          " lines in code page 866 with CR LF line ends:",
  };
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

std::string versionLine() { return "dvisitor " DVISITOR_VERSION; }

int answer(Platform& platform, Request request, bool slashQuestion) {
  Console& console = platform.console();
  if (request == Request::Version) {
    console.line(versionLine());
  } else {
    for (const std::string& line : usageLines(slashQuestion)) console.line(line);
  }
  if (console.finish()) return 0;
  platform.error("cannot write to standard output");
  return 1;
}

}  // namespace dvisitor
