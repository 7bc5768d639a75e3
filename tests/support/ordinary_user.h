#pragma once
// Runs the program as an ordinary user, for the tests in which permissions
// must count. Run by root, that is the user nobody, running a copy of the
// program that any user may reach: the build itself may lie where only root
// can (a clone in root's home, mode 700). Run by an ordinary user, it is
// that user and the program as it was built. Every test that takes
// privileges away goes through here; none switches user on its own.

#include <string>
#include <vector>

#include "support/program.h"

namespace dvisitor::testing_support {

/// Why the program cannot be run as an ordinary user here, or "" when it
/// can. The first call makes the copy; it is removed when the test process
/// ends. A test that needs the run skips itself with this reason.
const std::string& whyNoOrdinaryUserRun();

/// In a child, before exec: becomes the ordinary user (nothing to do when
/// the tests run as one); _exit(126) when the system refuses.
void becomeOrdinaryUser();

/// Runs the program in dir as the ordinary user. setup, when given, runs
/// in the child first, with the tests' own rights (limits, locale).
Outcome runAsOrdinaryUser(const std::string& dir, const std::vector<std::string>& args,
                          void (*setup)() = nullptr);

}  // namespace dvisitor::testing_support
