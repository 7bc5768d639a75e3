#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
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
      // runs of NULs, as a sparse file's hole reads, of every length about
      // the steps they are passed over in
      {std::string(1000, '\0') + "a\r\n", {"a"}},
      {"a\n" + std::string(600, '\0') + "\rb", {"a\n", "b"}},
      {"a" + std::string(256, '\0') + "b" + std::string(511, '\0') + "\r" + std::string(257, '\0'), {"ab", ""}},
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

// skipLinesWithout stops at every line that holds the pattern, and the line
// read there is the one the plain rules give; readLineView reads the same.
TEST(LineReader, SkippingStopsAtEveryLineThatHoldsThePattern) {
  struct Case { std::string bytes; Lines expected; };
  const Case cases[] = {
      {"aa\r\nxx PAT yy\r\nbb\r\n", {"xx PAT yy"}},
      {"PAT\r\nPAT\r\n", {"PAT", "PAT"}},
      {"no\r\nnone\r\n", {}},
      // where a CR after an LF is a character, the line goes on past it
      {"a\n\rPAT\r\n", {"a\n\rPAT"}},
      {"a\r\n\rPAT\r\n", {"PAT"}},
      {"x PAT\n\ry\r\n", {"x PAT\n\ry"}},
      {std::string("x PAT\0y\r\n", 10), {"x PATy"}},
      {std::string("x PA\0T PAT\r\n", 12), {"x PAT PAT"}},
      {"x PAT", {"x PAT"}},           // no CR: the file's end ends it
      {"x PAT\r", {"x PAT"}},
      {"x PAT" + std::string(kTextLimit, 'l') + "\r\n", {"x PAT" + std::string(kTextLimit - 5, 'l')}},
      {"x PA\r\nT PAT\x1a PAT\r\n", {"T PAT"}},  // the 1Ah ends the file
      // runs of line ends before the line: CR LF pairs end lines where the
      // run's first CR does, and are characters where it follows an LF
      {"\r\n\r\n\r\n\r\nPAT\r\n", {"PAT"}},
      {"\r\r\r\n\n\r\n\rPAT\r\n", {"\n\r\n\rPAT"}},  // the LF after CR LF is a character
      {"a\n\r\n\r\n\r\nPAT\r\n", {"a\n\r\n\r\n\r\nPAT"}},
      {"a\n\r\n\r\n\r\r\nPAT\r\n", {"PAT"}},
      {"\n\r\n\rPAT\r\n", {"\n\r\n\rPAT"}},
      {"\r\n\r\n\r\nPAT\r\n\r\n\r\nPAT", {"PAT", "PAT"}},
  };
  for (const Case& c : cases) {
    for (std::size_t buffer : {std::size_t{1} << 16, std::size_t{5}, std::size_t{1}}) {
      const std::string shown = testing::PrintToString(c.bytes.substr(0, 40)) + " " + std::to_string(buffer);
      MemorySource source(c.bytes);
      LineReader reader(source, buffer);
      Lines got, viewed;
      while (reader.skipLinesWithout("PAT")) {
        const Text line = reader.readLine();
        if (line.find("PAT") != std::string::npos) got.push_back(line);
      }
      EXPECT_EQ(got, c.expected) << shown;
      MemorySource again(c.bytes);
      LineReader viewer(again, buffer);
      Text spare;
      while (!viewer.atEnd())
        if (const std::string_view line = viewer.readLineView(spare); line.find("PAT") != std::string::npos)
          viewed.emplace_back(line);
      EXPECT_EQ(viewed, c.expected) << shown;
      EXPECT_EQ(testing_support::referenceLines(c.bytes).size(), readAll(c.bytes, buffer).size()) << shown;
    }
  }
}

// Lines that end in any mix of CRs and LFs cost the skip no more than
// other lines: it passes over a block's lines in one call, so the caller
// reads no more than the line that crosses into the next block, and each
// byte is looked at a bounded number of times. (Where the skip gave up in
// front of a run of CR LF pairs, it was called once a line and walked
// back over the whole run each time: quadratic.)
TEST(LineReader, SkippingBlankLinesTakesACallABlock) {
  std::mt19937 rng(40);
  const std::string pieces[] = {"\r\n", "\r\n", "\r\n", "\n\r", "\r", "\n", "x"};
  for (int round = 0; round < 200; ++round) {
    std::string log;
    const std::size_t size = 1 + rng() % 20000;
    while (log.size() < size) log += pieces[rng() % std::size(pieces)];
    for (std::size_t buffer : {std::size_t{64}, std::size_t{4096}, LineReader::kBlockSize}) {
      MemorySource source(log);
      LineReader reader(source, buffer);
      std::size_t calls = 0;
      while (reader.skipLinesWithout("PAT")) {
        ++calls;
        reader.readLine();
      }
      const std::size_t blocks = (log.size() + buffer - 1) / buffer;
      ASSERT_LE(calls, blocks + 1) << testing::PrintToString(log.substr(0, 60)) << " " << buffer;
      EXPECT_EQ(reader.offset(), log.size());
    }
  }
}

}  // namespace
}  // namespace dvisitor
