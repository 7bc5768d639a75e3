#pragma once
// The two requests the program answers without doing its work: the usage
// text and the version. They read and write no file.

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace dvisitor {

enum class Request {
  Run,      ///< the tail is a log path
  Help,     ///< "--help", "-h" (and "/?" where DOS switches are the custom)
  Version,  ///< "--version"
};

/// Windows programs also answer "/?", which on other systems is a path.
#ifdef _WIN32
inline constexpr bool kSlashQuestion = true;
#else
inline constexpr bool kSlashQuestion = false;
#endif

/// What the command tail asks for. Only a tail that is exactly one of the
/// words counts, so a log called "--help" is still read as "./--help".
Request requestOf(std::string_view tail, bool slashQuestion = kSlashQuestion);

/// The usage text, line by line.
std::vector<std::string> usageLines(bool slashQuestion = kSlashQuestion);

/// "dvisitor 2.0.0".
std::string versionLine();

/// Shows the usage text or the version on the console, without clearing
/// the screen or touching a file; returns the exit status (1 only when the
/// text could not be written).
int answer(Platform& platform, Request request, bool slashQuestion = kSlashQuestion);

}  // namespace dvisitor
