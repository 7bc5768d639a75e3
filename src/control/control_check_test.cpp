#include "control/control_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/conversions.h"
#include "base/failure.h"
#include "base/files.h"
#include "support/control_file.h"
#include "support/cp866.h"
#include "text/code_pages.h"

namespace dvisitor {
namespace {

using testing_support::controlFile;

const std::vector<std::string> kGood = {"txt/", "Sysop", "|09", "|0E", "|0F",
                                        "|0A",  "|0C",   "|0B", "|07", "|0D"};

std::vector<Text> warningsOf(const std::string& bytes) {
  const ControlLook look = lookAtControl(bytes);
  try {
    StringSource source(bytes);
    LineReader reader(source);
    const ControlSettings settings = readControlFile(reader);
    return controlWarnings(look, &settings, false, false);
  } catch (const Failure&) {
    return controlWarnings(look, nullptr, false, false);
  }
}

TEST(ControlWarnings, EachLikelyMistakeInOneLine) {
  // line counts from 1, as the warnings do, hence the line - 1 below. The values are copied, so
  // kGood stays good for the next case.
  auto with = [](int line, const std::string& value) {
    std::vector<std::string> lines = kGood;
    lines[static_cast<std::size_t>(line - 1)] = value;
    return controlFile(lines);
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"a good one", controlFile(kGood), {}},
      {"LF line ends", controlFile(kGood, "\n"),
       {"its lines end in LF alone, so that all of it is one line; dvisitor.ctl needs CR LF "
        "line ends"}},
      {"one LF alone among CR LF", controlFile(kGood) + "x\ny\r\n",
       {"1 line end is LF alone, which ends no line; dvisitor.ctl needs CR LF line ends"}},
      {"byte order mark", "\xef\xbb\xbf" + controlFile(kGood),
       {"dvisitor.ctl begins with a byte order mark (EF BB BF), which is left out of line 1; "
        "an editor that writes one may have saved the file as UTF-8: save it as code page 866 "
        "text without one"}},
      {"UTF-8", with(2, "Сысоп"),
       {"line 2 reads as UTF-8, but the log is code page 866 text, so this name in UTF-8 "
        "matches no name in it and the caller is not left out; save dvisitor.ctl as code page "
        "866"}},
      {"trailing blank on line 1", with(1, "out/ "),
       {"line 1 ends in 1 blank, which is part of the report's path, so the report is written "
        "as \"out/ dvisitor.txt\""}},
      {"trailing blanks on line 2", with(2, "Sysop  "),
       {"line 2 ends in 2 blanks: a name in the log is left out only when it ends in them too"}},
      {"no separator on line 1", with(1, "out"),
       {"line 1 does not end in /, so the report is written as \"outdvisitor.txt\""}},
      {"colour strings", with(4, "|0E1"),
       {"the colour string of line 4 is 4 characters long, not three: the table's bars line up "
        "on the caller's screen only when every colour string is three characters long"}},
      {"empty control file", "",
       {"the colour strings of lines 3 (0 characters), 4 (0 characters), 5 (0 characters), 6 "
        "(0 characters), 7 (0 characters), 8 (0 characters), 10 (0 characters) are not three "
        "characters long: the table's bars line up on the caller's screen only when every "
        "colour string is three characters long"}},
      {"line 9 is not used", with(9, ""), {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // The copy gives both sides the same vector type. The comparison below is of whole lists, so
    // an extra warning or another order fails too.
    for (const Text& w : warningsOf(c.bytes)) got.push_back(w);
    EXPECT_EQ(got, c.warnings) << c.what;
  }
}

TEST(ControlWarnings, LineOneSaysWhereTheReportGoes) {
  struct Case {
    const char* dir;
    const char* posix;    ///< the warning where only / separates directories
    const char* windows;  ///< where \\ does too
  };
  const Case cases[] = {
      {"", "", ""},
      {"txt/", "", ""},
      {"/srv/bbs/txt/", "", ""},
      {"txt", "line 1 does not end in /, so the report is written as \"txtdvisitor.txt\"",
       "line 1 does not end in \\ or /, so the report is written as \"txtdvisitor.txt\""},
      {"txt/ ",
       "line 1 ends in 1 blank, which is part of the report's path, so the report is written as "
       "\"txt/ dvisitor.txt\"",
       "line 1 ends in 1 blank, which is part of the report's path, so the report is written as "
       "\"txt/ dvisitor.txt\""},
      {"txt\\  ",
       "line 1 holds a \\, which separates no directories on this system, and ends in 2 blanks, "
       "which are part of the report's path, so the report is written as \"txt\\  dvisitor.txt\"",
       "line 1 ends in 2 blanks, which are part of the report's path, so the report is written as "
       "\"txt\\  dvisitor.txt\""},
      {"txt\\",
       "line 1 holds a \\, which separates no directories on this system, and does not end in /, "
       "so the report is written as \"txt\\dvisitor.txt\"",
       ""},
      {"C:\\BBS\\TXT\\",
       "line 1 holds a \\, which separates no directories on this system, and does not end in /, "
       "so the report is written as \"C:\\BBS\\TXT\\dvisitor.txt\"",
       ""},
      {"C:/BBS/TXT/", "", ""},
      {"C:\\BBS/TXT/",
       "line 1 holds a \\, which separates no directories on this system, so the report is "
       "written as \"C:\\BBS/TXT/dvisitor.txt\"",
       ""},
      {" ",
       "line 1 ends in 1 blank, which is part of the report's path, so the report is written as "
       "\" dvisitor.txt\"",
       "line 1 ends in 1 blank, which is part of the report's path, so the report is written as "
       "\" dvisitor.txt\""},
      // the path as a terminal may show it
      {"\x1b[2Jtxt", "line 1 does not end in /, so the report is written as \"\\e[2Jtxtdvisitor.txt\"",
       "line 1 does not end in \\ or /, so the report is written as \"<1B>[2Jtxtdvisitor.txt\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reportDirWarning(c.dir, false), c.posix) << c.dir;
    EXPECT_EQ(reportDirWarning(c.dir, true), c.windows) << c.dir;
  }
}

TEST(ControlWarnings, TheLookOfTheFile) {
  // The literal is split because "a" is a hex digit and would otherwise be taken into the escape
  // \xbf.
  const ControlLook look = lookAtControl("\xef\xbb\xbf" "a\r\nb\nc\r\n");
  // The mark is still part of the first line here: lookAtControl keeps the lines as read, and it
  // is readControlFile that drops the mark. The lone LF stays inside the second line.
  EXPECT_EQ(look.lines, (std::vector<Text>{"\xef\xbb\xbf" "a", "b\nc"}));
  EXPECT_EQ(look.lfAlone, 1u);
  EXPECT_EQ(look.mark, "EF BB BF");
}

// A file saved in UTF-8 is named by its first line in force that reads so,
// and why that line cannot be what the log and the BBS read; the run says
// the same (utf8Warning) as the check (controlWarnings).
TEST(ControlWarnings, AControlLineInUtf8IsNamed) {
  const std::string name =
      "line 2 reads as UTF-8, but the log is code page 866 text, so this name in UTF-8 matches "
      "no name in it and the caller is not left out; save dvisitor.ctl as code page 866";
  auto lines = [](int line, const std::string& value) {
    std::vector<std::string> l = kGood;
    l[static_cast<std::size_t>(line - 1)] = value;
    return l;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string warning;
  };
  const Case cases[] = {
      {"the name", controlFile(lines(2, "Сысоп")), name},
      {"the name, saved by Notepad", "\xef\xbb\xbf" + controlFile(lines(2, "Сысоп")), name},
      {"a colour string", controlFile(lines(5, "|0Я")),
       "line 5 reads as UTF-8, but the bulletin is code page 866 text, and the BBS shows the "
       "colour string's letters as others; save dvisitor.ctl as code page 866"},
      // the last group is in force
      {"the second group's name",
       controlFile(kGood) + controlFile(lines(2, "Сысоп")),
       "line 12" + name.substr(6)},
      {"the first group's name, replaced", controlFile(lines(2, "Сысоп")) + controlFile(kGood), ""},
      // the system's own names; a line not used
      {"the report's directory", controlFile(lines(1, "/srv/ббс/")), ""},
      {"line 9", controlFile(lines(9, "Сысоп")), ""},
      {"code page 866", testing_support::cp866(controlFile(lines(2, "Сысоп"))), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StringSource source(c.bytes);
    LineReader reader(source);
    std::size_t count = 0;
    const ControlSettings settings = readControlFile(reader, &count);
    const Text name = nameCodePageWarning(settings, count);
    EXPECT_EQ(name.empty() ? colourCodePageWarning(settings, count) : name, c.warning);
    const std::vector<Text> all = controlWarnings(lookAtControl(c.bytes), &settings, false, false);
    EXPECT_EQ(std::count(all.begin(), all.end(), c.warning), c.warning.empty() ? 0 : 1);
  }
  // Not whole groups of ten: the lines as they are read.
  std::vector<std::string> eleven = lines(2, "Сысоп");
  eleven.push_back("");
  const std::vector<Text> all = controlWarnings(lookAtControl(controlFile(eleven)), nullptr, false, false);
  EXPECT_EQ(std::count(all.begin(), all.end(), name), 1);
  // A name that matched a session line of the day is in the log's code
  // page, whatever it reads as: the check says nothing of it.
  const std::string utf8Name = controlFile(lines(2, "Сысоп"));
  StringSource source(utf8Name);
  LineReader reader(source);
  const ControlSettings settings = readControlFile(reader);
  const std::vector<Text> seen = controlWarnings(lookAtControl(utf8Name), &settings, true, false);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0);
}

// Names as sysops write them, in the code page the log is in.
const char* const kRealNames[] = {
    "Иван Петров", "Сысоп", "Дмитрий К.", "Ёжик", "рап", "Александр Ёлкин", "ЮРИЙ", "эдуард",
    "Щукин", "Жук", "Ян", "Zx Spectrum Fan", "Alex", "John Smith", "Mr. Nobody", "Lena_2000",
    "Пётр I", "Ольга Н.", "DarkNet", "Фёдор", "ЯНВАРЬ", "Шура", "Ъ", "ёж"};

// Control line 2 saved in Windows-1251 or KOI8-R reads as box lines and
// letters in code page 866: the warning names the code page and the fix,
// and shows the name as it reads in code page 866. In code page 866
// itself no name gives a warning.
TEST(ControlWarnings, ANameInAnotherCodePageIsNamed) {
  std::size_t named = 0;
  for (const char* utf8 : kRealNames) {
    SCOPED_TRACE(utf8);
    const std::string name = testing_support::cp866(utf8);
    EXPECT_EQ(codePageLineWarning(2, name), "");
    if (std::none_of(name.begin(), name.end(), [](char c) { return c & 0x80; })) continue;
    for (const CodePage page : {CodePage::Windows1251, CodePage::Koi8R}) {
      const std::string saved = convertLetters(name, CodePage::Cp866, page);
      // A name of small letters alone, or of one letter, reads as code
      // page 866 letters in Windows-1251 too: nothing tells.
      // So do capitals alone in KOI8-R (E0h-FFh), and a name as rare in its
      // letters as "Эх". Never the other code page.
      if (nameCodePage(saved) == CodePage::Cp866) continue;
      ++named;
      EXPECT_EQ(codePageLineWarning(2, saved),
                "line 2 reads as " + std::string(codePageName(page)) + " text (\"" + name +
                    "\" there), but the log is code page 866 text, so this name matches no name in "
                    "it and the caller is not left out; save dvisitor.ctl as code page 866 " +
                    convertsIt(page == CodePage::Koi8R ? Conversion::FromKoi8R
                                                       : Conversion::FromWindows1251,
                               "dvisitor.ctl"));
    }
  }
  EXPECT_EQ(named, 28u);  // of the 36 Russian names in both
}

// A name in code page 866 letters, whatever its bytes read as in UTF-8,
// gives no warning: the names drawn at random from the code page's letters,
// a blank and Latin letters.
TEST(ControlWarnings, NoNameOfCodePage866LettersIsWarnedOf) {
  std::mt19937 rng(866);
  for (int round = 0; round < 20000; ++round) {
    const std::string name = testing_support::randomCp866Name(rng, 12);
    ASSERT_EQ(codePageLineWarning(2, name), "") << testing::PrintToString(name);
  }
}

}  // namespace
}  // namespace dvisitor
