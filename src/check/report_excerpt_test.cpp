/*
 * Checks the excerpt against a plain splitting of the whole report, which is simple enough to
 * serve as the measure. split() gives the expected lines, and texts() takes the excerpt's lines
 * back to strings. The cases cover pieces of several sizes, reports small enough to be kept whole,
 * and lines beyond the length limit.
 */
#include "check/report_excerpt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dvisitor {
namespace {

/// The lines as splitting the whole report at each CR LF gives them.
std::vector<std::string> split(std::string_view report) {
  std::vector<std::string> lines;
  while (!report.empty()) {
    const std::size_t end = report.find("\r\n");
    lines.emplace_back(report.substr(0, end));
    // A CR LF at the very end leaves no empty line after it: "a\r\nb\r\n" and "a\r\nb" both give
    // two lines.
    report.remove_prefix(end == std::string_view::npos ? report.size() : end + 2);
  }
  return lines;
}

std::vector<std::string> texts(const std::vector<ReportExcerpt::Line>& lines) {
  std::vector<std::string> out;
  for (const ReportExcerpt::Line& l : lines) {
    // Equal sizes mean that the line was not cut, so texts() suits only lines within kLineKept.
    EXPECT_EQ(l.bytes.size(), l.size) << l.bytes;
    out.push_back(l.bytes);
  }
  return out;
}

TEST(ReportExcerpt, TheFirstAndLastLinesOfTheWholeReportInPiecesOfAnySize) {
  std::string report;
  // Every seventh row holds an LF alone and ends in CR CR LF, where only the second CR belongs to
  // the line's end.
  for (int i = 1; i <= 50; ++i) report += "row " + std::to_string(i) + (i % 7 ? "" : " a\nb\r") + "\r\n";
  report += "no end";  // a report cut short by a failure
  const std::vector<std::string> lines = split(report);
  for (std::size_t piece : {1u, 2u, 3u, 7u, 1000u}) {
    SCOPED_TRACE(piece);
    ReportExcerpt e(4, 3);
    // Pieces of one byte part every CR from its LF.
    for (std::size_t at = 0; at < report.size(); at += piece) e.add(std::string_view(report).substr(at, piece));
    EXPECT_EQ(e.lineCount(), lines.size());
    EXPECT_EQ(e.byteCount(), report.size());
    EXPECT_FALSE(e.whole());
    EXPECT_EQ(texts(e.firstLines()), std::vector<std::string>(lines.begin(), lines.begin() + 4));
    EXPECT_EQ(texts(e.lastLines()), std::vector<std::string>(lines.end() - 3, lines.end()));
    EXPECT_EQ(e.start(), report);
  }
}

TEST(ReportExcerpt, ASmallReportIsKeptWhole) {
  struct Case {
    std::string report;
    std::size_t lines;
  };
  // Seven lines are the most that 4 + 3 can hold whole.
  const Case cases[] = {
      {"", 0}, {"\r\n", 1}, {"a\r\nb\r\n", 2}, {"a\r\nb", 2}, {"a\r\r\n\n\r\n", 2},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", 7},
  };
  for (const Case& c : cases) {
    ReportExcerpt e(4, 3);
    e.add(c.report);
    EXPECT_EQ(e.lineCount(), c.lines) << c.report;
    EXPECT_TRUE(e.whole()) << c.report;
    std::vector<std::string> both = texts(e.firstLines());
    for (const std::string& l : texts(e.lastLines())) both.push_back(l);
    EXPECT_EQ(both, split(c.report)) << c.report;
  }
}

TEST(ReportExcerpt, MemoryStaysBounded) {
  ReportExcerpt e(2, 2);
  const std::string longLine(3 * ReportExcerpt::kLineKept, 'x');
  for (int i = 0; i < 1000; ++i) e.add(longLine + "\r\n");
  EXPECT_EQ(e.lineCount(), 1000u);
  for (const auto& lines : {e.firstLines(), e.lastLines()}) {
    ASSERT_EQ(lines.size(), 2u);
    for (const ReportExcerpt::Line& l : lines) {
      EXPECT_EQ(l.bytes, longLine.substr(0, ReportExcerpt::kLineKept));
      EXPECT_EQ(l.size, longLine.size());
    }
  }
  // One line is 48 KiB, so the 64 KiB fill up within the second.
  EXPECT_EQ(e.start().size(), ReportExcerpt::kStartKept);
}

}  // namespace
}  // namespace dvisitor
