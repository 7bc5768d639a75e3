#pragma once
// The report as it is written: lines collect in a buffer that goes to the
// file when it is full and when the report is closed. The file is a draft
// that takes the report's place only when the report is done.

#include <cstddef>
#include <memory>
#include <string_view>

#include "base/files.h"

namespace dvisitor {

class ReportFile {
 public:
  explicit ReportFile(std::unique_ptr<DraftFile> file) : file_(std::move(file)) {}

  /// One line; the line end is added.
  void line(std::string_view text);
  /// A line of width bytes that lay(at) writes at at; when lay fails,
  /// nothing of it stays.
  template <class Lay>
  void layLine(std::size_t width, Lay&& lay) {
    lay(room(width));
    size_ += width;
    endLine();
  }
  /// Writes out what is buffered, closes the draft and puts it in place of
  /// the report; every step is checked.
  void putInPlace();
  /// Where no report is to be left: deletes the report, and the draft with
  /// it. Throws as DraftFile::removeTarget does; the draft goes all the same.
  void removeReport();
  /// After a failure: removes the draft, never throws. The report it stood
  /// for stays as it was.
  void abandon() noexcept;

 private:
  // The system takes big writes into its cache much faster than small ones.
  static constexpr std::size_t kFlushAt = 1024 * 1024;
  /// Room for a line of size bytes and its line end in the buffer.
  char* room(std::size_t size) {
    if (size_ + size + 2 > room_) makeRoom(size);
    return bytes_.get() + size_;
  }
  /// room() when the buffer is full: writes it out, and grows it for a
  /// line that does not fit an empty one.
  void makeRoom(std::size_t size);
  void endLine() {
    char* end = bytes_.get() + size_;
    end[0] = '\r';
    end[1] = '\n';
    size_ += 2;
    if (size_ >= kFlushAt) flush();
  }
  void flush();

  std::unique_ptr<DraftFile> file_;
  std::unique_ptr<char[]> bytes_;
  std::size_t room_ = 0;
  std::size_t size_ = 0;
};

}  // namespace dvisitor
