#pragma once
// The two kinds of open file the program works with, as the platform hands
// them out: bytes to read (the control file and the log) and a file to
// append to (the report). Tests give their own.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace dvisitor {

/// Where a reader's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Up to size bytes into buf; 0 only at the end. Throws Failure on error.
  virtual std::size_t read(char* buf, std::size_t size) = 0;
  /// The same bytes again from their start, read through the file this
  /// source has open, not by its path (whatever is at the path by then),
  /// and without moving this source on; this source must outlive it. Null
  /// where the bytes cannot be had again: a pipe's or a device's are gone
  /// once read.
  virtual std::unique_ptr<ByteSource> fromStart() { return nullptr; }
};

/// Bytes held in memory, which must outlive it.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string_view bytes) : all_(bytes), bytes_(bytes) {}
  std::size_t read(char* buf, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size());
    if (n > 0) std::memcpy(buf, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }
  std::unique_ptr<ByteSource> fromStart() override { return std::make_unique<StringSource>(all_); }

 private:
  std::string_view all_;
  std::string_view bytes_;
};

/// A file open for appending. Both calls throw Failure on any error.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void write(std::string_view bytes) = 0;
  /// Returns once everything is written and the file is closed.
  virtual void close() = 0;
};

/// A new file written aside, under a name nobody reads, that takes the
/// place of another whole once it is done. Destroyed before it is put in
/// place, it is removed and leaves nothing behind.
class DraftFile : public OutputFile {
 public:
  /// After close(): puts the file in place of the one it stands for (or
  /// of a link at that name), in one step. Throws Failure on any error;
  /// the file it stands for is then as it was.
  virtual void putInPlace() = 0;
  /// In place of putInPlace, where no file is to be left: deletes the file
  /// the draft stands for (a link is deleted, never followed), and the
  /// draft goes when it is let go of. Throws Failure of kind FileNotFound
  /// where nothing is there, and on any other error.
  virtual void removeTarget() = 0;
};

}  // namespace dvisitor
