#include "text/line_reader.h"

#include <algorithm>
#include <cstring>

#include "base/failure.h"
#include "text/bytes.h"

namespace dvisitor {

LineReader::LineReader(ByteSource& source, std::size_t bufferSize)
    : source_(source),
      owned_(static_cast<char*>(::operator new[](bufferSize + 2, kAlignment))),
      buf_(owned_.get()),
      capacity_(bufferSize) {}

bool LineReader::refill() {
  if (ended_) return false;
  if (pos_ == len_) {
    blockStart_ += len_;
    pos_ = 0;
    stopFrom_ = 1, stopAt_ = 0;  // nextStop's answer was for the last block
    len_ = source_.read(buf_, capacity_);
    if (len_ == 0) {
      ended_ = true;
      return false;
    }
    takeBlock();
  }
  if (pos_ == eof_) {  // the 1Ah
    ended_ = true;
    return false;
  }
  return true;
}

void LineReader::takeBlock() {
  // The block's first NUL and first 1Ah. Behind the block stand a 1Ah and
  // a NUL, so that it is a string whose first 1Ah, unless a NUL comes
  // before it, is one pass away: the usual block has neither.
  using namespace line_ends;
  char* buf = buf_;
  buf[len_] = kEndOfFile;
  buf[len_ + 1] = kDropped;
  if (const char* stop = std::strchr(buf, kEndOfFile)) {
    eof_ = plain_ = static_cast<std::size_t>(stop - buf);
  } else {
    std::string_view block(buf, len_);
    eof_ = withinFile(block).size();
    plain_ = std::min(block.substr(0, eof_).find(kDropped), eof_);
  }
}

bool LineReader::atEnd() { return !more(); }

void LineReader::findPlainEnd() {
  plain_ = std::min(std::string_view(buf_, eof_).find(line_ends::kDropped, pos_), eof_);
}

Text LineReader::readLine() {
  Text line;
  readLine(line);
  return line;
}

void LineReader::readLine(Text& line) {
  if (!more())
    throw Failure(FailureKind::PastEnd, "input past end of file");
  line.clear();
  auto keep = [&](std::string_view bytes) {
    line.append(bytes.substr(0, kTextLimit - line.size()));
  };
  using namespace line_ends;
  bool afterLf = false;  // the byte just taken is an LF (a character here)
  while (more()) {
    // Up to the next CR, NUL or 1Ah every byte is a character, LF included.
    std::string_view run = plainBytes();
    run = run.substr(0, run.find(kCr));
    if (!run.empty()) {
      keep(run);
      afterLf = run.back() == kLf;
      pos_ += run.size();
      continue;
    }
    char c = buf_[pos_++];  // a CR or a NUL
    if (c == kCr && !line_ends::crEndsLine(afterLf)) {
      keep(std::string_view(&c, 1));
    } else if (c == kCr) {
      if (more() && joinsLineEnd(buf_[pos_])) ++pos_;
      return;
    }
    afterLf = false;  // a NUL is dropped, and the next byte no longer follows the LF
  }
}

std::string_view LineReader::readLineView(Text& spare) {
  if (more()) {
    // Every byte up to the CR is a character; the CR ends the line unless
    // an LF of the line stands right before it, and the byte after it
    // tells whether an LF goes with it.
    const std::string_view bytes = plainBytes();
    const std::size_t length = bytes.find('\r');
    const std::size_t cr = pos_ + length;
    if (length != std::string_view::npos && length <= kTextLimit && length + 1 < bytes.size() &&
        crEndsLine(pos_, cr)) {
      pos_ = lineStartAfter(cr);
      return bytes.substr(0, length);
    }
  }
  readLine(spare);
  return spare;
}

// Works on the block in the buffer: searches its bytes for pattern and moves
// to the last place before the first hit where a line surely begins. Where
// that cannot be told, it does not move, and the caller reads a line.
bool LineReader::skipLinesWithout(std::string_view pattern, bytes::Probes probes) {
  if (!more()) return false;
  // Here no byte is a NUL or 1Ah, so every line is spelt by its bytes as
  // they stand: a line that ends before the first hit (or, without a hit,
  // before these bytes end) cannot hold the pattern.
  const std::string_view bytes = plainBytes();
  pos_ = lineStartUpTo(pos_ + bytes::findByProbes(bytes.data(), bytes.size(), pattern, probes));
  return more();  // the file may end right there
}

std::size_t LineReader::lineStartUpTo(std::size_t limit) const {
  for (std::size_t at = limit - pos_; at > 0;) {
    const std::size_t found = bytes::lastIndexOf(buf_ + pos_, at, '\r');
    if (found == std::string_view::npos) break;
    at = found;
    const std::size_t cr = pos_ + found;
    // An LF before the CR is taken as one of the line, which at worst
    // stops the skip early. The byte after the CR must be in the buffer.
    if (crEndsLine(pos_, cr) && cr + 1 < len_) {
      const std::size_t start = lineStartAfter(cr);
      if (start <= limit) return start;
    }
  }
  return pos_;
}

std::size_t LineReader::nextStop(char stop) {
  if (stopFrom_ > pos_ || stopAt_ < pos_ || stopByte_ != stop) {
    const char* from = buf_ + pos_;
    const void* hit = std::memchr(from, stop, eof_ - pos_);
    stopFrom_ = pos_;
    stopAt_ = hit ? pos_ + static_cast<std::size_t>(static_cast<const char*>(hit) - from) : eof_;
    stopByte_ = stop;
  }
  return stopAt_;
}

bool LineReader::readLineWith(std::string_view pattern, bytes::Probes probes, Text& spare,
                              Candidate& found, std::optional<char> stop) {
  if (!more()) return false;
  const std::string_view bytes = plainBytes();
  // A stop byte is a hit of its own: the pattern is searched at the places
  // before it, and where none holds it the hit is the stop.
  std::size_t stopped = bytes.size(), searched = bytes.size();
  if (stop) {
    stopped = std::min(nextStop(*stop) - pos_, bytes.size());
    searched = std::min(bytes.size(), stopped + pattern.size() - !pattern.empty());
  }
  std::size_t untilHit = bytes::findByProbes(bytes.data(), searched, pattern, probes);
  const bool seen = untilHit < searched;  // the hit is the pattern's
  if (!seen) untilHit = stopped;
  if (untilHit == bytes.size()) {  // no line here holds it
    pos_ = lineStartUpTo(pos_ + untilHit);
    if (!more()) return false;  // the file may end right there
    found.line = readLineView(spare);
    found.at = std::string_view::npos;
    return true;
  }
  // The usual case, seen in place: the last CR before the hit ends the
  // line before (or there is none since the reader's position), and the
  // first CR after it ends the line as readLineView would end it. None of
  // these bytes is a NUL.
  const char* buf = buf_;
  const std::size_t hit = pos_ + untilHit, end = pos_ + bytes.size();
  const std::size_t before = bytes::lastIndexOf(buf + pos_, untilHit, '\r');
  std::size_t start = pos_;
  if (before != std::string_view::npos) {
    const std::size_t cr = pos_ + before;
    start = lineStartAfter(cr);
    if (!crEndsLine(pos_, cr) || start > hit) start = end;  // not plain
  }
  if (start <= hit) {
    const std::size_t cr = hit + bytes::firstIndexOfNear(buf + hit, end - hit, '\r');
    if (cr + 1 < end && cr - start <= kTextLimit && crEndsLine(start, cr)) {
      pos_ = lineStartAfter(cr);
      found.line = {buf + start, cr - start};
      found.at = seen ? hit - start : std::string_view::npos;
      return true;
    }
  }
  pos_ = lineStartUpTo(hit);
  found.line = readLineView(spare);
  found.at = std::string_view::npos;
  return true;
}

}  // namespace dvisitor
