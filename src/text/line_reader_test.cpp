#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "run/failure.h"
#include "../tests/support/reference_lines.h"

namespace dvisitor {
namespace {

std::vector<std::string> readAll(const std::string& bytes, std::size_t bufferSize = 1 << 16) {
  MemorySource source(bytes);
  LineReader reader(source, bufferSize);
  std::vector<std::string> lines;
  while (!reader.atEnd()) lines.push_back(reader.readLine());
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, LineEnds) {
  struct Case { std::string bytes; Lines expected; };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n\x1a", {"a", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\rb", {"a", "b"}},
      {"a\nb\r\n", {"a\nb"}},
      {"a\nb\nc", {"a\nb\nc"}},            // LF-only files read as one line
      {"a\n\rb\r", {"a\n\rb"}},            // a CR right after a kept LF is kept
      {"a\n\r\rb", {"a\n\r", "b"}},
      {"a\r\n\nb", {"a", "\nb"}},          // only one LF is consumed
      {"a\r\r\n", {"a", ""}},
      {"", {}},
      {"\x1a" "abc", {}},
      {"ab\x1a" "cd\r\n", {"ab"}},
      {"a\r\x1a", {"a"}},
      {std::string("a\0b\r\n", 5), {"ab"}},
      {std::string("\0", 1), {""}},        // a NUL alone is a byte, so a line
      {std::string("a\r\0\n", 4), {"a", "\n"}},  // NUL between CR and LF
      {std::string("a\n\0\rb", 5), {"a\n", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.bytes), c.expected) << testing::PrintToString(c.bytes);
    // Buffer boundaries change nothing, and the plain rules agree.
    EXPECT_EQ(readAll(c.bytes, 1), c.expected) << testing::PrintToString(c.bytes);
    EXPECT_EQ(testing_support::referenceLines(c.bytes), c.expected)
        << testing::PrintToString(c.bytes);
  }
}

TEST(LineReader, ReadingPastTheEndFails) {
  MemorySource source("a");
  LineReader reader(source);
  EXPECT_EQ(reader.readLine(), "a");
  EXPECT_TRUE(reader.atEnd());
  try {
    reader.readLine();
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::PastEnd);
  }
}

TEST(LineReader, LongLinesAreCutAtTheTextLimit) {
  std::string exact(kTextLimit, 'x');
  std::string longer = std::string(kTextLimit, 'y') + "zzz\n\rq" + std::string(10, 'w');
  for (std::size_t buffer : {std::size_t{7}, std::size_t{1} << 16}) {
    Lines lines = readAll(exact + "\r\n" + longer + "\r\nnext", buffer);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], exact);
    EXPECT_EQ(lines[1], std::string(kTextLimit, 'y'));
    EXPECT_EQ(lines[2], "next");
  }
  // NULs do not count towards the limit.
  Lines lines = readAll(std::string(kTextLimit, '\0') + std::string(kTextLimit, 'n'));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(kTextLimit, 'n'));
}

}  // namespace
}  // namespace dvisitor
