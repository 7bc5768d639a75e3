#include "text/line_reader.h"

#include <algorithm>
#include <cstring>

#include "base/failure.h"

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
    len_ = source_.read(buf_, capacity_);
    if (len_ == 0) {
      eof_ = plain_ = 0;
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
      lineEnded_ = true;
      return;
    }
    afterLf = false;  // a NUL is dropped, and the next byte no longer follows the LF
    skipNuls();
  }
  lineEnded_ = false;
}

void LineReader::skipNuls() {
  // A long run, as a sparse file's hole reads, compared by the library a
  // few hundred bytes at a time.
  static constexpr char kNuls[256] = {};
  while (eof_ - pos_ >= sizeof kNuls && std::memcmp(buf_ + pos_, kNuls, sizeof kNuls) == 0)
    pos_ += sizeof kNuls;
  while (pos_ < eof_ && buf_[pos_] == line_ends::kDropped) ++pos_;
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
      lineEnded_ = true;
      return bytes.substr(0, length);
    }
  }
  readLine(spare);
  return spare;
}

// Works on the block in the buffer: searches its bytes for pattern and moves
// to the last place before the first hit where a line begins. Where that
// cannot be told, it does not move, and the caller reads a line.
bool LineReader::skipLinesWithout(std::string_view pattern, std::size_t probe) {
  if (!more()) return false;
  // Here no byte is a NUL or 1Ah, so every line is spelt by its bytes as
  // they stand: a line that ends before the first hit (or, without a hit,
  // before these bytes end) cannot hold the pattern.
  const std::string_view bytes = plainBytes();
  std::size_t hit = bytes.size();
  if (!pattern.empty() && bytes.size() >= pattern.size()) {
    const std::size_t last = bytes.size() - pattern.size();  // the last place
    // Each place where the probe's byte stands is tested by the pattern's
    // last byte before it is compared whole.
    const char end = pattern.back();
    for (std::size_t at = probe; (at = bytes.find(pattern[probe], at)) != std::string_view::npos; ++at) {
      const std::size_t place = at - probe;
      if (place > last) break;
      if (bytes[place + pattern.size() - 1] == end && bytes.substr(place, pattern.size()) == pattern) {
        hit = place;
        break;
      }
    }
  } else if (pattern.empty()) {
    hit = 0;
  }
  pos_ = lineStartUpTo(pos_ + hit);
  return more();  // the file may end right there
}

std::size_t LineReader::lineStartUpTo(std::size_t limit) const {
  using namespace line_ends;
  const std::string_view bytes(buf_ + pos_, limit - pos_);
  for (std::size_t at = bytes.size(); at > 0;) {
    const std::size_t found = bytes.rfind(kCr, at - 1);
    if (found == std::string_view::npos) break;
    const std::size_t cr = pos_ + found;
    // A CR right after an LF ends its line only where that LF is the line
    // end of a CR before it that ends a line. So the run of CR LF pairs
    // that ends at cr is walked back to its first CR, which tells for all
    // of them: it ends a line where no LF stands right before it (pos_
    // begins a line), and otherwise none of the run's CRs does.
    std::size_t first = cr;
    while (first >= pos_ + 2 && buf_[first - 1] == kLf && buf_[first - 2] == kCr) first -= 2;
    if (first != pos_ && buf_[first - 1] == kLf) {
      at = first - pos_;  // the run is characters of one line
      continue;
    }
    // The line after the CR begins where its LF, if any, is passed: the
    // byte after the CR must be in the buffer, and the start at most limit.
    if (cr + 1 < len_) {
      if (const std::size_t start = lineStartAfter(cr); start <= limit) return start;
    }
    if (cr > first) return cr;  // the CR two before ends a line, and its LF is cr - 1
    at = found;
  }
  return pos_;
}

}  // namespace dvisitor
