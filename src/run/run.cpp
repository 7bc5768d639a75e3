#include "run/run.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/visible.h"
#include "control/control.h"
#include "control/control_check.h"
#include "log/day_section.h"
#include "log/survey.h"
#include "log/session.h"
#include "report/report.h"
#include "report/report_file.h"
#include "run/explain.h"
#include "run/options.h"
#include "run/rows.h"

namespace dvisitor {

namespace {

constexpr int kLightGreen = 10;
constexpr int kLightGrey = 7;
constexpr std::string_view kBanner = " Daily Visitors v2.0 for Tornado BBS";
constexpr std::string_view kSuccess = " dvisitor.txt was successfully created!";
constexpr std::string_view kNoArgument = " No command line parameters! Exiting...";
constexpr std::string_view kNoControl = " Can't open file dvisitor.ctl! Exiting...";
// Kept on purpose: "tornado.log", whatever the log is called.
constexpr std::string_view kNoLog = " Can't open file tornado.log! Exiting...";

/// A failure to open the control file, with the directory it was looked
/// for in: "cannot open dvisitor.ctl in /srv/bbs: No such file or directory".
Failure controlNotOpened(const Failure& f, const std::string& directory) {
  if (directory.empty()) return f;
  std::string what = f.what();
  const std::string_view name = kControlFileName;
  if (const std::size_t at = what.find(name); at != std::string::npos)
    return Failure(f.kind(), what.insert(at + name.size(), " in " + visiblePath(directory)));
  return Failure(f.kind(), what + " (in " + visiblePath(directory) + ")");
}

/// f with hint after its own words, where there is one.
Failure withHint(const Failure& f, const std::string& hint) {
  if (hint.empty()) return f;
  return Failure(f.kind(), std::string(f.what()) + "; " + hint);
}

/// Clears the screen and shows the banner and one status line.
void show(Console& console, std::string_view message) {
  console.clear();
  console.colour(kLightGreen);
  console.line(kBanner);
  console.colour(kLightGrey);
  console.line(" \xfe" + std::string(message));
}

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

/// One run: the stages in their order and what the trap needs to know of
/// them.
class Run {
 public:
  Run(Platform& platform, RunNotes* notes)
      : platform_(platform), console_(platform.console()), notes_(notes ? *notes : unnoted_) {}

  /// Returns the exit status of a run that ends without a failure.
  int stages(const Options& options);
  /// The failure trap: ends the run as the phase and the failure's kind
  /// say; returns the exit status.
  int trap(const Failure& failure);
  /// After any other exception: the previous report as it was.
  int trap(const std::exception& e);
  /// What a std::bad_alloc becomes in the stage the run is in.
  Failure outOfMemory() const { return dvisitor::outOfMemory(doing_); }

 private:
  /// From here on the run is in phase, doing what doing says.
  void enter(RunPhase phase, std::string_view doing) {
    phase_ = phase;
    doing_ = doing;
  }
  /// Reads the control file; lines gets the number of its lines.
  ControlSettings readControl(std::size_t& lines);
  /// Deletes the report, and the new one's draft. One that is not there is
  /// what deleting was for: the trap's rule resumes the run.
  void removeReport();
  /// Looks at the report that the new one is to replace, which is kept
  /// where it is read-only. One that is not there is replaced by nothing:
  /// the trap's rule resumes the run.
  void lookAtReport(const std::string& path);
  /// call(), which may wait for a file that another process holds, saying
  /// line once on standard error when it has waited for a while.
  template <class Call>
  auto sayingOnceWhileWaiting(const std::string& line, Call call);
  /// The line on standard error of a run that leaves no bulletin for day;
  /// a failure where the log plainly is in the wrong form, as form (null:
  /// not known) tells.
  void sayWhyNoBulletin(const Date& day, const std::string& logPath, bool separatorFound,
                        std::uint64_t unreadable, const std::optional<LogForm>& form);
  /// Notes where the log, whose reader stopped at a 1Ah offset bytes into
  /// it, ends, and how many lines follow the 1Ah, read again through the
  /// run's own descriptor; notes nothing where only line ends and 1Ahs
  /// follow it, or where the log cannot be read again (a pipe).
  void noteCtrlZ(ByteSource& log, std::uint64_t offset);
  /// The number of the log's line that ends offset bytes into it, read
  /// again from its start through the run's own descriptor; 0 where it
  /// cannot be (a pipe's bytes are gone once read).
  static std::uint64_t lineEndingAt(ByteSource& log, std::uint64_t offset);

