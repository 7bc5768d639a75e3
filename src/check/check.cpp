#include "check/check.h"

#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/visible.h"
#include "control/control.h"
#include "log/survey.h"
#include "text/line_reader.h"
#include "report/report.h"
#include "check/account.h"
#include "run/run.h"

namespace dvisitor {

namespace {

/// Runs probe, which looks at path and changes nothing, and records it as
/// a step that deletes or looks at a file: done, or missing or refused as
/// the failure it throws, which is thrown on.
template <class Probe>
void recordStep(CheckRecord& record, const std::string& path, Probe probe) {
  CheckRecord::Step step{false, path, CheckRecord::Outcome::Done, {}};
  try {
    probe();
  } catch (const Failure& f) {
    step.outcome = f.kind() == FailureKind::FileNotFound ? CheckRecord::Outcome::Missing
                                                         : CheckRecord::Outcome::Refused;
    step.message = f.what();
    record.steps.push_back(step);
    throw;
  }
  record.steps.push_back(step);
}

/// The report as the run would write it, its first and last lines kept.
class HeldFile : public DraftFile {
 public:
  /// probeReplace: fails as putting the draft in place would; remove:
  /// notes the report's deletion, and fails as it would.
  HeldFile(std::shared_ptr<ReportExcerpt> report, std::function<void()> probeReplace,
           std::function<void()> remove)
      : report_(std::move(report)), probeReplace_(std::move(probeReplace)),
        remove_(std::move(remove)) {}
  void write(std::string_view bytes) override { report_->add(bytes); }
  void close() override {}
  void putInPlace() override { probeReplace_(); }
  void removeTarget() override { remove_(); }

 private:
  std::shared_ptr<ReportExcerpt> report_;
  std::function<void()> probeReplace_;
  std::function<void()> remove_;
};

/// A file whose bytes are gone once read, or that may make its reader
/// wait: a check does not open it.
bool isStream(FileType type) {
  return type == FileType::Pipe || type == FileType::Device || type == FileType::Socket ||
         type == FileType::Other;
}

/// The control file is ten short lines: more than this is not looked at.
constexpr std::size_t kControlLooked = 1 << 20;

/// The log as the run reads it, surveyed on the way. When the run lets it
/// go, what it left unread goes to rest, for the check to survey too: the
/// log is read once, as the run reads it, pipes included.
class SurveyedSource : public ByteSource {
 public:
  SurveyedSource(std::unique_ptr<ByteSource> source, LogSurveyor& surveyor,
                 std::unique_ptr<ByteSource>& rest)
      : source_(std::move(source)), surveyor_(surveyor), rest_(rest) {}
  ~SurveyedSource() override { rest_ = std::move(source_); }
  SurveyedSource(const SurveyedSource&) = delete;
  SurveyedSource& operator=(const SurveyedSource&) = delete;

  std::size_t read(char* buf, std::size_t size) override {
    const std::size_t n = source_->read(buf, size);
    surveyor_.add(std::string_view(buf, n));
    return n;
  }
  /// Read again unsurveyed: the survey is of the log as the run reads it.
  std::unique_ptr<ByteSource> fromStart() override { return source_->fromStart(); }

 private:
  std::unique_ptr<ByteSource> source_;
  LogSurveyor& surveyor_;
  std::unique_ptr<ByteSource>& rest_;
};

/// The platform of a check: reads through real, and changes nothing.
class CheckPlatform : public Platform {
 public:
  /// notes are the run's, whose separator the log's survey looks for.
  CheckPlatform(Platform& real, const RunNotes& notes, std::string logPath)
      : real_(real), notes_(notes), logPath_(std::move(logPath)), console_(record_) {}
  const CheckRecord& record() const { return record_; }

  /// Whether the run opened the log, which is then surveyed as it reads it.
  bool surveying() const { return surveyor_ != nullptr; }
  /// Whether the run's stages asked for a log that is a pipe or a device,
  /// which was not opened.
  bool refusedStream() const { return refusedStream_; }
  /// The survey of the log the run opened, read on from where the run left
  /// it to its end. A failure to read it is the survey's.
  LogSurvey finishSurvey();

