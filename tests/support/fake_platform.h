#pragma once
// An in-memory platform: files, directories and a console that records
// what it shows, so the run can be tested without touching the disk.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/platform.h"
#include "support/memory_source.h"

namespace dvisitor::testing_support {

class FakePlatform : public Platform {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> dirs{"."};
  std::set<std::string> readOnly;      ///< deleting (readOnlyReport) or writing fails
  std::set<std::string> pipes;         ///< names of pipes, which hold no file here
  /// Drafts of new reports, by the report's path, until put in place.
  std::map<std::string, std::string> drafts;
  std::size_t diskSpace = SIZE_MAX;    ///< bytes the report may take
  Date date{2026, 12, 23};
  std::vector<std::string> screen;     ///< what the console shows, in order
  std::vector<std::string> errors;
  bool screenLost = false;             ///< the console reports lost output
  bool lockHeldElsewhere = false;      ///< another run holds every lock, past any wait
  /// Tries that find the lock held before it is free, each told to
  /// whileWaiting as 200 ms more of waiting.
  int lockFreeAfterTries = 0;
  bool noLocks = false;                ///< a file system that keeps no locks
  bool renameFails = false;            ///< putting a draft in place fails
  /// The file operations in order: "read PATH", "lock DIR", "remove PATH",
  /// "create aside PATH" (the new report's draft), "rename PATH" (the draft
  /// put in place of PATH) or "discard PATH" (the draft let go of before),
  /// and "unlock DIR" when let go.
  std::vector<std::string> journal;
  std::string cwd = "/bbs";            ///< the current directory, as the system names it

  Date today() override { return date; }

  std::unique_ptr<ByteSource> openRead(const std::string& path) override {
    auto it = files.find(path);
    if (it != files.end()) {
      journal.push_back("read " + path);
      return std::make_unique<MemorySource>(it->second);
    }
    if (dirs.count(path)) throw Failure(FailureKind::Io, "is a directory");
    throw Failure(parentExists(path) ? FailureKind::FileNotFound : FailureKind::Io,
                  "cannot open " + path);
  }

  std::unique_ptr<ByteSource> openPlain(const std::string& path) override {
    if (pipes.count(path)) throw Failure(FailureKind::Io, "cannot read " + path + ": a pipe");
    return openRead(path);
  }

  void lookAtReport(const std::string& path) override {
    if (!files.count(path)) throw Failure(FailureKind::FileNotFound, "no " + path);
    if (readOnly.count(path)) throw readOnlyReport(path);
  }

  std::unique_ptr<DraftFile> createAside(const std::string& path) override {
    if (!parentExists(path)) throw Failure(FailureKind::Io, "no directory for " + path);
    if (readOnly.count(path)) throw Failure(FailureKind::Io, "access denied");
    drafts[path];
    journal.push_back("create aside " + path);
    return std::make_unique<Draft>(*this, path);
  }

  /// A draft's removeTarget.
  virtual void removeReport(const std::string& path) {
    if (!files.count(path)) throw Failure(FailureKind::FileNotFound, "no " + path);
    if (readOnly.count(path)) throw readOnlyReport(path);
    files.erase(path);
    journal.push_back("remove " + path);
  }

  /// Waits no time: a lock held elsewhere fails after one try, told as
  /// the whole wait. The journal names the directory locked.
  std::unique_ptr<FileLock> lockDirectoryOf(const std::string& path) override {
    const std::string dir = parentOf(path);
    if (!dirs.count(dir) || noLocks) return nullptr;
    for (int i = 0; i < lockFreeAfterTries; ++i)
      if (whileWaiting) whileWaiting(std::chrono::milliseconds(200 * i));
    if (lockHeldElsewhere) {
      if (whileWaiting) whileWaiting(std::chrono::milliseconds(0));
      if (whileWaiting) whileWaiting(waitBound);
      throw Failure(FailureKind::Io, "another dvisitor run holds " + path);
    }
    journal.push_back("lock " + dir);
    return std::make_unique<Lock>(*this, dir);
  }

