#pragma once
// The run: one pass from the command tail to the exit status.

#include <string_view>

#include "base/failure.h"
#include "platform/platform.h"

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

}  // namespace dvisitor
