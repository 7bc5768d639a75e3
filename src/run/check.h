#pragma once
// dvisitor --check: the run's very stages on a platform that touches no
// file. Deleting becomes a probe, creating the report a probe and a file in
// memory; what the console would show and standard error would say is held
// back, and an account of the run is shown instead.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/options.h"

namespace dvisitor {

/// What the run would have done to files, in order, and what it would
/// have shown.
struct CheckRecord {
  enum class Outcome { Done, Missing, Refused };
  struct Step {
    bool create;          ///< creating the report, or else deleting a file
    std::string path;
    Outcome outcome;
    std::string message;  ///< the failure, unless it was done
  };
  std::vector<Step> steps;
  /// The files the run would leave written, by path, as they would be.
  std::map<std::string, std::shared_ptr<std::string>> written;
  std::vector<std::string> screen;  ///< console lines (colours and clearing left out)
  std::vector<std::string> errors;  ///< lines for standard error
};

/// The platform of a check: reads through real, and changes nothing.
class CheckPlatform : public Platform {
 public:
  explicit CheckPlatform(Platform& real) : real_(real), console_(record_) {}
  const CheckRecord& record() const { return record_; }

  Date today() override { return real_.today(); }
  /// The log: a pipe, a device or a socket is not opened, as its bytes
  /// would be gone for the run (or never come); the check fails there.
  std::unique_ptr<ByteSource> openRead(const std::string& path) override;
  std::unique_ptr<ByteSource> openPlain(const std::string& path) override {
    return real_.openPlain(path);
  }
  std::unique_ptr<OutputFile> createNew(const std::string& path) override;
  void remove(const std::string& path) override;
  /// A check writes nothing, so it need not wait for a run that does: it
  /// takes no lock and goes on at once.
  std::unique_ptr<FileLock> lockDirectoryOf(const std::string&) override { return nullptr; }
  void probeRemove(const std::string& path) override { real_.probeRemove(path); }
  void probeCreate(const std::string& path) override { real_.probeCreate(path); }
  FileType typeOf(const std::string& path) override { return real_.typeOf(path); }
  std::string currentDirectory() override { return real_.currentDirectory(); }
  Console& console() override { return console_; }
  void error(std::string_view message) override { record_.errors.emplace_back(message); }

 private:
  class HeldConsole : public Console {
   public:
    explicit HeldConsole(CheckRecord& record) : record_(record) {}
    void clear() override {}
    void colour(int) override {}
    void line(std::string_view text) override { record_.screen.emplace_back(text); }
    void textLine(std::string_view text) override { record_.screen.emplace_back(text); }
    bool finish() override { return true; }

   private:
    CheckRecord& record_;
  };

  Platform& real_;
  CheckRecord record_;
  HeldConsole console_;
  std::set<std::string> deleted_;  ///< paths the run would have deleted
};

/// The check of a run with these options: the account on the console,
/// the run's line for standard error after it; the run's exit status.
int runCheck(Platform& platform, const Options& options);

}  // namespace dvisitor
