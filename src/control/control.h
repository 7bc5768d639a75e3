#pragma once
// The control file dvisitor.ctl: ten lines, taken verbatim, read in groups
// of ten so that the last complete group wins.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "text/line_reader.h"
#include "text/text.h"

namespace dvisitor {

inline constexpr const char* kControlFileName = "dvisitor.ctl";
/// The name of the bulletin, which the run writes after line 1's directory.
inline constexpr std::string_view kReportFileName = "dvisitor.txt";

/// The length of a colour string the table is laid for: with longer or
/// shorter ones its bars no longer line up on the caller's screen.
inline constexpr std::size_t kColourSize = 3;

struct ControlSettings {
  Text reportDir;       ///< line 1: prefix of the report's path
  Text excludedUser;    ///< line 2: left out of the table
  Text frameColour;     ///< line 3
  Text headingColour;   ///< line 4
  Text nameColour;      ///< line 5
  Text uploadColour;    ///< line 6
  Text downloadColour;  ///< line 7
  Text timeColour;      ///< line 8 (login time and minutes)
                        ///< line 9 is read and not used
  Text totalsColour;    ///< line 10
};

/// The lines of a group, in order: the line's number, what the
/// account of a check calls it, the setting it gives (none for line 9,
/// which is read and not used) and whether it is a colour string.
struct ControlLine {
  int number;
  const char* role;
  Text ControlSettings::*setting;
  bool colour;
};
inline constexpr ControlLine kControlLines[] = {
    {.number = 1, .role = "report directory", .setting = &ControlSettings::reportDir, .colour = false},
    {.number = 2, .role = "excluded user", .setting = &ControlSettings::excludedUser, .colour = false},
    {.number = 3, .role = "frame colour", .setting = &ControlSettings::frameColour, .colour = true},
    {.number = 4, .role = "heading colour", .setting = &ControlSettings::headingColour, .colour = true},
    {.number = 5, .role = "name colour", .setting = &ControlSettings::nameColour, .colour = true},
    {.number = 6, .role = "upload colour", .setting = &ControlSettings::uploadColour, .colour = true},
    {.number = 7, .role = "download colour", .setting = &ControlSettings::downloadColour, .colour = true},
    {.number = 8, .role = "time colour", .setting = &ControlSettings::timeColour, .colour = true},
    {.number = 9, .role = "(not used)", .setting = nullptr, .colour = false},
    {.number = 10, .role = "totals colour", .setting = &ControlSettings::totalsColour, .colour = true},
};
/// The lines of a group: ten.
inline constexpr std::size_t kGroupLines = std::size(kControlLines);

/// The number of the first line of the group in force in a file of lines
/// lines, which is the last group; 1 when the file holds less than a group.
constexpr std::size_t groupInForce(std::size_t lines) {
  return lines >= kGroupLines ? lines - kGroupLines + 1 : 1;
}

/// The word for a count the messages name ("three", "ten"), or its digits
/// past twelve.
inline std::string countWord(std::size_t count) {
  constexpr std::string_view kWords[] = {"no",   "one", "two",   "three", "four",  "five", "six",
                                         "seven", "eight", "nine", "ten", "eleven", "twelve"};
  return count < std::size(kWords) ? std::string(kWords[count]) : std::to_string(count);
}

/// Reads groups of ten lines until the end. A byte order mark at the start
/// of the file is dropped: it is no part of line 1. A file that ends inside
/// a group is a PastEnd failure that says how many lines it had, and what
/// likely caused it: LF line ends, which make one line of the file, or
/// blank lines after the last whole group. lineCount, when given, gets
/// the number of lines read.
ControlSettings readControlFile(LineReader& file, std::size_t* lineCount = nullptr);

/// The byte order mark text begins with, as an editor saving UTF-8 or
/// UTF-16 writes it: "EF BB BF", "FF FE", "FE FF", or empty for none.
std::string_view byteOrderMark(std::string_view text);

/// How many bytes the mark byteOrderMark names takes.
std::size_t byteOrderMarkSize(std::string_view mark);

/// What to say of a byte order mark at the start of the control file
/// (mark as byteOrderMark gives it).
std::string byteOrderMarkHint(std::string_view mark);

/// reportDir followed directly by kReportFileName; a path longer than the
/// text limit fails with a message that names control line 1.
Text reportPath(const ControlSettings& settings);

}  // namespace dvisitor
