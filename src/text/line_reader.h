#pragma once
// Line reading for the BBS's DOS text files (the log and the control file),
// by the line rule of line_ends.h. A line longer than kTextLimit keeps its
// first kTextLimit characters; the rest of it is skipped, so memory stays
// bounded on any input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "base/files.h"
#include "text/line_ends.h"
#include "text/text.h"

namespace dvisitor {

class LineReader {
 public:
  /// Big logs are read in large blocks; a block of 256 KiB stays in the
  /// processor's cache while it is scanned.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  explicit LineReader(ByteSource& source, std::size_t bufferSize = kBlockSize);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  /// True when no byte remains before the end of the file.
  bool atEnd();
  /// The next line; reading past the end is a PastEnd failure.
  Text readLine();
  /// The same into line, whose room is used again: no allocation per line.
  void readLine(Text& line);
  /// The next line as readLine gives it, seen in place in the buffer where
  /// that can be (the line ends with a CR within the block and holds no
  /// NUL), otherwise read into spare. The view lasts until the next call
  /// on the reader.
  std::string_view readLineView(Text& spare);

  /// Passes over whole lines that cannot contain pattern among their
  /// characters, without building them, and stops at the start of a line
  /// that may; returns false at the end of the file instead. A line that
  /// holds pattern is never passed over, while a line that does not may be
  /// stopped at (one that goes on past the buffer, for example): the
  /// caller reads the line and judges it. The search is the library's for
  /// the pattern's byte at probe, each hit compared whole: the rarer that
  /// byte is in the file, the faster it goes. The bytes are looked at a
  /// bounded number of times each, whatever their lines.
  bool skipLinesWithout(std::string_view pattern, std::size_t probe = 0);

  /// Whether the line read last ended at a CR, not at the end of the file.
  bool lineEnded() const { return lineEnded_; }
  /// Reads on after the source has run dry, for a source that is fed in
  /// pieces and has been given more: what the reader took for the file's
  /// end was the end of a piece, and a line read there was cut at it. A
  /// 1Ah still ends the file.
  void resume() { ended_ = false; }

  /// How many bytes of the file lie before the reader's position: after a
  /// line is read, where the next one begins.
  std::uint64_t offset() const { return blockStart_ + pos_; }

 private:
  /// Makes a byte available at pos_, unless the file has ended.
  bool more() { return (pos_ < eof_ && !ended_) || refill(); }
  /// more() at the end of the block: the next block, or the end.
  bool refill();
  /// The bytes from pos_ up to the next NUL or 1Ah or the buffer's end.
  std::string_view plainBytes() {
    if (plain_ < pos_) findPlainEnd();
    return {buf_ + pos_, plain_ - pos_};
  }
  /// plainBytes once the reader has passed the NUL it knew of: the next one.
  void findPlainEnd();
  /// Passes over the NULs at pos_ in the block, which are dropped.
  void skipNuls();
  /// The last position in (pos_, limit] where a line begins, or pos_ where
  /// none can be told there. Bytes from pos_ to limit hold no NUL or 1Ah.
  std::size_t lineStartUpTo(std::size_t limit) const;

  /// Whether the CR at cr, the first in the line that begins at start,
  /// ends that line.
  bool crEndsLine(std::size_t start, std::size_t cr) const {
    return line_ends::crEndsLine(cr > start && buf_[cr - 1] == line_ends::kLf);
  }
  /// Where the line after the CR at cr, which ends a line, begins. The
  /// byte after the CR must be in the block.
  std::size_t lineStartAfter(std::size_t cr) const {
    return cr + 1 + line_ends::joinsLineEnd(buf_[cr + 1]);
  }

  /// The buffer begins on a page boundary: the system copies file data
  /// into a buffer at an odd address several times slower.
  static constexpr std::align_val_t kAlignment{4096};
  struct AlignedDelete {
    void operator()(char* p) const { ::operator delete[](p, kAlignment); }
  };

  /// The block just read: sentinels behind it, its first 1Ah and NUL.
  void takeBlock();

  ByteSource& source_;
  std::uint64_t blockStart_ = 0;  ///< the file's bytes before the block
  std::unique_ptr<char[], AlignedDelete> owned_;  ///< the buffer
  char* buf_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t eof_ = 0;    ///< the buffer's first 1Ah, or len_
  std::size_t plain_ = 0;  ///< the first NUL at or after pos_, or eof_
  bool ended_ = false;
  bool lineEnded_ = false;
};

}  // namespace dvisitor
