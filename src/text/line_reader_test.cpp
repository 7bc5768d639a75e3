#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/failure.h"
#include "support/memory_source.h"
#include "support/reference_lines.h"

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

// readLineWith stops at the lines that may hold the pattern and tells where
// the pattern begins when it saw that in place; every line it gives is the
// line the plain rules give there.
TEST(LineReader, ReadLineWithGivesTheLineAndThePatternsPlace) {
  constexpr std::size_t npos = std::string_view::npos;
  struct Found { std::string line; std::size_t at; };
  struct Case { std::string bytes; std::vector<Found> expected; };
  const Case cases[] = {
      {"aa\r\nxx PAT yy\r\nbb\r\n", {{"xx PAT yy", 3}}},
      {"PAT\r\nPAT\r\n", {{"PAT", 0}, {"PAT", 0}}},
      {"no\r\nnone\r\n", {}},
      // where the line's start is not plain, or its end, it is read whole
      {"a\n\rPAT\r\n", {{"a\n\rPAT", npos}}},
      {"a\r\n\rPAT\r\n", {{"PAT", 0}}},
      {"x PAT\n\ry\r\n", {{"x PAT\n\ry", npos}}},
      {std::string("x PAT\0y\r\n", 10), {{"x PATy", npos}}},
      {"x PAT", {{"x PAT", npos}}},           // no CR: the file's end ends it
      {"x PAT\r", {{"x PAT", npos}}},
      {"x PAT" + std::string(kTextLimit, 'l') + "\r\n", {{"x PAT" + std::string(kTextLimit - 5, 'l'), npos}}},
      {"x PA\r\nT PAT\x1a PAT\r\n", {{"T PAT", npos}}},  // the 1Ah ends the file
  };
  for (const Case& c : cases) {
    for (std::size_t buffer : {std::size_t{1} << 16, std::size_t{5}}) {
      MemorySource source(c.bytes);
      LineReader reader(source, buffer);
      std::vector<Found> got;
      Text spare;
      LineReader::Candidate found;
      while (reader.readLineWith("PAT", {0, 2}, spare, found)) {
        if (found.line.find("PAT") != npos) got.push_back({Text(found.line), found.at});
      }
      const std::string shown = testing::PrintToString(c.bytes.substr(0, 40));
      ASSERT_EQ(got.size(), c.expected.size()) << shown << " " << buffer;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(got[i].line == c.expected[i].line) << shown;
        // a small buffer may hide the place; a place told is right
        if (got[i].at != npos || buffer > c.bytes.size()) {
          EXPECT_EQ(got[i].at, c.expected[i].at) << shown;
        }
      }
    }
  }
}

}  // namespace
}  // namespace dvisitor
