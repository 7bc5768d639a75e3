/*
 * Turns the facts of a checked run into the lines a sysop reads: the command, the control file,
 * the report, the log, the bulletin and the end. One object appends all of them to a single list,
 * so the order of its section calls is the order of the text. Where a fact is absent, such as the
 * control file's bytes or the log's survey, a section says so and returns early, and the sections
 * after it still run. Names, values and messages from outside are escaped on their way into a
 * line, so that none reaches the terminal raw.
 */
#include "check/account.h"

#include "control/control_check.h"
#include "log/day_section.h"
#include "report/report.h"
#include "run/explain.h"
#include "base/failure.h"
#include "base/visible.h"
#include "platform/platform.h"

namespace dvisitor {

namespace {

/// Longer values are shown cut, with their length.
constexpr std::size_t kShownValue = 120;

/// 733004 as "733,004".
std::string grouped(std::uint64_t n) {
  // A comma goes before digit i when the digits from i on are a multiple of three, and i > 0 keeps
  // it off the front. In 733004 that is i = 3 alone, with three digits left; 999 gets none.
  const std::string digits = std::to_string(n);
  std::string s;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
    s += digits[i];
  }
  return s;
}

// Only 1 takes the singular: "1 line", but "0 lines" and "1,200 lines". The s goes on the end of
// what, so "more line" works too.
std::string count(std::uint64_t n, const char* what) {
  return grouped(n) + " " + what + (n == 1 ? "" : "s");
}

// Compares before it subtracts because both sizes are unsigned: 7 in width 4 gets three blanks,
// while 12345 comes back whole instead of asking for a huge number of them.
std::string rightAligned(std::uint64_t n, std::size_t width) {
  std::string s = std::to_string(n);
  return std::string(s.size() < width ? width - s.size() : 0, ' ') + s;
}

/// value in quotes with every control byte escaped (as a path where path
/// is true: visiblePath); leading bytes that are a byte order mark escaped
/// too.
Text quoted(std::string_view value, std::size_t markBytes = 0, bool path = false) {
  Text shown;
  // visible() lets nearly every byte of 80h and above through, so a mark such as EF BB BF is
  // written here as \xef\xbb\xbf, then taken off value so that it is not shown twice.
  for (std::size_t i = 0; i < markBytes && i < value.size(); ++i)
    shown += hexEscape(static_cast<unsigned char>(value[i]));
  value.remove_prefix(std::min(markBytes, value.size()));
  const std::size_t size = value.size() + markBytes;
  // The cut comes before the escaping, so no escape is split; the text shown can therefore be
  // longer than kShownValue.
  shown += path ? visiblePath(value.substr(0, kShownValue)) : visible(value.substr(0, kShownValue));
  Text out = "\"" + shown + "\"";
  // insert() puts the dots inside the closing quote and returns out itself, so the length lands
  // after the quote: 150 bytes show as 120, "..." and then (150 characters).
  if (value.size() > kShownValue) out.insert(out.size() - 1, "...") += " (" + count(size, "character") + ")";
  return out;
}

/// "dvisitor --check -C /srv/bbs --date 2026-12-20 tornado.log", as the
/// sysop typed it.
Text commandOf(const Options& options) {
  Text command = "dvisitor --check";
  for (const std::string& dir : options.directories) command += " -C " + visiblePath(dir);
  // The word is tested first, so a day given as a word is told back as that word even where date
  // holds a value too.
  if (options.dateWord != DateWord::None) command += " --date " + std::string(dateWordText(options.dateWord));
  else if (options.date) command += " --date " + dateText(*options.date);
  if (!options.logPath.empty()) command += " " + visiblePath(options.logPath);
  return command;
}

// Gathers the account in lines_. It keeps only a reference to the facts, which must outlive it.
// Sections write through add(), and through note() for a detail indented under the line before.
class Account {
 public:
  explicit Account(const AccountFacts& facts) : f_(facts) {}

  // To be called once, since the gathered lines are moved out at the end. Each section adds its
  // own blank line first, so one that is left out leaves no gap.
  std::vector<Text> lines() {
    add(commandOf(f_.options) + ": what the run would do; no file was deleted, created or written");
    add("(\\e stands for ESC, \\xNN for another control byte, \\\\ for a backslash before e, x, "
        "r, n, t or \\)");
    control();
    report();
    log();
    bulletin();
    end();
    return std::move(lines_);
  }

 private:
  void add(Text line) { lines_.push_back(std::move(line)); }
  void note(const Text& line) { add("  " + line); }

