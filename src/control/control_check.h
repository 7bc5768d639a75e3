#pragma once
// The control file as a check looks at it: the likely mistakes of a sysop
// who edits it on another system, each said in one line.

#include <string_view>
#include <vector>

#include "control/control.h"
#include "text/text.h"

namespace dvisitor {

struct ControlLook {
  std::vector<Text> lines;  ///< by the line rules
  std::size_t lfAlone = 0;  ///< LFs not right after a CR, which end no line
  std::string_view mark;    ///< the byte order mark it begins with, as byteOrderMark says
  bool utf8 = false;        ///< its text reads as UTF-8
};

ControlLook lookAtControl(std::string_view bytes);

/// Whether "\\" separates directories in a path, as on DOS and Windows,
/// where "/" does too.
#ifdef _WIN32
inline constexpr bool kBackslashPaths = true;
#else
inline constexpr bool kBackslashPaths = false;
#endif

/// What is likely wrong with control line 1, the report's directory, in
/// one line that names the path the report gets: it is not empty and
/// does not end in a directory separator, it ends in blanks, or it holds a
/// "\\" where that separates no directories. Empty when nothing is.
Text reportDirWarning(const Text& reportDir, bool backslashPaths = kBackslashPaths);

/// One line for each likely mistake. settings are the values in force,
/// when the file is whole groups of ten.
std::vector<Text> controlWarnings(const ControlLook& look, const ControlSettings* settings,
                                  bool backslashPaths = kBackslashPaths);

}  // namespace dvisitor
