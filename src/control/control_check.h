#pragma once
// The control file as a check looks at it: the likely mistakes of a sysop
// who edits it on another system, each said in one line.

#include <string_view>
#include <vector>

#include "base/system.h"
#include "control/control.h"
#include "text/text.h"

namespace dvisitor {

struct ControlLook {
  std::vector<Text> lines;  ///< by the line rules
  std::size_t lfAlone = 0;  ///< LFs not right after a CR, which end no line
  std::string_view mark;    ///< the byte order mark it begins with, as byteOrderMark says
};

ControlLook lookAtControl(std::string_view bytes);

/// Whether "\\" separates directories in a path, as on DOS and Windows,
/// where "/" does too.
inline constexpr bool kBackslashPaths = kWindows;

/// What is likely wrong with control line 1, the report's directory, in
/// one line that names the path the report gets: it is not empty and
/// does not end in a directory separator, it ends in blanks, or it holds a
/// "\\" where that separates no directories. Empty when nothing is.
Text reportDirWarning(const Text& reportDir, bool backslashPaths = kBackslashPaths);

/// What is wrong with control line number (counted in the file, in the
/// role of its place in a group of ten) when its value plainly is in
/// another code page than the log's 866: a colour string that reads as
/// UTF-8 (Utf8Look), whose letters the BBS shows as others, or a name
/// (line 2) that reads as UTF-8 letters (looksLikeUtf8Letters) or as
/// Windows-1251 or KOI8-R (nameCodePage), which matches no name of the log.
/// Empty when it does not, and for line 1, a path in the system's own
/// names, and line 9, which is not used. A name's warning is said only
/// where it matched no session line of the day, as a name in code page
/// 866 may read as UTF-8 too ("рап" is E0 A0 AF).
Text codePageLineWarning(std::size_t number, std::string_view value);

/// codePageLineWarning of the first colour string in force that reads as
/// UTF-8, or empty; lines is how many lines the file holds (the last ten
/// are in force).
Text colourCodePageWarning(const ControlSettings& settings, std::size_t lines);

/// codePageLineWarning of the name in force (line 2), or empty.
Text nameCodePageWarning(const ControlSettings& settings, std::size_t lines);

/// One line for each likely mistake. settings are the values in force,
/// when the file is whole groups of ten; nameSeen, that the name of line 2
/// is in a session line of the day, so that it is in the log's code page.
std::vector<Text> controlWarnings(const ControlLook& look, const ControlSettings* settings,
                                  bool nameSeen, bool backslashPaths = kBackslashPaths);

}  // namespace dvisitor