  void control() {
    add("");
    const Text where = std::string(kControlFileName) + " in " + visiblePath(f_.directory);
    if (!f_.controlBytes) {
      add("Control file " + where + ": cannot be read");
      return;
    }
    const ControlLook look = lookAtControl(*f_.controlBytes);
    // Null unless the run read the control file. The lines are then shown raw, with no roles, and
    // controlWarnings() gets the null as well.
    const ControlSettings* settings = f_.run.controlRead ? &f_.run.settings : nullptr;
    const std::size_t lines = look.lines.size();
    Text head = "Control file " + where + ": ";
    if (f_.controlCut) {
      head += "more than 1 MiB, of which the start is looked at";
    } else if (lines == 0) {
      head += "empty, which gives " + countWord(kGroupLines) + " empty values";
    } else {
      head += count(lines, "line");
      // CR LF is named only when no LF stands alone; a file with mixed ends gets neither phrase.
      if (look.crCrLf) head += ", CR CR LF line ends";
      else if (look.lfAlone == 0) head += ", CR LF line ends";
    }
    add(head);
    if (settings) {
      // The last group is the one in force.
      const std::size_t first = f_.controlCut ? 1 : groupInForce(lines);
      if (first > 1)
        note("lines " + std::to_string(first) + " to " + std::to_string(lines) +
             " are in force: each group of " + countWord(kGroupLines) + " replaces the one before");
      for (std::size_t i = 0; i < kGroupLines; ++i) {
        const ControlLine& line = kControlLines[i];
        const std::size_t number = first + i;
        std::string_view value;
        if (line.setting) value = settings->*line.setting;
        else if (number <= lines) value = look.lines[number - 1];
        Text role = line.role;
        role.resize(18, ' ');
        // The values in force: a byte order mark is no part of line 1.
        add(rightAligned(number, 4) + "  " + role + quoted(value));
      }
    } else {
      // Not whole groups: the lines as they are read.
      constexpr std::size_t kShown = 20;
      for (std::size_t i = 0; i < lines && i < kShown; ++i)
        add(rightAligned(i + 1, 4) + "  " + quoted(look.lines[i], i == 0 ? byteOrderMarkSize(look.mark) : 0));
      if (lines > kShown) note("... and " + count(lines - kShown, "more line"));
    }
    // The run warns of a name that matched no session line alone.
    const bool nameSeen = f_.run.logRead && f_.run.excludedLines > 0;
    for (const Text& w : controlWarnings(look, settings, nameSeen)) note("warning: " + w);
  }

  void report() {
    // The path is built from the settings, so without them there is no report section at all.
    if (!f_.run.controlRead) return;
    add("");
    // A path that cannot be built costs only its own line; the steps below are still told.
    try {
      add("Report " + quoted(reportPath(f_.run.settings), 0, true));
    } catch (const Failure& f) {
      add("Report: no path: " + withoutControls(f.what()));
    }
    // Tells two kinds of deletion apart. Before a successful creation, a deletion concerns the
    // previous report and is told; after one, it is the run's own at the end and is passed over
    // here. A refused creation leaves this false.
    bool created = false;
    for (const CheckRecord::Step& step : f_.check.steps) {
      const bool refused = step.outcome == CheckRecord::Outcome::Refused;
      if (step.create) {
        created = !refused;
        note(refused ? "the new report cannot be created: " + withoutControls(step.message)
                     : "the new report would be written aside, to " +
                           quoted(draftName(step.path), 0, true) + ", and put in place when the run "
                           "ends well; a failing run keeps the previous report as it is");
      } else if (created) {
        // The run's own deletion at the end, told below as the run tells it.
      } else if (step.outcome == CheckRecord::Outcome::Done) {
        note("the previous report would be replaced");
      } else if (refused) {
        note("the previous report cannot be replaced: " + withoutControls(step.message));
      } else {
        note("there is no previous report to replace");
      }
    }
    if (f_.run.reportDiscarded)
      note(f_.run.unreadableLines > 0
               ? "and at the end of the log no report is left, the previous one deleted: no "
                 "session line of the day can be read"
               : "and at the end of the log no report is left, the previous one deleted: no "
                 "session line was found");
    if (f_.check.steps.empty()) {
      note("the run ends before it looks at the previous report, which stays as it is");
      if (!f_.reportProblem.empty())
        note("warning: the report could not be created: " + withoutControls(f_.reportProblem));
    }
  }

