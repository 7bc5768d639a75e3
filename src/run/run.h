#pragma once
// The run: its stages in order, from the control file to the report's
// totals, and the failure trap that ends it. The command line (options,
// usage, the dispatcher) is above it, the check beside that.

#include <cstdint>

#include "base/failure.h"
#include "control/control.h"
#include "platform/platform.h"
#include "run/options.h"

namespace dvisitor {

/// Where the run stands, which decides how the failure trap treats a
/// missing file.
enum class RunPhase {
  Log,        ///< opening the log and everything after it
  OldReport,  ///< deleting the previous report
  /// Reading the control file, and also creating the new report (kept on
  /// purpose, doc/maintainers.md: a report not found on creation says
  /// "Can't open file dvisitor.ctl!", as it always did).
  Control,
};

enum class TrapAction {
  Resume,          ///< no previous report: go on as if it was deleted
  ControlMessage,  ///< "Can't open file dvisitor.ctl!"
  LogMessage,      ///< "Can't open file tornado.log!"
  Silent,          ///< end with the screen as it is
};

/// The failure trap's rule.
TrapAction trapAction(RunPhase phase, FailureKind kind);

/// What a run saw on its way, as far as it got: for the account of a check.
struct RunNotes {
  Date day{};                    ///< the day reported
  Text separator;                ///< its separator line
  bool controlRead = false;      ///< settings hold the control file's values
  ControlSettings settings;
  bool logOpened = false;
  bool separatorFound = false;
  bool logRead = false;          ///< to the section's end; the counts below are known
  std::int64_t rows = 0;         ///< rows laid
  std::uint64_t excludedLines = 0;
  std::uint64_t unreadableLines = 0;  ///< session lines that cannot be read
  /// Where the log ends at a Ctrl-Z (1Ah) with lines after it: the line
  /// the 1Ah follows (0 at the log's start) and how many lines follow it;
  /// none after it where the log has no such 1Ah.
  std::uint64_t ctrlZLine = 0;
  std::uint64_t linesAfterCtrlZ = 0;
  /// Sessions whose "ми" is not followed by the rest of "мин., ".
  std::uint64_t otherMinutesForms = 0;
  /// Sessions left out behind an LF without a CR.
  std::uint64_t hiddenSessions = 0;
  /// Rows whose shown text holds a byte below 20h.
  std::uint64_t controlByteRows = 0;
  /// The day, not today, opens again after another day's separator ended
  /// its lines: at that line (0: not known), with that many session lines
  /// after it, which are not in the bulletin.
  bool reopened = false;
  std::uint64_t reopenLine = 0;
  std::uint64_t reopenedSessionLines = 0;
  /// The run deleted the report it had created: the day had no session line.
  bool reportDiscarded = false;
  bool outOfMemory = false;      ///< the run ended for want of memory
};

/// The run's stages and its failure trap, on platform, for a tail read as
/// options (a log path, a day), noting what it sees in notes when given.
/// Returns the exit status; the console is left to the caller to finish.
int runStages(Platform& platform, const Options& options, RunNotes* notes = nullptr);

}  // namespace dvisitor
