#pragma once
// How a message tells the sysop to convert a file to what the BBS reads,
// code page 866 text with CR LF line ends: with the tools of the system
// the program runs on. Linux has iconv and unix2dos. Windows has neither,
// but every Windows since 7 has Windows PowerShell, whose Get-Content and
// Set-Content read and write the system's OEM code page (866 on a Russian
// Windows) and end every line they write in CR LF.

#include <string>
#include <string_view>

#include "base/system.h"

namespace dvisitor {

/// What a file needs before the BBS can read it.
enum class Conversion {
  LineEnds,         ///< its lines end in LF alone: CR LF instead
  FromUtf8,         ///< UTF-8 text: code page 866 instead
  FromWindows1251,  ///< Windows-1251 text ("ANSI" on a Russian Windows)
  FromKoi8R,        ///< KOI8-R text
};

namespace conversions_detail {
/// name as a PowerShell command takes it: in single quotes (each of its
/// own doubled) unless it is letters, digits and . _ - : \ / alone.
inline std::string powerShellWord(std::string_view name) {
  bool plain = !name.empty();
  for (char c : name)
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("._-:\\/").find(c) != std::string_view::npos);
  if (plain) return std::string(name);
  std::string quoted = "'";
  for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}
}  // namespace conversions_detail

/// The clause that ends a message about file (named as the message shows
/// it) that needs c, "(TOOL converts it...)": "(iconv -f UTF-8 -t CP866
/// converts it)" on Linux; on Windows (windows true) "(in PowerShell, LINE
/// converts it)", or for KOI8-R, which Windows PowerShell does not read, an
/// editor.
inline std::string convertsIt(Conversion c, std::string_view file, bool windows = kWindows) {
  if (!windows) {
    switch (c) {
      case Conversion::LineEnds: return "(unix2dos converts it)";
      case Conversion::FromUtf8: return "(iconv -f UTF-8 -t CP866 converts it)";
      case Conversion::FromWindows1251: return "(iconv -f CP1251 -t CP866 converts it)";
      case Conversion::FromKoi8R: return "(iconv -f KOI8-R -t CP866 converts it)";
    }
  }
  std::string_view from;
  switch (c) {
    case Conversion::LineEnds: from = "Oem"; break;
    case Conversion::FromUtf8: from = "UTF8"; break;
    case Conversion::FromWindows1251: from = "Default"; break;
    case Conversion::FromKoi8R:
      return "(an editor that saves code page 866 converts it, such as Far Manager's)";
  }
  const std::string word = conversions_detail::powerShellWord(file);
  return "(in PowerShell, (Get-Content -Encoding " + std::string(from) + " " + word +
         ") | Set-Content -Encoding Oem " + word + " converts it)";
}

}  // namespace dvisitor
