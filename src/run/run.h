#pragma once
// The run: one pass from the command tail to the exit status.

#include <cstdint>
#include <string_view>

#include "base/failure.h"
#include "control/control.h"
#include "platform/platform.h"
#include "run/options.h"

namespace dvisitor {

/// Where the run stands, which decides how the failure trap treats a
/// missing file.
enum class RunPhase {
  Log = 0,        ///< opening the log and everything after it
  OldReport = 1,  ///< deleting the previous report
  Control = 2,    ///< reading the control file, opening the new report
};

enum class TrapAction {
  Resume,          ///< no previous report: go on as if it was deleted
  ControlMessage,  ///< "Can't open file dvisitor.ctl!"
  LogMessage,      ///< "Can't open file tornado.log!"
  Silent,          ///< end with the screen as it is
};

/// The failure trap's rule.
TrapAction trapAction(RunPhase phase, FailureKind kind);

/// Runs the program; returns the exit status.
int run(Platform& platform, std::string_view commandTail);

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
  std::uint64_t garbledLines = 0;
};

/// The run's stages and its failure trap, on platform, for a tail read as
/// options (a log path, a day), noting what it sees in notes when given.
/// Returns the exit status; the console is left to the caller to finish.
int runStages(Platform& platform, const Options& options, RunNotes* notes = nullptr);

}  // namespace dvisitor
