#pragma once
// The other code pages Russian text is saved in: Windows-1251 (what a
// Windows editor calls "ANSI") and KOI8-R. A control file or a log saved in
// one of them reads as other letters, or as box lines, in code page 866.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dvisitor {

enum class CodePage { Cp866, Windows1251, Koi8R };

/// "code page 866", "Windows-1251", "KOI8-R".
std::string_view codePageName(CodePage page);

/// A Russian letter: its place in the alphabet (а 0 ... я 31, ё 32) and
/// its case.
struct RussianLetter {
  int index;
  bool upper;
};

/// The Russian letter a byte of page stands for; none for every other byte.
std::optional<RussianLetter> russianLetter(CodePage page, unsigned char byte);

/// text with every Russian letter of from as the same letter of to; every
/// other byte as it is.
std::string convertLetters(std::string_view text, CodePage from, CodePage to);

/// The code page a name plainly is in, when it is not code page 866: it
/// holds a byte that is a letter in Windows-1251 and KOI8-R but a box line
/// in code page 866 (C0h-DFh), every byte from 80h up is a Russian letter
/// of the page, two of them stand together, and its words read as Russian
/// there (each word capitalised, all capitals or all small letters, and
/// letters as common as a name's are). Code page 866 for every other name,
/// so a name in code page 866 letters never gives another.
CodePage nameCodePage(std::string_view name);

}  // namespace dvisitor
