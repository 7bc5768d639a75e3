#pragma once
// The two requests the program answers without doing its work: the usage
// text and the version. They read and write no file.

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "run/options.h"

namespace dvisitor {

/// The usage text, line by line.
std::vector<std::string> usageLines(bool slashQuestion = kSlashQuestion);

/// "dvisitor 2.0.0".
std::string versionLine();

/// Shows the usage text (Help) or the version (Version) on the console, without clearing
/// the screen or touching a file; returns the exit status (1 only when the
/// text could not be written).
int answer(Platform& platform, Request request, bool slashQuestion = kSlashQuestion);

}  // namespace dvisitor
