#pragma once
// The command line: the program's arguments, read as options (arguments.h),
// answered with the usage text or the version (usage.h), or handed to a
// run or a check. The one place that turns arguments into what is done.

#include <string>
#include <vector>

#include "platform/platform.h"

namespace dvisitor {

/// Runs the program on its arguments (main's, without the program's
/// name); returns the exit status.
int run(Platform& platform, const CommandArguments& arguments);
/// The same on arguments that are all spelt as given.
int run(Platform& platform, const std::vector<std::string>& arguments);

}  // namespace dvisitor
