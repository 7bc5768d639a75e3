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

void ReportFile::putInPlace() {
  if (!file_) return;
  flush();
  // Let go of on a failure too: its destruction removes the draft.
  std::unique_ptr<DraftFile> file = std::move(file_);
  file->close();
  file->putInPlace();
}

void ReportFile::removeReport() {
  size_ = 0;
  std::unique_ptr<DraftFile> file = std::move(file_);
  if (file) file->removeTarget();
}

void ReportFile::abandon() noexcept {
  size_ = 0;
  file_.reset();
}

void ReportFile::makeRoom(std::size_t size) {
  flush();
  // A heading with giant colour strings may not fit an empty buffer.
  if (size + 2 > room_) {
    room_ = std::max(size + 2, kFlushAt + 4096);
    bytes_.reset(new char[room_]);  // untouched until written
  }
}

void ReportFile::flush() {
  if (size_ == 0) return;
  // Emptied even when the write fails, so nothing is written twice.
  file_->write({bytes_.get(), std::exchange(size_, 0)});
}

}  // namespace dvisitor
