#include "text/line_reader.h"

#include <cstring>

#include "run/failure.h"

namespace dvisitor {

std::size_t MemorySource::read(char* buf, std::size_t size) {
  std::size_t n = std::min(size, bytes_.size() - pos_);
  std::memcpy(buf, bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

LineReader::LineReader(ByteSource& source, std::size_t bufferSize)
    : source_(source), buf_(new char[bufferSize]), capacity_(bufferSize) {}

bool LineReader::more() {
  if (ended_) return false;
  if (pos_ == len_) {
    pos_ = 0;
    len_ = source_.read(buf_.get(), capacity_);
    if (len_ == 0) {
      ended_ = true;
      return false;
    }
  }
  if (buf_[pos_] == '\x1a') {
    ended_ = true;
    return false;
  }
  return true;
}

bool LineReader::atEnd() { return !more(); }

Text LineReader::readLine() {
  if (!more())
    throw Failure(FailureKind::PastEnd, "input past end of file");
  Text line;
  auto keep = [&](char c) {
    if (line.size() < kTextLimit) line += c;
  };
  while (more()) {
    // Copy the run of ordinary bytes in one go.
    const char* start = buf_.get() + pos_;
    const char* end = buf_.get() + len_;
    const char* p = start;
    while (p < end && *p != '\r' && *p != '\n' && *p != '\0' && *p != '\x1a') ++p;
    if (p > start) {
      std::size_t room = kTextLimit - line.size();
      line.append(start, std::min(room, static_cast<std::size_t>(p - start)));
      pos_ += static_cast<std::size_t>(p - start);
      continue;
    }
    char c = buf_[pos_++];
    if (c == '\r') {
      if (more() && buf_[pos_] == '\n') ++pos_;
      return line;
    }
    if (c == '\n') {
      keep(c);
      if (more() && buf_[pos_] == '\r') {
        ++pos_;
        keep('\r');
      }
    }
    // NUL is dropped.
  }
  return line;
}

}  // namespace dvisitor