  Platform& platform_;
  Console& console_;
  RunNotes unnoted_;
  RunNotes& notes_;  ///< the check's, where a check wants to know; else unnoted_
  RunPhase phase_ = RunPhase::Log;
  std::string_view doing_ = "starting";  ///< the stage, in words, for a failure that has none
  /// The report directory's, held from the first look at the previous
  /// report to the run's end: it outlives the new report's draft, put in
  /// place or removed.
  std::unique_ptr<FileLock> lock_;
  std::unique_ptr<ReportFile> report_;  ///< the draft, from its creation until it is put in place
};

ControlSettings Run::readControl(std::size_t& lines) {
  std::unique_ptr<ByteSource> control;
  try {
    // A pipe or a device would never end, or make the run wait.
    control = platform_.openPlain(kControlFileName);
  } catch (const Failure& f) {
    throw controlNotOpened(f, platform_.currentDirectory());
  }
  // A few hundred bytes: a small buffer, which the system need not map.
  LineEndTally ends;
  TalliedSource tallied(*control, ends);
  LineReader reader(tallied, 4096);
  ControlSettings settings;
  try {
    settings = readControlFile(reader, &lines);
  } catch (const Failure& f) {
    // Read to its end: lines twice as many as meant need not be whole groups.
    if (f.kind() == FailureKind::PastEnd && ends.allCrCrLf()) throw crCrLfFailure();
    throw;
  }
  // Each line reads as two: line 1 of the group in force may be a colour.
  if (ends.allCrCrLf()) throw crCrLfFailure();
  return settings;
}

void Run::removeReport() {
  phase_ = RunPhase::OldReport;
  try {
    report_->removeReport();
  } catch (const Failure& f) {
    if (trapAction(phase_, f.kind()) != TrapAction::Resume) throw;
  }
}

void Run::lookAtReport(const std::string& path) {
  phase_ = RunPhase::OldReport;
  try {
    platform_.lookAtReport(path);
  } catch (const Failure& f) {
    if (trapAction(phase_, f.kind()) != TrapAction::Resume) throw;
  }
}

template <class Call>
auto Run::sayingOnceWhileWaiting(const std::string& line, Call call) {
  // The platform stops calling back when the call ends, however it ends.
  struct CallbackReset {
    Platform& platform;
    ~CallbackReset() { platform.whileWaiting = nullptr; }
  } reset{platform_};
  bool said = false;
  platform_.whileWaiting = [&](std::chrono::milliseconds waited) {
    if (said || waited < kWaitNotice) return;
    said = true;
    platform_.error(line);
  };
  return call();
}

std::uint64_t Run::lineEndingAt(ByteSource& log, std::uint64_t offset) {
  if (offset == 0) return 0;
  try {
    const std::unique_ptr<ByteSource> again = log.fromStart();
    return again ? dvisitor::lineEndingAt(*again, offset) : 0;
  } catch (const Failure&) {
    return 0;  // no longer to be read
  }
}

void Run::sayWhyNoBulletin(const Date& day, const std::string& logPath, bool separatorFound,
                           std::uint64_t unreadable, const std::optional<LogForm>& form) {
  if (separatorFound) {
    platform_.error(noSessionLine(day, logPath, unreadable));
    return;
  }
  // The day may stand after the Ctrl-Z.
  const std::string ctrlZ = notes_.linesAfterCtrlZ == 0
                                ? ""
                                : "; the log " + ctrlZWords(notes_.ctrlZLine, notes_.linesAfterCtrlZ);
  if (form) {
    if (const std::string why = wrongForm(*form, visiblePath(logPath)); !why.empty())
      throw Failure(FailureKind::WrongForm, wrongFormLine(day, logPath, why) + ctrlZ);
  }
  platform_.error(noSeparatorLine(day, logPath, form ? &*form : nullptr) + ctrlZ);
}

void Run::noteCtrlZ(ByteSource& log, std::uint64_t offset) {
  try {
    const std::unique_ptr<ByteSource> again = log.fromStart();
    if (!again) return;
    notes_.linesAfterCtrlZ = linesAfterEnd(*again, offset);
    if (notes_.linesAfterCtrlZ > 0) notes_.ctrlZLine = lineEndingAt(log, offset);
  } catch (const Failure&) {
    notes_.linesAfterCtrlZ = 0;  // no longer to be read
  }
}

int Run::stages(const Options& options) {
  console_.clear();
  const std::string& logPath = options.logPath;
  const Date date = options.date ? *options.date : platform_.today();
  const Text separator = daySeparator(makeDayKey(date));
  notes_.day = date;
  notes_.separator = separator;

  enter(RunPhase::Control, "reading dvisitor.ctl");
  std::size_t controlLines = 0;
  const ControlSettings settings = readControl(controlLines);
  notes_.settings = settings;
  notes_.controlRead = true;
  if (logPath.empty()) {  // Kept on purpose: after the control file, which may be missing
    show(console_, kNoArgument);
    platform_.error("no log path given; see dvisitor --help");
    return 1;
  }

  // Whatever the control file can spoil is found before the previous
  // report is touched.
  const std::string path = reportPath(settings);
  checkLinesFit(settings);
  // Runs that write this report take turns from here on, whatever control
  // file they came from, so that each one's look at it, its draft and the
  // draft's taking its place (or its deletion) happen alone.
  lock_ = sayingOnceWhileWaiting(waitingLine(path, platform_.waitBound),
                                 [&] { return platform_.lockDirectoryOf(path); });
  const Text lineOne = reportDirWarning(settings.reportDir);
  // So is a log that may not be read (another user's pipe, say).
  enter(RunPhase::Log, "reading the log");
  platform_.probeRead(logPath);
  enter(RunPhase::OldReport, "looking at the previous report");
  try {
    lookAtReport(path);
  } catch (const Failure& f) {
    throw withHint(f, lineOne.empty() ? "" : std::string(kControlFileName) + " " + lineOne);
  }
  // Kept on purpose: creating the report is the control file's phase
  enter(RunPhase::Control, "creating the report");
  try {
    report_ = std::make_unique<ReportFile>(platform_.createAside(path));
  } catch (const Failure& f) {
    throw withHint(f, reportDirHint(settings));
  }
  if (const Text colours = colourCodePageWarning(settings, controlLines); !colours.empty())
    platform_.error("warning: " + std::string(kControlFileName) + " " + colours);
  if (!lineOne.empty()) platform_.error("warning: " + std::string(kControlFileName) + " " + lineOne);

  enter(RunPhase::Log, "reading the log");
  std::unique_ptr<ByteSource> logFile =
      sayingOnceWhileWaiting(heldLogLine(logPath, platform_.waitBound),
                             [&] { return platform_.openRead(logPath); });
  notes_.logOpened = true;
  LineReader log(*logFile);
  notes_.separatorFound = seekToday(log, separator);
  for (const Text& line : headLines(settings)) report_->line(line);

  SessionDecoder decoder(settings.excludedUser);
  ReportTotals totals;
  CutNumbers cuts;
  ControlBytes controls;
  const RowFormat rows(settings);
  // Another day's section ends at the next day's separator; today's is
  // read to the end of the log.
  if (options.date) decoder.endSectionAtOtherDay(separator);
  try {
    writeRows(decoder, log, rows, totals, *report_, cuts, controls);
  } catch (const Failure& f) {
    // The line's numbers, its totals or its text: the session just read,
    // which ends where the reader stands.
    if (f.kind() != FailureKind::Overflow && f.kind() != FailureKind::IllegalCall) throw;
    throw Failure(f.kind(), failureInDay(f.what(), lineEndingAt(*logFile, log.offset()), logPath,
                                         decoder.caller()));
  }
  // A day's section that another day's separator ended may open again
  // later in the log; where the log can no longer be read, it is not known.
  Reopening reopening;
  try {
    reopening = decoder.findReopening(log);
  } catch (const Failure&) {
    reopening.reopensAt = 0;
  }
  if (cuts.count > 0) platform_.error(cutNumbersLine(cuts));
  if (controls.count > 0)
    platform_.error(controlBytesLine(controls, lineEndingAt(*logFile, controls.endsAt), logPath));
  const UnreadableLines& unreadable = decoder.unreadableLines();
  if (unreadable.count > 0)
    platform_.error(unreadableLinesLine(unreadable, lineEndingAt(*logFile, unreadable.endsAt), logPath));
  if (reopening.reopensAt != 0) {
    notes_.reopenLine = lineEndingAt(*logFile, reopening.reopensAt);
    notes_.reopenedSessionLines = reopening.sessionLines;
    notes_.reopened = true;
    platform_.error(reopenedDayLine(reopening, lineEndingAt(*logFile, reopening.endedAt),
                                    notes_.reopenLine, logPath));
  }
  const HiddenSessions& hidden = decoder.hiddenSessions();
  if (hidden.lines > 0)
    platform_.error(hiddenSessionsLine(hidden, lineEndingAt(*logFile, hidden.endsAt), logPath));
  const OtherMinutesForms& forms = decoder.otherMinutesForms();
  if (forms.count > 0)
    platform_.error(otherMinutesFormLine(forms, lineEndingAt(*logFile, forms.endsAt), logPath));
  // Only a name that matched no session line may be in another code page.
  if (decoder.excludedLines() == 0) {
    if (const Text name = nameCodePageWarning(settings, controlLines); !name.empty())
      platform_.error("warning: " + std::string(kControlFileName) + " " + name);
  }
  // A Ctrl-Z before the log's end hides the lines after it; one that DOS
  // tools leave last, with nothing but line ends after it, says nothing.
  if (log.endedAtEndOfFileByte()) noteCtrlZ(*logFile, log.offset());
  const bool dayFound = decoder.sawSessionLine() || notes_.separatorFound;
  if (notes_.linesAfterCtrlZ > 0 && dayFound)
    platform_.error(ctrlZLine(notes_.ctrlZLine, notes_.linesAfterCtrlZ, logPath));
  // Where the day was not found, the log is looked at again, for its form,
  // before it is let go; a pipe's bytes are gone once they have been read.
  std::optional<LogForm> form;
  if (!decoder.sawSessionLine() && !notes_.separatorFound) {
    try {
      if (logFile->fromStart()) form = lookAtForm([&] { return logFile->fromStart(); }, separator);
    } catch (const Failure&) {
      // No longer to be read: the day is still not there.
    }
  }
  logFile.reset();
  notes_.logRead = true;
  notes_.rows = totals.sessions;
  notes_.excludedLines = decoder.excludedLines();
  notes_.unreadableLines = unreadable.count;
  notes_.otherMinutesForms = forms.count;
  notes_.hiddenSessions = hidden.sessions;
  notes_.controlByteRows = controls.count;

  if (!decoder.sawSessionLine()) {
    enter(RunPhase::Log, "discarding the report of a day without session lines");
    // A log in the wrong form fails here, and keeps the previous report.
    sayWhyNoBulletin(date, logPath, notes_.separatorFound, unreadable.count, form);
    removeReport();
    report_.reset();
    notes_.reportDiscarded = true;
    return 0;
  }
  enter(RunPhase::Log, "writing the report");
  for (const Text& line : totalsLines(totals, settings)) report_->line(line);
  enter(RunPhase::Log, "putting the report in place");
  report_->putInPlace();
  report_.reset();
  console_.line("...ok");
  show(console_, kSuccess);
  console_.colour(kLightGrey);
  return 0;
}

int Run::trap(const Failure& f) {
  if (report_) report_->abandon();
  if (f.kind() == FailureKind::OutOfMemory) notes_.outOfMemory = true;
  switch (trapAction(phase_, f.kind())) {
    case TrapAction::ControlMessage: show(console_, kNoControl); break;
    case TrapAction::LogMessage: show(console_, kNoLog); break;
    case TrapAction::Resume:
    case TrapAction::Silent: break;
  }
  platform_.error(f.what());
  return 1;
}

int Run::trap(const std::exception& e) {
  if (report_) report_->abandon();
  platform_.error(e.what());
  return 1;
}

}  // namespace

int runStages(Platform& platform, const Options& options, RunNotes* notes) {
  Run run(platform, notes);
  try {
    return run.stages(options);
  } catch (const Failure& f) {
    return run.trap(f);
  } catch (const std::bad_alloc&) {
    return run.trap(run.outOfMemory());
  } catch (const std::exception& e) {
    return run.trap(e);
  }
}

}  // namespace dvisitor