  FileType typeOf(const std::string& path) override {
    if (pipes.count(path)) return FileType::Pipe;
    if (files.count(path)) return FileType::Plain;
    return dirs.count(path) ? FileType::Directory : FileType::Missing;
  }
  std::string currentDirectory() override { return cwd; }
  /// Names the directory in cwd and the journal ("chdir PATH"); the files
  /// stay where they are, by the names they have.
  void changeDirectory(const std::string& path) override {
    if (!dirs.count(path))
      throw Failure(FailureKind::Io, "cannot change to directory " + path + ": No such file or directory");
    cwd = path.front() == '/' ? path : cwd + "/" + path;
    journal.push_back("chdir " + path);
  }
  void probeRemove(const std::string& path) override {
    if (!files.count(path)) throw Failure(FailureKind::FileNotFound, "no " + path);
    if (readOnly.count(path)) throw readOnlyReport(path);
  }

  void probeReplace(const std::string& path) override {
    if (renameFails) throw Failure(FailureKind::Io, "cannot replace report " + path);
  }

  void probeCreate(const std::string& path) override {
    if (!parentExists(path)) throw Failure(FailureKind::Io, "no directory for " + path);
    if (readOnly.count(path)) throw Failure(FailureKind::Io, "access denied");
  }

  Console& console() override { return console_; }
  void error(std::string_view message) override { errors.emplace_back(message); }

 private:
  static std::string parentOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
  }
  bool parentExists(const std::string& path) const { return dirs.count(parentOf(path)) > 0; }

  class Lock : public FileLock {
   public:
    Lock(FakePlatform& p, std::string path) : p_(p), path_(std::move(path)) {}
    ~Lock() override { p_.journal.push_back("unlock " + path_); }

   private:
    FakePlatform& p_;
    std::string path_;
  };

  class Draft : public DraftFile {
   public:
    Draft(FakePlatform& p, std::string path) : p_(p), path_(std::move(path)) {}
    /// A draft not put in place is gone with its handle.
    ~Draft() override {
      if (placed_) return;
      p_.drafts.erase(path_);
      p_.journal.push_back("discard " + path_);
    }
    void write(std::string_view bytes) override {
      std::string& file = p_.drafts[path_];
      std::size_t room = p_.diskSpace > file.size() ? p_.diskSpace - file.size() : 0;
      file.append(bytes.substr(0, room));
      if (bytes.size() > room) throw Failure(FailureKind::Io, "disk full");
    }
    void close() override {}
    void removeTarget() override { p_.removeReport(path_); }
    void putInPlace() override {
      if (p_.renameFails) throw Failure(FailureKind::Io, "cannot replace report " + path_);
      p_.files[path_] = std::move(p_.drafts[path_]);
      p_.drafts.erase(path_);
      placed_ = true;
      p_.journal.push_back("rename " + path_);
    }

   private:
    FakePlatform& p_;
    std::string path_;
    bool placed_ = false;
  };

  class Screen : public Console {
   public:
    explicit Screen(FakePlatform& p) : p_(p) {}
    void clear() override { p_.screen.push_back("<clear>"); }
    void colour(int c) override { p_.screen.push_back("<" + std::to_string(c) + ">"); }
    void line(std::string_view text) override { p_.screen.emplace_back(text); }
    void textLine(std::string_view text) override { p_.screen.emplace_back(text); }
    bool finish() override { return !p_.screenLost; }

   private:
    FakePlatform& p_;
  };
  Screen console_{*this};
};

/// A BBS directory as the fake holds it: a control file of ten empty lines,
/// yesterday's report beside it, and the files given (a log, say).
inline FakePlatform bbsDirectory(const std::map<std::string, std::string>& more = {}) {
  FakePlatform p;
  p.files["dvisitor.ctl"] = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  p.files["dvisitor.txt"] = "yesterday's report";
  for (const auto& [path, bytes] : more) p.files[path] = bytes;
  return p;
}

}  // namespace dvisitor::testing_support
