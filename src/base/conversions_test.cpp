/*
 * Checks the clause that tells a sysop how to convert a file, for both systems from one build, by
 * passing the windows argument outright. One test takes every conversion through its tools and its
 * shape; the other fixes how a path is quoted for PowerShell.
 */
#include "base/conversions.h"

#include <gtest/gtest.h>

namespace dvisitor {
namespace {

TEST(Conversions, EachSystemNamesItsOwnTools) {
  const Conversion all[] = {Conversion::LineEnds, Conversion::FromUtf8,
                            Conversion::FromWindows1251, Conversion::FromKoi8R};
  for (const Conversion c : all) {
    const std::string linux = convertsIt(c, "tornado.log", false);
    const std::string windows = convertsIt(c, "tornado.log", true);
    EXPECT_TRUE(linux.find("unix2dos") != std::string::npos || linux.find("iconv -f") != std::string::npos)
        << linux;
    // The Windows side is tested by what it must lack, since KOI8-R gets an editor there and no
    // PowerShell command.
    EXPECT_EQ(windows.find("iconv"), std::string::npos) << windows;
    EXPECT_EQ(windows.find("unix2dos"), std::string::npos) << windows;
    EXPECT_EQ(linux.find("tornado.log"), std::string::npos) << "iconv's lines name no file: " << linux;
    for (const std::string& s : {linux, windows}) {
      EXPECT_EQ(s.front(), '(') << s;
      EXPECT_EQ(s.back(), ')') << s;
      EXPECT_NE(s.find(" converts it"), std::string::npos) << s;
    }
  }
  EXPECT_EQ(convertsIt(Conversion::FromWindows1251, "dvisitor.ctl", true),
            "(in PowerShell, (Get-Content -Encoding Default dvisitor.ctl) | "
            "Set-Content -Encoding Oem dvisitor.ctl converts it)");
  // The default argument follows the build, so this holds on either system.
  EXPECT_EQ(convertsIt(Conversion::FromUtf8, "dvisitor.ctl"),
            convertsIt(Conversion::FromUtf8, "dvisitor.ctl", kWindows));
}

TEST(Conversions, PowerShellGetsAPathWithBlanksOrQuotesInQuotes) {
  struct Case {
    std::string file, word;
  };
  const Case cases[] = {
      {"C:\\BBS\\LOGS\\TORNADO.LOG", "C:\\BBS\\LOGS\\TORNADO.LOG"},
      {"logs/tornado.log", "logs/tornado.log"},
      {"C:\\My BBS\\tornado.log", "'C:\\My BBS\\tornado.log'"},
      {"it's.log", "'it''s.log'"},
      {"$env.log", "'$env.log'"},
      {"\x8b\xae\xa3.log", "'\x8b\xae\xa3.log'"},  // Cyrillic, which PowerShell takes quoted too
  };
  for (const Case& c : cases)
    EXPECT_EQ(convertsIt(Conversion::LineEnds, c.file, true),
              "(in PowerShell, (Get-Content -Encoding Oem " + c.word +
                  ") | Set-Content -Encoding Oem " + c.word + " converts it)")
        << c.file;
}

}  // namespace
}  // namespace dvisitor