  void log() {
    add("");
    const Options& o = f_.options;
    if (o.logPath.empty()) {
      add("Log: none given");
      return;
    }
    const Text name = quoted(o.logPath, 0, true);
    // No --date gives "(today)", a word gives that word, and a date typed in full stands alone.
    const Text day = dateText(f_.run.day) +
                     (!o.date ? " (today)"
                      : o.dateWord != DateWord::None ? " (" + std::string(dateWordText(o.dateWord)) + ")"
                                                     : "");
    if (!f_.logNotRead.empty()) {
      add("Log " + name + ": " + withoutControls(f_.logNotRead));
      return;
    }
    if (f_.logNotPlain) {
      // A pipe's bytes would be gone: it is left for the run to read.
      add("Log " + name + ": not a plain file (a pipe or a device), and the run ends before it "
          "reads it, so the check does not read it either");
      return;
    }
    // The last of the early returns: only past it may the survey be dereferenced. The cases above
    // come first because each has a more exact reason to give than "cannot be read".
    if (!f_.survey) {
      add("Log " + name + ": cannot be read: " + withoutControls(f_.surveyProblem));
      return;
    }
    const LogSurvey& s = *f_.survey;
    add("Log " + name + ": " + count(s.lines, "line"));
    // The lines are those before its Ctrl-Z, which the run has looked behind.
    if (f_.run.linesAfterCtrlZ > 0)
      note("warning: the log " + ctrlZWords(f_.run.ctrlZLine, f_.run.linesAfterCtrlZ));
    // Log lines count from 1, so 0 means that no line opens the day.
    if (s.separatorLine != 0) {
      note("the day " + day + " opens at line " + grouped(s.separatorLine) + ", " +
           quoted(f_.run.separator));
      const std::string from = grouped(s.separatorLine + 1);
      if (o.date && s.nextDayLine != 0) {
        note("its lines, " + from + " to " + grouped(s.nextDayLine - 1) +
             ", end at the separator of " + quoted(s.nextDayKey) + " on line " +
             grouped(s.nextDayLine));
        if (f_.run.reopened)
          note("warning: the day opens again " +
               (f_.run.reopenLine == 0 ? std::string("on a later line")
                                       : "on line " + grouped(f_.run.reopenLine)) +
               "; the session lines after that, " + grouped(f_.run.reopenedSessionLines) +
               ", are not in the bulletin");
      } else if (s.nextDayLine != 0) {
        note("its lines are read from line " + from + " to the end of the log, past the "
             "separator of another day on line " + grouped(s.nextDayLine) +
             " (--date reports the day up to there)");
      } else {
        note("its lines are read from line " + from + " to the end of the log");
      }
    } else {
      note("no line of the log opens the day " + day + ": none begins with " +
           quoted(f_.run.separator));
      if (s.lastSeparatorLine == 0) {
        note("the log has no separator line of any day");
      } else {
        Text last = "the last separator is line " + grouped(s.lastSeparatorLine) + ", " +
                    quoted(s.lastSeparatorKey);
        // Only where a line follows it is there a day to report.
        const std::optional<Date> d = dateOfDayKey(s.lastSeparatorKey, f_.run.day.year);
        if (d && s.crEndsALine && s.lastSeparatorLine < s.lines)
          last += " (dvisitor --date " + dateText(*d) + " reports that day)";
        note(last);
      }
    }
    // Asks for an LF as well, so a log without any line end, such as an empty one, gets no
    // warning.
    if (s.lineFeed && !s.crEndsALine)
      note("warning: no line of the log ends in CR: its lines end in LF alone, and the log "
           "needs CR LF line ends");
    if (s.looksLikeUtf8)
      note("warning: the log reads as UTF-8 text, but the BBS writes code page 866");
    counts();
  }

