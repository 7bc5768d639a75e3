#pragma once
// Line reading for the BBS's DOS text files (the log and the control file).
//
// The file ends at its physical end or at its first 1Ah byte. A CR ends a
// line and one LF right after it is consumed; any other LF is a character
// of the line, and so is a CR right after such an LF. NUL bytes are dropped.
// A line longer than kTextLimit keeps its first kTextLimit characters; the
// rest of it is skipped, so memory stays bounded on any input.

#include <cstddef>
#include <memory>
#include <string>

#include "text/text.h"

namespace dvisitor {

/// Where a reader's bytes come from: a file, or memory in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Up to size bytes into buf; 0 only at the end. Throws Failure on error.
  virtual std::size_t read(char* buf, std::size_t size) = 0;
};

/// A ByteSource over bytes held in memory.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buf, std::size_t size) override;

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

class LineReader {
 public:
  explicit LineReader(ByteSource& source, std::size_t bufferSize = 1 << 16);

  /// True when no byte remains before the end of the file.
  bool atEnd();
  /// The next line; reading past the end is a PastEnd failure.
  Text readLine();

 private:
  /// Makes a byte available at pos_, unless the file has ended.
  bool more();

  ByteSource& source_;
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;
};

}  // namespace dvisitor