  Date today() override { return real_.today(); }
  /// The log: a pipe, a device or a socket is not opened, as its bytes
  /// would be gone for the run (or never come, and the check would wait);
  /// the check fails there.
  std::unique_ptr<ByteSource> openRead(const std::string& path) override;
  std::unique_ptr<ByteSource> openPlain(const std::string& path) override {
    return real_.openPlain(path);
  }
  void probeRead(const std::string& path) override {
    if (!deleted_.count(path)) real_.probeRead(path);
  }
  /// Foresees whether the previous report could be replaced.
  void lookAtReport(const std::string& path) override;
  std::unique_ptr<DraftFile> createAside(const std::string& path) override;
  /// A check writes nothing, so it need not wait for a run that does: it
  /// tries the lock once, lets go of it at once, and notes whether a run
  /// now would wait.
  std::unique_ptr<FileLock> lockDirectoryOf(const std::string& path) override;
  void probeRemove(const std::string& path) override { real_.probeRemove(path); }
  void probeReplace(const std::string& path) override { real_.probeReplace(path); }
  void probeCreate(const std::string& path) override { real_.probeCreate(path); }
  FileType typeOf(const std::string& path) override { return real_.typeOf(path); }
  std::string currentDirectory() override { return real_.currentDirectory(); }
  /// The process's own directory, which no file holds.
  void changeDirectory(const std::string& path) override { real_.changeDirectory(path); }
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

  /// The deletion of the report at path on a day without sessions: noted,
  /// and probed.
  void removeReport(const std::string& path);