  /// What the run found in the day's lines.
  void counts() {
    // Counts from a log that was opened but not read through would be partial, so they are left
    // out and the reader is sent to the end of the account.
    if (f_.run.logOpened && !f_.run.logRead) {
      note("the run stops at a failure while it reads the log (see its end below)");
    } else if (f_.run.logOpened) {
      note("session rows: " + grouped(f_.run.rows) +
           "; the excluded user's lines: " + grouped(f_.run.excludedLines) +
           "; session lines that cannot be read (no name, no \"" + std::string(kMinutesMarker) +
           "\", or no \"" + kTransfersSlash + "\" in the transfer counts): " +
           grouped(f_.run.unreadableLines));
      if (f_.run.controlByteRows > 0)
        note("warning: session rows with a control byte (below 20h), which breaks the table on "
             "the callers' screens: " + grouped(f_.run.controlByteRows));
      if (f_.run.hiddenSessions > 0)
        note("warning: sessions left out behind an LF without a CR, which ends no line: " +
             grouped(f_.run.hiddenSessions));
      if (f_.run.otherMinutesForms > 0)
        note("warning: session rows whose \"" + std::string(kMinutesMarker) +
             "\" is not followed by \"" + std::string(kMinutesForm.substr(kMinutesMarker.size())) +
             "\", and whose transfer counts may be misread: " + grouped(f_.run.otherMinutesForms));
      // The sysop may not have called that day: the run says nothing of it.
      const Text& excluded = f_.run.settings.excludedUser;
      if (f_.run.controlRead && !excluded.empty() && f_.run.excludedLines == 0)
        note("the excluded user " + quoted(excluded) + " (line 2) is in no session line of the day");
    } else {
      note("the run ends before it reads the log");
    }
  }

  void end() {
    add("");
    add("End: exit status " + std::to_string(f_.status));
    if (f_.run.outOfMemory) note("the run would fail for want of memory (standard error below names the step)");
    if (!f_.check.wouldWaitFor.empty())
      note("a run now would wait for another dvisitor run, which holds " +
           visiblePath(f_.check.wouldWaitFor) + " (for up to " + std::to_string(f_.waitSeconds) +
           " s; past that it ends with exit status 1 and touches no file)");
    if (f_.check.screen.empty()) {
      note("the console would show nothing");
    } else {
      note("the console would show:");
      // visible() also doubles a backslash that would read as an escape, as the legend at the top
      // says; the error lines below keep theirs single.
      for (const std::string& line : f_.check.screen) note("  " + visible(line));
    }
    // As standard error shows it.
    for (const std::string& e : f_.check.errors) note("standard error: dvisitor: " + withoutControls(e));
  }

  /// A line of the bulletin, colour strings as they are.
  void bulletinLine(const ReportExcerpt::Line& line) {
    Text shown = visible(line.bytes);
    // size is the line's full length and bytes may be only its start. The raw bytes are compared,
    // not the shown text, which escapes make longer.
    if (line.bytes.size() < line.size) shown += "... (" + count(line.size, "character") + ")";
    add(std::move(shown));
  }

  void bulletin() {
    for (const auto& [path, report] : f_.check.written) {
      if (f_.status != 0) continue;  // the previous one stays as it is
      const std::uint64_t lines = report->lineCount();
      add("");
      add("Bulletin " + quoted(path) + " as the run would leave it, " + count(lines, "line") +
          (lines == 0 ? "" : ":"));
      const std::vector<ReportExcerpt::Line> first = report->firstLines();
      std::vector<ReportExcerpt::Line> last = report->lastLines();
      for (const ReportExcerpt::Line& line : first) bulletinLine(line);
      // A whole report is first and last printed back to back. Otherwise the count of rows goes
      // between them and last is trimmed to fit that count.
      if (!report->whole()) {
        // A big day: its head and first rows, then its last rows and, when
        // the run gets to them, its totals.
        const std::uint64_t head = headLines(ControlSettings{}).size();
        // Only the number of lines matters here, so empty totals and default settings will do.
        const std::uint64_t totals =
            f_.status == 0 ? totalsLines(ReportTotals{}, ControlSettings{}).size() : 0;
        // What is neither head nor totals is a row: 500 lines with a head of 5 and totals of 3
        // would make 492 rows.
        const std::uint64_t rows = lines - head - totals;
        // The rows on both sides of the gap. The subtraction below is unsigned, so it relies on a
        // report that is not whole having at least this many rows.
        const std::uint64_t shown = kRowsFirst + kRowsLast;
        add("  ... " + grouped(rows) + " rows in all, " + grouped(rows - shown) + " not shown ...");
        // Keeps the last kRowsLast rows and the totals, so that the rows printed agree with the
        // number given as not shown. last must hold at least that many lines, or the range would
        // end before its beginning.
        last.erase(last.begin(), last.end() - static_cast<std::ptrdiff_t>(kRowsLast + totals));
      }
      for (const ReportExcerpt::Line& line : last) bulletinLine(line);
    }
  }

  const AccountFacts& f_;
  std::vector<Text> lines_;
};

}  // namespace

// The temporary lives to the end of this statement, and the vector returned owns its lines, so the
// caller may let go of the facts afterwards.
std::vector<Text> accountLines(const AccountFacts& facts) { return Account(facts).lines(); }

}  // namespace dvisitor
