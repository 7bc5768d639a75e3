#pragma once
// The report as it is written: lines collect in a buffer that goes to the
// file when it is full and when the report is closed. Two buffers take
// turns, as the file may still be writing the one handed to it last.

#include <cstddef>
#include <memory>
#include <string_view>

#include "base/files.h"

namespace dvisitor {

class ReportFile {
 public:
  explicit ReportFile(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}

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
  /// Lines laid elsewhere, each with its line end, as they stand.
  void laidLines(std::string_view lines);
  /// Writes out what is buffered and closes; every step is checked.
  void close();
  /// After a failure: writes out what it can, never throws.
  void abandon() noexcept;

 private:
  // The system takes big writes into its cache much faster than small ones,
  // and each block handed to the writer wakes it: 1 MiB blocks wake it a
  // quarter as often as 256 KiB ones, for 1.5 MiB more memory.
  static constexpr std::size_t kFlushAt = 1024 * 1024;
  /// Room for a line of size bytes and its line end in the buffer.
  char* room(std::size_t size) {
    if (size_ + size + 2 > buffers_[turn_].room) makeRoom(size);
    return buffers_[turn_].bytes.get() + size_;
  }
  /// room() when the buffer is full: writes it out, and grows the next one
  /// for a line that does not fit an empty buffer.
  void makeRoom(std::size_t size);
  void endLine() {
    char* end = buffers_[turn_].bytes.get() + size_;
    end[0] = '\r';
    end[1] = '\n';
    size_ += 2;
    if (size_ >= kFlushAt) flush();
  }
  void flush();

  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t room = 0;
  };
  std::unique_ptr<OutputFile> file_;
  Buffer buffers_[2];
  int turn_ = 0;  ///< the buffer being filled
  std::size_t size_ = 0;
};

}  // namespace dvisitor
