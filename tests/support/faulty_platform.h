#pragma once
// The in-memory platform with one call that fails: as a failing disk
// fails it (a Failure of kind Io), or as memory that runs out does
// (std::bad_alloc). A run must end the same way for both, but for its
// line on standard error.

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "support/fake_platform.h"

namespace dvisitor::testing_support {

class FaultyPlatform : public FakePlatform {
 public:
  enum class Call { None, OpenControl, Delete, Create, OpenLog, ReadLog };
  enum class Fault { Disk, Memory };

  /// The call that fails (Delete: looking at the previous report, or
  /// deleting it); a check's probe of it fails too.
  Call call = Call::None;
  Fault fault = Fault::Disk;
  std::string logPath = "t.log";
  /// ReadLog: the read that fails, from 1, and every one after it; the
  /// log is read piece bytes at a time.
  int failingRead = 1;
  std::size_t piece = 100;

  std::unique_ptr<ByteSource> openPlain(const std::string& path) override {
    if (call == Call::OpenControl && path == "dvisitor.ctl") fail();
    return FakePlatform::openPlain(path);
  }
  std::unique_ptr<ByteSource> openRead(const std::string& path) override {
    if (path != logPath) return FakePlatform::openRead(path);
    if (call == Call::OpenLog) fail();
    std::unique_ptr<ByteSource> log = FakePlatform::openRead(path);
    if (call != Call::ReadLog) return log;
    return std::make_unique<Source>(*this, std::move(log));
  }
  void lookAtReport(const std::string& path) override {
    if (call == Call::Delete) fail();
    FakePlatform::lookAtReport(path);
  }
  void removeReport(const std::string& path) override {
    if (call == Call::Delete) fail();
    FakePlatform::removeReport(path);
  }
  void probeRemove(const std::string& path) override {
    if (call == Call::Delete) fail();
    FakePlatform::probeRemove(path);
  }
  std::unique_ptr<DraftFile> createAside(const std::string& path) override {
    if (call == Call::Create) fail();
    return FakePlatform::createAside(path);
  }
  void probeCreate(const std::string& path) override {
    if (call == Call::Create) fail();
    FakePlatform::probeCreate(path);
  }

 private:
  [[noreturn]] void fail() const {
    if (fault == Fault::Memory) throw std::bad_alloc();
    throw Failure(FailureKind::Io, "disk error");
  }

  class Source : public ByteSource {
   public:
    Source(const FaultyPlatform& p, std::unique_ptr<ByteSource> bytes)
        : p_(p), bytes_(std::move(bytes)) {}
    std::size_t read(char* buf, std::size_t size) override {
      if (++reads_ >= p_.failingRead) p_.fail();
      return bytes_->read(buf, std::min(size, p_.piece));
    }

   private:
    const FaultyPlatform& p_;
    std::unique_ptr<ByteSource> bytes_;
    int reads_ = 0;
  };
};

/// Each call of a run that a fault may hit, and what the run is doing
/// then, as the out-of-memory line names it: the table of the run's and
/// the check's tests.
struct FaultPlace {
  FaultyPlatform::Call call;
  int failingRead;  ///< for ReadLog: the read that fails, from 1
  const char* doing;
};
inline constexpr FaultPlace kFaultPlaces[] = {
    {FaultyPlatform::Call::OpenControl, 0, "reading dvisitor.ctl"},
    {FaultyPlatform::Call::Delete, 0, "looking at the previous report"},
    {FaultyPlatform::Call::Create, 0, "creating the report"},
    {FaultyPlatform::Call::OpenLog, 0, "reading the log"},
    {FaultyPlatform::Call::ReadLog, 1, "reading the log"},
    {FaultyPlatform::Call::ReadLog, 4, "reading the log"},  // rows written before it
};

}  // namespace dvisitor::testing_support
