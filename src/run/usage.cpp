/*
 * Turns the command tail into a request and answers help and version requests on the console. The
 * caller passes requestOf's result on to answer, with the same slashQuestion for both, so that the
 * usage text offers /? just where it is accepted.
 */
#include "run/usage.h"

#include "version.h"

namespace dvisitor {

Request requestOf(std::string_view tail, bool slashQuestion) {
  if (tail == "--help" || tail == "-h" || (slashQuestion && tail == "/?")) return Request::Help;
  if (tail == "--version") return Request::Version;
  // An empty tail ends here too, as does "--help x", or "/?" when slashQuestion is false.
  return Request::Run;
}

std::vector<std::string> usageLines(bool slashQuestion) {
  return {
      "Usage: dvisitor LOGPATH",
      std::string("       dvisitor --help | -h") + (slashQuestion ? " | /?" : "") +
          " | --version",
      "",
      "Reads today's part of the Tornado BBS activity log LOGPATH and writes the",
      "bulletin dvisitor.txt: a table with one row per user session that ended",
      "today and a totals row. All arguments together, joined by blanks, are the",
      "log path.",
      "",
      "Run it in the directory that holds the control file dvisitor.ctl, ten",
      "lines in code page 866:",
      "  1  directory of the report, with its trailing separator (empty: here)",
      "  2  a user name left out of the table",
      "  3  colour string of the frame     4  of the headings   5  of the names",
      "  6  of the uploads    7  of the downloads    8  of the times and minutes",
      "  9  not used         10  of the totals row",
      "",
      "Exit status: 0 when the report was written, or when today has no session",
      "line (then no report is left); 1 on every other end, with a line on",
      "standard error that says why.",
  };
}

// The two literals join at compile time, so DVISITOR_VERSION must be a string literal.
std::string versionLine() { return "dvisitor " DVISITOR_VERSION; }

int answer(Platform& platform, Request request, bool slashQuestion) {
  Console& console = platform.console();
  if (request == Request::Version) {
    console.line(versionLine());
  } else {
    // Any request but Version lands here, so Run would also print the usage text.
    for (const std::string& line : usageLines(slashQuestion)) console.line(line);
  }
  // No result of line() is looked at above; finish() alone decides the exit status.
  if (console.finish()) return 0;
  platform.error("cannot write to standard output");
  return 1;
}

}  // namespace dvisitor
