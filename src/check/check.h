#pragma once
// dvisitor --check: the run's very stages on a platform that touches no
// file (check.cpp's own). Deleting becomes a probe, creating the report a
// probe and a file in memory; what the console would show and standard
// error would say is held back, and an account of the run (account.h) is
// shown instead.

#include "platform/platform.h"
#include "run/options.h"

namespace dvisitor {

/// The check of a run with these options: the account on the console,
/// the run's line for standard error after it; the run's exit status. The
/// console is left to the caller to finish, as after the run.
int runCheck(Platform& platform, const Options& options);

}  // namespace dvisitor
