/*
 * Checks the escaping of outside text for a terminal, then the code page table. The expected
 * strings fix three rules that work together: visible() escapes control bytes and doubles an
 * ambiguous backslash, visiblePath() differs by system, and withoutControls() leaves text that is
 * already escaped as it is.
 */
#include "base/visible.h"

#include <gtest/gtest.h>

#include "base/code_page.h"
#include "support/cp866.h"

namespace dvisitor {
namespace {

TEST(Visible, ControlBytesAreEscapedAndNothingElse) {
  struct Case {
    std::string text, shown;
  };
  // The text with a NUL gives its length, 5, or it would end at its first byte. Two backslashes
  // become three: the first has a backslash after it and is doubled, the last has nothing after it
  // and stays.
  const Case cases[] = {
      {"Ivan Petrov", "Ivan Petrov"},
      {"\x1b[31mIvan", "\\e[31mIvan"},
      {"a\rb\nc\td", "a\\rb\\nc\\td"},
      {std::string("\0\x01\x1f\x7f\xff", 5), "\\x00\\x01\\x1f\\x7f\\xff"},
      {"\x88\xa2\xa0\xad \xc4\xb3", "\x88\xa2\xa0\xad \xc4\xb3"},  // Cyrillic and boxes stay
      // A backslash is doubled only where it would start an escape.
      {"C:\\BBS\\TXT\\", "C:\\BBS\\TXT\\"},
      {"C:\\BBS\\txt\\", "C:\\BBS\\\\txt\\"},
      {"\\e[31m", "\\\\e[31m"},
      {"\\\\", "\\\\\\"},
      {"\\\x1b", "\\\\\\e"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visible(c.text), c.shown) << testing::PrintToString(c.text);
    // Without the cast, a byte such as 88h would be negative where char is signed and fail the
    // comparison.
    for (char ch : visible(c.text)) EXPECT_GE(static_cast<unsigned char>(ch), 0x20);
  }
}

TEST(Visible, ALineMadeVisibleAlreadyKeepsItsBackslashesAndLosesAnyControlByteLeft) {
  const std::string shown = "Log \"" + visible("a\x1b\\e") + "\" (\\e stands for ESC)";
  EXPECT_EQ(withoutControls(shown), shown);
  EXPECT_EQ(withoutControls("a\x1b[2J\x07 \x88"), "a\\e[2J\\x07 \x88");
}

TEST(VisiblePath, WindowsKeepsItsBackslashesAndShowsAControlByteAsNoPathHolds) {
  struct Case {
    std::string path, linux, windows;
  };
  const Case cases[] = {
      {"C:\\BBS\\txt\\new\\tornado.log", "C:\\BBS\\\\txt\\\\new\\\\tornado.log",
       "C:\\BBS\\txt\\new\\tornado.log"},
      {"logs/a\\nb", "logs/a\\\\nb", "logs/a\\nb"},
      {"logs\\a\nb\tc", "logs\\a\\nb\\tc", "logs\\a<0A>b<09>c"},
      {std::string("\0\x1b\x7f\xff\x88", 5), "\\x00\\e\\x7f\\xff\x88", "<00><1B><7F><FF>\x88"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visiblePath(c.path, false), c.linux) << testing::PrintToString(c.path);
    EXPECT_EQ(visiblePath(c.path, true), c.windows) << testing::PrintToString(c.path);
    // The <XX> form holds no control byte, so the last step before the terminal must not change
    // it.
    EXPECT_EQ(withoutControls(visiblePath(c.path, true)), c.windows);
  }
  EXPECT_EQ(visiblePath("a\\b"), visiblePath("a\\b", kWindows));
}

TEST(CodePage, EveryCharacterMatchesTheTestsOwnTable) {
  // The tests' table knows Cyrillic, the box lines and the square.
  for (int b = 0x80; b <= 0xff; ++b) {
    // Each byte goes to UTF-8 and back through a separate table, so an error in either shows up.
    const std::string utf8 = utf8FromCp866(std::string(1, static_cast<char>(b)));
    try {
      EXPECT_EQ(testing_support::cp866(utf8), std::string(1, static_cast<char>(b))) << b;
    } catch (const std::invalid_argument&) {
      // a character the tests do not use
    }
  }
  EXPECT_EQ(utf8FromCp866("\x8f\xe0\xa8\xa2\xa5\xe2 \xfe"), "Привет ■");
  EXPECT_EQ(unicodeOf(0xf0), U'Ё');
  EXPECT_EQ(unicodeOf(0xff), U'\u00a0');
  EXPECT_EQ(utf8FromCp866("abc"), "abc");
}

}  // namespace
}  // namespace dvisitor
