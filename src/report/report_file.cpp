#include "report/report_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dvisitor {

void ReportFile::line(std::string_view text) {
  std::memcpy(room(text.size()), text.data(), text.size());
  size_ += text.size();
  endLine();
}

void ReportFile::laidLines(std::string_view lines) {
  while (!lines.empty()) {
    if (size_ + 2 >= buffers_[turn_].room) makeRoom(0);  // full, or not made yet
    const std::size_t n = std::min(lines.size(), buffers_[turn_].room - 2 - size_);
    std::memcpy(buffers_[turn_].bytes.get() + size_, lines.data(), n);
    size_ += n;
    lines.remove_prefix(n);
    if (size_ >= kFlushAt) flush();
  }
}

void ReportFile::close() {
  if (!file_) return;
  flush();
  std::unique_ptr<OutputFile> file = std::move(file_);
  file->close();
}

void ReportFile::abandon() noexcept {
  try {
    close();
  } catch (...) {
  }
  file_.reset();
}

void ReportFile::makeRoom(std::size_t size) {
  flush();
  // A heading with giant colour strings may not fit an empty buffer.
  Buffer& b = buffers_[turn_];
  if (size + 2 > b.room) {
    b.room = std::max(size + 2, kFlushAt + 4096);
    b.bytes.reset(new char[b.room]);  // untouched until written
  }
}

void ReportFile::flush() {
  if (size_ == 0) return;
  // Emptied even when the write fails, so nothing is written twice.
  std::string_view bytes(buffers_[turn_].bytes.get(), std::exchange(size_, 0));
  turn_ ^= 1;
  file_->write(bytes);
}

}  // namespace dvisitor
