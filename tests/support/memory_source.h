#pragma once
// A ByteSource over bytes it holds itself: a StringSource that owns its
// string, for sources that outlive the text they were made from.

#include <string>

#include "base/files.h"

namespace dvisitor {

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)), source_(bytes_) {}
  MemorySource(const MemorySource&) = delete;
  MemorySource& operator=(const MemorySource&) = delete;
  std::size_t read(char* buf, std::size_t size) override { return source_.read(buf, size); }
  std::unique_ptr<ByteSource> fromStart() override { return source_.fromStart(); }

 private:
  std::string bytes_;
  StringSource source_;  ///< over bytes_
};

}  // namespace dvisitor