  Platform& real_;
  const RunNotes& notes_;
  std::string logPath_;
  CheckRecord record_;
  HeldConsole console_;
  std::set<std::string> deleted_;  ///< paths the run would have deleted
  bool reportCreated_ = false;     ///< the log is opened after the report
  bool refusedStream_ = false;
  std::unique_ptr<LogSurveyor> surveyor_;
  std::unique_ptr<ByteSource> logRest_;  ///< the log, once the run has let it go
};

LogSurvey CheckPlatform::finishSurvey() {
  if (logRest_) {
    const std::unique_ptr<char[]> block(new char[LineReader::kBlockSize]);
    while (!surveyor_->ended()) {
      const std::size_t n = logRest_->read(block.get(), LineReader::kBlockSize);
      if (n == 0) break;
      surveyor_->add(std::string_view(block.get(), n));
    }
    logRest_.reset();
  }
  return surveyor_->finish();
}

std::unique_ptr<ByteSource> CheckPlatform::openRead(const std::string& path) {
  // A log that is the report is the previous report: the new one is a
  // draft until the run ends.
  std::unique_ptr<ByteSource> source;
  if (deleted_.count(path))
    throw Failure(FailureKind::FileNotFound, "cannot open " + visiblePath(path) + ": the run has deleted it");
  else if (const FileType type = real_.typeOf(path); isStream(type)) {
    refusedStream_ = true;
    throw Failure(FailureKind::Io, "cannot look at " + visiblePath(path) + ": " + describe(type) +
                                       ", which only the run itself may read; what the run "
                                       "finds in it, and how it ends, cannot be foreseen");
  } else {
    source = real_.openRead(path);
  }
  if (!reportCreated_ || surveyor_ || path != logPath_) return source;
  surveyor_ = std::make_unique<LogSurveyor>(notes_.separator);
  return std::make_unique<SurveyedSource>(std::move(source), *surveyor_, logRest_);
}

std::unique_ptr<FileLock> CheckPlatform::lockDirectoryOf(const std::string& path) {
  const std::chrono::milliseconds bound = real_.waitBound;
  auto told = std::move(real_.whileWaiting);
  real_.waitBound = std::chrono::milliseconds(0);
  real_.whileWaiting = [&](std::chrono::milliseconds) { record_.wouldWaitFor = path; };
  try {
    real_.lockDirectoryOf(path);  // let go of at once
  } catch (const Failure&) {
    // Held (whileWaiting has said so), or not to be had: the run's own
    // reading of the file has said what matters.
  }
  real_.waitBound = bound;
  real_.whileWaiting = std::move(told);
  return nullptr;
}

void CheckPlatform::lookAtReport(const std::string& path) {
  recordStep(record_, path, [&] { real_.lookAtReport(path); });  // which changes nothing
}

std::unique_ptr<DraftFile> CheckPlatform::createAside(const std::string& path) {
  CheckRecord::Step step{true, path, CheckRecord::Outcome::Done, {}};
  auto it = record_.written.find(path);
  if (it == record_.written.end()) {
    try {
      real_.probeCreate(path);
    } catch (const Failure& f) {
      step.outcome = CheckRecord::Outcome::Refused;
      step.message = f.what();
      record_.steps.push_back(step);
      throw;
    }
    // The head and the first rows; the last rows and the totals, enough
    // of them that a day of kRowsWhole rows is kept whole.
    const std::size_t head = headLines(ControlSettings{}).size();
    const std::size_t totals = totalsLines(ReportTotals{}, ControlSettings{}).size();
    auto report = std::make_shared<ReportExcerpt>(head + kRowsFirst, kRowsWhole - kRowsFirst + totals);
    it = record_.written.emplace(path, std::move(report)).first;
    deleted_.erase(path);
  }
  record_.steps.push_back(step);
  reportCreated_ = true;
  return std::make_unique<HeldFile>(it->second, [this, path] { real_.probeReplace(path); },
                                    [this, path] { removeReport(path); });
}

void CheckPlatform::removeReport(const std::string& path) {
  record_.written.erase(path);  // the new report, which the run has let go of
  recordStep(record_, path, [&] {
    if (deleted_.count(path))
      throw Failure(FailureKind::FileNotFound, "cannot delete report " + visiblePath(path) + ": deleted already");
    real_.probeRemove(path);
  });
  deleted_.insert(path);
}

}  // namespace

int runCheck(Platform& platform, const Options& options) {
  RunNotes notes;
  CheckPlatform check(platform, notes, options.logPath);
  const int status = runStages(check, options, &notes);

  AccountFacts facts{options, notes, check.record(), status};
  facts.directory = platform.currentDirectory();
  facts.waitSeconds = std::chrono::duration_cast<std::chrono::seconds>(platform.waitBound).count();
  // The control file as it stands, for what the run does not say of it:
  // read in small pieces, as it is ten short lines.
  try {
    std::unique_ptr<ByteSource> control = platform.openPlain(kControlFileName);
    std::string bytes;
    char piece[4096];
    while (bytes.size() <= kControlLooked) {
      const std::size_t n = control->read(piece, std::min(sizeof piece, kControlLooked + 1 - bytes.size()));
      if (n == 0) break;
      bytes.append(piece, n);
    }
    facts.controlCut = bytes.size() > kControlLooked;
    bytes.resize(std::min(bytes.size(), kControlLooked));
    facts.controlBytes = std::move(bytes);
  } catch (const Failure&) {
    // The run's own line says why.
  } catch (const std::bad_alloc&) {
    // Not looked at: the account says that it cannot be read.
  }
  // Whether the report could be created, when the run ended before it tried.
  bool created = false;
  for (const CheckRecord::Step& step : check.record().steps) created = created || step.create;
  if (notes.controlRead && !created) {
    try {
      platform.probeCreate(reportPath(notes.settings));
    } catch (const Failure& f) {
      facts.reportProblem = f.what();
    } catch (const std::bad_alloc&) {
      facts.reportProblem = outOfMemory("looking at the report's directory").what();
    }
  }
  // The log, whether or not the run got to it: reading touches nothing.
  // One the run opened is surveyed as it was read; one it did not is read
  // here, unless it is a pipe or a device: its bytes would be gone for the
  // run, or never come and the check would wait.
  const FileType logType = options.logPath.empty() ? FileType::Missing
                                                    : platform.typeOf(options.logPath);
  if (check.surveying()) {
    try {
      facts.survey = check.finishSurvey();
    } catch (const Failure& f) {
      facts.surveyProblem = f.what();
    } catch (const std::bad_alloc&) {
      facts.surveyProblem = outOfMemory("surveying the log").what();
    }
  } else if (check.refusedStream()) {
    facts.logNotRead = std::string(describe(logType)) +
                       ", which the check does not read: its lines, the day's separator and "
                       "the sessions in it are not looked at";
  } else if (isStream(logType)) {
    facts.logNotPlain = true;
  } else if (!options.logPath.empty()) {
    try {
      std::unique_ptr<ByteSource> log = platform.openRead(options.logPath);
      facts.survey = surveyLog(*log, notes.separator);
    } catch (const Failure& f) {
      facts.surveyProblem = f.what();
    } catch (const std::bad_alloc&) {
      facts.surveyProblem = outOfMemory("surveying the log").what();
    }
  }

  // Whatever fails in making the account, the check ends as the run would.
  std::vector<Text> lines;
  try {
    lines = accountLines(facts);
  } catch (const std::bad_alloc&) {
    lines = {"dvisitor --check: the account could not be made: out of memory"};
  } catch (const std::exception& e) {
    lines = {"dvisitor --check: the account could not be made: " + visible(e.what())};
  }
  Console& console = platform.console();
  for (const Text& line : lines) console.textLine(line);
  for (const std::string& e : check.record().errors) platform.error(e);
  return status;
}

}  // namespace dvisitor
