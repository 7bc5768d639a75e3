#include "control/control.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "support/memory_source.h"

namespace dvisitor {
namespace {

ControlSettings read(const std::string& bytes) {
  MemorySource source(bytes);
  LineReader reader(source);
  return readControlFile(reader);
}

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
  const Case cases[] = {
      {lines(1, 7), "dvisitor.ctl: 7 lines, but it must hold groups of ten"},
      {lines(1, 1), "dvisitor.ctl: 1 line, but it must hold groups of ten"},
      {lines(1, 10) + "\r\n", "dvisitor.ctl: 11 lines, but it must hold groups of ten"},
      {lines(1, 19), "dvisitor.ctl: 19 lines, but it must hold groups of ten"},
  };
  for (const Case& c : cases) {
    try {
      read(c.bytes);
      FAIL() << c.message;
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::PastEnd);
      EXPECT_EQ(std::string(f.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace dvisitor
