#pragma once
// The report a check would have the run write, kept as its first lines and
// its last ones and a count of those between, so that a check holds as
// little of it in memory on a day of a million sessions as on a day of ten.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dvisitor {

class ReportExcerpt {
 public:
  /// A line longer than this keeps only its start (the colour strings of
  /// a row would have to be thousands of characters long).
  static constexpr std::size_t kLineKept = 16 * 1024;
  /// The report's first bytes, kept as they are for a run that reads the
  /// report back as its log: it opens it just after creating it empty.
  static constexpr std::size_t kStartKept = 64 * 1024;

  struct Line {
    std::string bytes;      ///< without its CR LF; at most kLineKept of them
    std::uint64_t size = 0; ///< the line's whole length
  };

  /// Keeps the first `first` lines and the last `last` lines.
  ReportExcerpt(std::size_t first, std::size_t last);

  /// The report's next bytes, in pieces of any size. CR LF ends a line.
  void add(std::string_view bytes);

  /// The lines so far; bytes after the last CR LF are one more.
  std::uint64_t lineCount() const { return ended_ + (open_.size > 0); }
  std::uint64_t byteCount() const { return bytes_; }
  /// Whether every line is among firstLines and lastLines.
  bool whole() const { return lineCount() <= first_ + last_; }
  /// Up to `first` lines from the start.
  std::vector<Line> firstLines() const;
  /// Up to `last` lines from the end, in order, none of them among firstLines.
  std::vector<Line> lastLines() const;
  /// The first kStartKept bytes.
  const std::string& start() const { return start_; }

 private:
  void endLine();

  std::size_t first_, last_;
  std::vector<Line> firstLines_;
  std::vector<Line> ring_;     ///< the last lines ended, oldest at next_ once full
  std::size_t next_ = 0;
  Line open_;                  ///< the line not ended yet
  char openLast_ = 0;          ///< its last byte, kept or not
  std::uint64_t ended_ = 0;
  std::uint64_t bytes_ = 0;
  std::string start_;
};

}  // namespace dvisitor
