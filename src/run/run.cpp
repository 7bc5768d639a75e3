#include "run/run.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "control/control.h"
#include "log/day_section.h"
#include "log/session.h"
#include "report/report.h"
#include "run/failure.h"
#include "run/usage.h"

namespace dvisitor {

namespace {

constexpr int kLightGreen = 10;
constexpr int kLightGrey = 7;
constexpr std::string_view kBanner = " Daily Visitors v2.0 for Tornado BBS";
constexpr std::string_view kSuccess = " dvisitor.txt was successfully created!";
constexpr std::string_view kNoArgument = " No command line parameters! Exiting...";
constexpr std::string_view kNoControl = " Can't open file dvisitor.ctl! Exiting...";
constexpr std::string_view kNoLog = " Can't open file tornado.log! Exiting...";

/// Clears the screen and shows the banner and one status line.
void show(Console& console, std::string_view message) {
  console.clear();
  console.colour(kLightGreen);
  console.line(kBanner);
  console.colour(kLightGrey);
  console.line(" \xfe" + std::string(message));
}

/// The report as it is written: lines collect in a buffer that goes to the
/// file when it is full and when the report is closed. Two buffers take
/// turns, as the file may still be writing the one handed to it last.
class ReportFile {
 public:
  explicit ReportFile(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}
  void line(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    size_ += text.size();
    endLine();
  }
  /// A line of width bytes that lay(at) writes at at; when lay fails,
  /// nothing of it stays.
  template <class Lay>
  void lineLaidBy(std::size_t width, Lay&& lay) {
    lay(room(width));
    size_ += width;
    endLine();
  }
  /// Writes out what is buffered and closes; every step is checked.
  void close() {
    if (!file_) return;
    flush();
    std::unique_ptr<OutputFile> file = std::move(file_);
    file->close();
  }
  /// After a failure: writes out what it can, never throws.
  void abandon() noexcept {
    try {
      close();
    } catch (...) {
    }
    file_.reset();
  }

 private:
  // The system takes big writes into its cache much faster than small ones.
  static constexpr std::size_t kFlushAt = 256 * 1024;
  /// Room for a line of size bytes and its line end in the buffer.
  char* room(std::size_t size) {
    if (size_ + size + 2 > buffers_[turn_].room) {
      flush();
      // A heading with giant colour strings may not fit an empty buffer.
      Buffer& b = buffers_[turn_];
      if (size + 2 > b.room) {
        b.room = std::max(size + 2, kFlushAt + 4096);
        b.bytes.reset(new char[b.room]);  // untouched until written
      }
    }
    return buffers_[turn_].bytes.get() + size_;
  }
  void endLine() {
    char* end = buffers_[turn_].bytes.get() + size_;
    end[0] = '\r';
    end[1] = '\n';
    size_ += 2;
    if (size_ >= kFlushAt) flush();
  }
  void flush() {
    if (size_ == 0) return;
    // Emptied even when the write fails, so nothing is written twice.
    std::string_view bytes(buffers_[turn_].bytes.get(), std::exchange(size_, 0));
    turn_ ^= 1;
    file_->write(bytes);
  }
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t room = 0;
  };
  std::unique_ptr<OutputFile> file_;
  Buffer buffers_[2];
  int turn_ = 0;  ///< the buffer being filled
  std::size_t size_ = 0;
};

}  // namespace

TrapAction trapAction(RunPhase phase, FailureKind kind) {
  if (kind != FailureKind::FileNotFound) return TrapAction::Silent;
  switch (phase) {
    case RunPhase::OldReport: return TrapAction::Resume;
    case RunPhase::Control: return TrapAction::ControlMessage;
    case RunPhase::Log: return TrapAction::LogMessage;
  }
  return TrapAction::Silent;
}

namespace {

/// The stages in their order. Returns the exit status of a run that ends
/// without a failure; phase and report are the trap's view of the run, and
/// lock is held until the run ends.
int stages(Platform& platform, std::string_view tail, RunPhase& phase,
           std::unique_ptr<FileLock>& lock, std::unique_ptr<ReportFile>& report) {
  Console& console = platform.console();
  console.clear();
  std::size_t first = tail.find_first_not_of(' ');
  const std::string logPath(first == std::string_view::npos ? "" : tail.substr(first));
  const Text separator = daySeparator(makeDayKey(platform.today()));

  phase = RunPhase::Control;
  ControlSettings settings;
  {
    std::unique_ptr<ByteSource> control = platform.openRead(kControlFileName);
    // Runs in this directory take turns from here on, so that each one's
    // delete, create and write of the report happen alone.
    lock = platform.lockExclusive(kControlFileName);
    LineReader reader(*control);
    settings = readControlFile(reader);
  }
  if (logPath.empty()) {
    show(console, kNoArgument);
    return 1;
  }

  phase = RunPhase::OldReport;
  const std::string path = reportPath(settings);
  try {
    platform.remove(path);
  } catch (const Failure& f) {
    if (trapAction(phase, f.kind()) != TrapAction::Resume) throw;
  }

  phase = RunPhase::Control;
  report = std::make_unique<ReportFile>(platform.openAppend(path));

  phase = RunPhase::Log;
  std::unique_ptr<ByteSource> logFile = platform.openRead(logPath);
  LineReader log(*logFile);
  seekToday(log, separator);
  for (const Text& line : headLines(settings)) report->line(line);

  SessionDecoder decoder;
  ReportTotals totals;
  const RowFormat rows(settings);
  SessionView session;  // seen in the log's buffer until the next session
  while (decoder.nextSession(log, settings, session)) {
    report->lineLaidBy(RowFormat::kWidth, [&](char* row) {
      rows.layRow(session, row);
      addToTotals(totals, session);  // a row whose sums overflow is not written
    });
  }
  logFile.reset();

  if (decoder.lastName().empty()) {
    report->close();
    report.reset();
    try {
      platform.remove(path);
    } catch (const Failure& f) {
      // Already gone is what deleting it was for.
      if (f.kind() != FailureKind::FileNotFound) throw;
    }
    return 0;
  }
  for (const Text& line : totalsLines(totals, settings)) report->line(line);
  report->close();
  report.reset();
  console.line("...ok");
  show(console, kSuccess);
  console.colour(kLightGrey);
  return 0;
}

}  // namespace

int run(Platform& platform, std::string_view tail) {
  if (Request request = requestOf(tail); request != Request::Run) return answer(platform, request);
  Console& console = platform.console();
  RunPhase phase = RunPhase::Log;
  std::unique_ptr<FileLock> lock;  // outlives the report, closed or abandoned
  std::unique_ptr<ReportFile> report;
  int status;
  try {
    status = stages(platform, tail, phase, lock, report);
  } catch (const Failure& f) {
    if (report) report->abandon();
    switch (trapAction(phase, f.kind())) {
      case TrapAction::ControlMessage: show(console, kNoControl); break;
      case TrapAction::LogMessage: show(console, kNoLog); break;
      case TrapAction::Resume:
      case TrapAction::Silent: break;
    }
    platform.error(f.what());
    status = 1;
  } catch (const std::exception& e) {
    if (report) report->abandon();
    platform.error(e.what());
    status = 1;
  }
  if (!console.finish()) {
    if (status == 0) platform.error("cannot write to standard output");
    status = 1;
  }
  return status;
}

}  // namespace dvisitor
