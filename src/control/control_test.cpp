/*
 * Checks how the text of a control file becomes settings, with input built in memory rather than
 * read from disk. Most tests pass bytes through read, which runs the real line reader and parser,
 * and compare the settings or the failure that comes back. The byte order mark and line end checks
 * at the end also call their helpers directly. Each test builds its own input and shares no state
 * with the others.
 */
#include "control/control.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "support/memory_source.h"

namespace dvisitor {
namespace {

// The source and the reader end with this call, while the callers go on using the result, so the
// settings must not refer into either.
ControlSettings read(const std::string& bytes) {
  MemorySource source(bytes);
  LineReader reader(source);
  return readControlFile(reader);
}

// The number in each value is its line number: lines(3, 8) gives v3 to v10, which fills a group of
// ten after two lines written by hand.
std::string lines(int from, int count) {
  std::string out;
  for (int i = from; i < from + count; ++i) out += "v" + std::to_string(i) + "\r\n";
  return out;
}

TEST(ControlFile, TenLinesGiveTheTenRoles) {
  ControlSettings s = read(lines(1, 10));
  EXPECT_EQ(s.reportDir, "v1");
  EXPECT_EQ(s.excludedUser, "v2");
  EXPECT_EQ(s.frameColour, "v3");
  EXPECT_EQ(s.headingColour, "v4");
  EXPECT_EQ(s.nameColour, "v5");
  EXPECT_EQ(s.uploadColour, "v6");
  EXPECT_EQ(s.downloadColour, "v7");
  EXPECT_EQ(s.timeColour, "v8");
  EXPECT_EQ(s.totalsColour, "v10");  // line 9 is not used
  // The directory and the file name are joined with nothing between them, so a directory needs its
  // own trailing slash.
  EXPECT_EQ(reportPath(s), "v1dvisitor.txt");
}

TEST(ControlFile, TheLastGroupOfTenWins) {
  ControlSettings s = read(lines(1, 20));
  EXPECT_EQ(s.reportDir, "v11");
  EXPECT_EQ(s.totalsColour, "v20");
}

TEST(ControlFile, EmptyFileLeavesEverythingEmpty) {
  ControlSettings s = read("");
  EXPECT_EQ(s.reportDir, "");
  EXPECT_EQ(s.frameColour, "");
  EXPECT_EQ(reportPath(s), "dvisitor.txt");
}

TEST(ControlFile, ValuesAreVerbatim) {
  ControlSettings s = read(" out/ \r\nSysop \r\n" + lines(3, 8));
  EXPECT_EQ(s.reportDir, " out/ ");
  EXPECT_EQ(s.excludedUser, "Sysop ");
}

TEST(ControlFile, IncompleteGroupFails) {
  struct Case { std::string bytes; std::string message; };
  // The hint about blank lines needs a whole group before them and nothing but blanks after it: 20
  // + 3 lines gets it, while v12 after a blank, or two blanks alone, does not. The LF hint needs
  // an LF at the end, so "v1\nv2" goes without.
  const Case cases[] = {
      {lines(1, 7), "dvisitor.ctl: 7 lines, but it must hold groups of ten"},
      {lines(1, 1), "dvisitor.ctl: 1 line, but it must hold groups of ten"},
      // a blank line after the tenth, or a few
      {lines(1, 10) + "\r\n",
       "dvisitor.ctl: 11 lines, but it must hold groups of ten; line 11 is blank: delete it"},
      {lines(1, 20) + "\r\n  \r\n\r\n",
       "dvisitor.ctl: 23 lines, but it must hold groups of ten; lines 21 to 23 are blank: delete "
       "them"},
      {lines(1, 10) + "\r\nv12\r\n", "dvisitor.ctl: 12 lines, but it must hold groups of ten"},
      {"\r\n\r\n", "dvisitor.ctl: 2 lines, but it must hold groups of ten"},
      {lines(1, 19), "dvisitor.ctl: 19 lines, but it must hold groups of ten"},
      // saved by an editor with LF line ends: one line, which ends in LF
      {"v1\nv2\nv3\nv4\nv5\nv6\nv7\nv8\nv9\nv10\n",
       "dvisitor.ctl: 1 line, but it must hold groups of ten; its lines end in LF alone; "
       "dvisitor.ctl needs CR LF line ends"},
      {"v1\nv2", "dvisitor.ctl: 1 line, but it must hold groups of ten"},
      {"\xef\xbb\xbf" + lines(1, 7), "dvisitor.ctl: 7 lines, but it must hold groups of ten"},
      {"\xef\xbb\xbfv1\nv2\n",
       "dvisitor.ctl: 1 line, but it must hold groups of ten; its lines end in LF alone; "
       "dvisitor.ctl needs CR LF line ends"},
  };
  for (const Case& c : cases) {
    try {
      read(c.bytes);
      // Reached only when read returns normally. FAIL leaves the whole test, so later cases do not
      // run, whereas a mismatch below lets the loop go on.
      FAIL() << c.message;
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::PastEnd);
      EXPECT_EQ(std::string(f.what()), c.message);
    }
  }
}

TEST(ControlFile, AByteOrderMarkAtTheStartIsNoPartOfLineOne) {
  EXPECT_EQ(read("\xef\xbb\xbf" "out/\r\n" + lines(2, 9)).reportDir, "out/");
  EXPECT_EQ(read("\xef\xbb\xbf\r\n" + lines(2, 9)).reportDir, "");
  // The literal is split because C is a hex digit and would otherwise be taken into the \xfe
  // escape.
  EXPECT_EQ(read("\xff\xfe" "C:\\TXT\\\r\n" + lines(2, 9)).reportDir, "C:\\TXT\\");
  // UTF-16 as Notepad saves it: the NULs are no characters of a line.
  EXPECT_EQ(read(std::string("\xff\xfeo\0u\0t\0/\0\r\0\n\0", 14) + lines(2, 9)).reportDir,
            "out/");
  // Only at the start of the file.
  EXPECT_EQ(read(lines(1, 10) + "\xef\xbb\xbf" "out/\r\n" + lines(12, 9)).reportDir,
            "\xef\xbb\xbf" "out/");
  EXPECT_EQ(read(" \xef\xbb\xbf\r\n" + lines(2, 9)).reportDir, " \xef\xbb\xbf");
}

TEST(ControlFile, ByteOrderMarks) {
  EXPECT_EQ(byteOrderMark("\xef\xbb\xbfout/"), "EF BB BF");
  EXPECT_EQ(byteOrderMark("\xff\xfeo"), "FF FE");
  EXPECT_EQ(byteOrderMark("\xfe\xff"), "FE FF");
  // Two bytes of the three-byte mark do not count as a mark.
  EXPECT_EQ(byteOrderMark("\xef\xbb"), "");
  EXPECT_EQ(byteOrderMark("out/"), "");
}


TEST(ControlFile, LineEndsAllCrCrLfAreTold) {
  struct Case {
    const char* what;
    std::string bytes;
    bool crCrLf;
  };
  // True needs at least one line end and every one of them CR CR LF. In the 1Ah case the lone LF
  // after that byte changes nothing, so counting stops there.
  const Case cases[] = {
      {"CR CR LF", "a\r\r\nb\r\r\n", true},
      {"CR CR LF, the last line without an end", "a\r\r\nb", true},
      {"CR CR LF up to the 1Ah", "a\r\r\n\x1a\r\nz\n", true},
      {"CR LF", "a\r\nb\r\n", false},
      {"one CR LF among them", "a\r\r\nb\r\nc\r\r\n", false},
      {"a CR alone among them", "a\r\r\nb\rc\r\r\n", false},
      {"an LF alone among them", "a\r\r\nb\nc\r\r\n", false},
      {"CR CR CR LF", "a\r\r\r\n", false},
      {"no line end", "abc", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole, and in pieces of one byte: a line end split between reads.
    LineEndTally whole;
    whole.add(c.bytes);
    EXPECT_EQ(whole.allCrCrLf(), c.crCrLf);
    LineEndTally bytes;
    // Each view covers only the loop's own copy of the byte, so the tally must carry over what it
    // has seen, not the view.
    for (const char b : c.bytes) bytes.add(std::string_view(&b, 1));
    EXPECT_EQ(bytes.allCrCrLf(), c.crCrLf);
  }
}

}  // namespace
}  // namespace dvisitor
