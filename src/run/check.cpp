#include "run/check.h"

#include "base/failure.h"
#include "base/visible.h"
#include "control/control.h"
#include "log/survey.h"
#include "run/account.h"
#include "run/run.h"

namespace dvisitor {

namespace {

/// The report as the run would write it, kept in memory.
class HeldFile : public OutputFile {
 public:
  explicit HeldFile(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
  void write(std::string_view bytes) override { bytes_->append(bytes); }
  void close() override {}

 private:
  std::shared_ptr<std::string> bytes_;
};

/// A file the run would have written, read back (a log that is the report).
class HeldSource : public ByteSource {
 public:
  explicit HeldSource(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buf, std::size_t size) override {
    StringSource rest(std::string_view(*bytes_).substr(std::min(pos_, bytes_->size())));
    const std::size_t n = rest.read(buf, size);
    pos_ += n;
    return n;
  }

 private:
  std::shared_ptr<std::string> bytes_;
  std::size_t pos_ = 0;
};

/// A file whose bytes are gone once read, or that may make its reader
/// wait: a check does not open it.
bool isStream(FileType type) {
  return type == FileType::Pipe || type == FileType::Device || type == FileType::Socket ||
         type == FileType::Other;
}

/// The control file is ten short lines: more than this is not looked at.
constexpr std::size_t kControlLooked = 1 << 20;

}  // namespace

std::unique_ptr<ByteSource> CheckPlatform::openRead(const std::string& path) {
  if (auto it = record_.written.find(path); it != record_.written.end())
    return std::make_unique<HeldSource>(it->second);
  if (deleted_.count(path))
    throw Failure(FailureKind::FileNotFound, "cannot open " + path + ": the run has deleted it");
  if (const FileType type = real_.typeOf(path); isStream(type))
    throw Failure(FailureKind::Io, "cannot look at " + path + ": " + describe(type) +
                                       ", which only the run itself may read; what the run "
                                       "finds in it, and how it ends, cannot be foreseen");
  return real_.openRead(path);
}

std::unique_ptr<OutputFile> CheckPlatform::createNew(const std::string& path) {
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
    it = record_.written.emplace(path, std::make_shared<std::string>()).first;
    deleted_.erase(path);
  }
  record_.steps.push_back(step);
  return std::make_unique<HeldFile>(it->second);
}

void CheckPlatform::remove(const std::string& path) {
  CheckRecord::Step step{false, path, CheckRecord::Outcome::Done, {}};
  if (record_.written.erase(path) == 0) {
    try {
      if (deleted_.count(path))
        throw Failure(FailureKind::FileNotFound, "cannot delete report " + path + ": deleted already");
      real_.probeRemove(path);
    } catch (const Failure& f) {
      step.outcome = f.kind() == FailureKind::FileNotFound ? CheckRecord::Outcome::Missing
                                                           : CheckRecord::Outcome::Refused;
      step.message = f.what();
      record_.steps.push_back(step);
      throw;
    }
  }
  deleted_.insert(path);
  record_.steps.push_back(step);
}

int runCheck(Platform& platform, const Options& options) {
  CheckPlatform check(platform);
  RunNotes notes;
  const int status = runStages(check, options, &notes);

  AccountFacts facts{options, notes, check.record(), status};
  facts.directory = platform.currentDirectory();
  // The control file as it stands, for what the run does not say of it.
  try {
    std::unique_ptr<ByteSource> control = platform.openPlain(kControlFileName);
    std::string bytes(kControlLooked + 1, '\0');
    std::size_t size = 0;
    while (size < bytes.size()) {
      const std::size_t n = control->read(bytes.data() + size, bytes.size() - size);
      if (n == 0) break;
      size += n;
    }
    facts.controlCut = size > kControlLooked;
    bytes.resize(std::min(size, kControlLooked));
    facts.controlBytes = std::move(bytes);
  } catch (const Failure&) {
    // The run's own line says why.
  }
  // Whether the report could be created, when the run ended before it tried.
  bool created = false;
  for (const CheckRecord::Step& step : check.record().steps) created = created || step.create;
  if (notes.controlRead && !created) {
    try {
      platform.probeCreate(reportPath(notes.settings));
    } catch (const Failure& f) {
      facts.reportProblem = f.what();
    }
  }
  // The log, whether or not the run got to it: reading touches nothing.
  // A pipe's bytes are gone once read, and a device's may never end.
  const FileType logType = options.logPath.empty() ? FileType::Missing
                                                    : platform.typeOf(options.logPath);
  if (isStream(logType)) {
    facts.logNotRead = std::string(describe(logType)) +
                          ", which the check does not read: its lines, the day's separator "
                          "and the sessions in it are not looked at";
  } else if (!options.logPath.empty() && logType != FileType::Plain) {
    facts.surveyProblem = "no plain file of that name, which could be read a second time";
  } else if (!options.logPath.empty()) {
    try {
      std::unique_ptr<ByteSource> log = platform.openRead(options.logPath);
      facts.survey = surveyLog(*log, notes.separator);
    } catch (const Failure& f) {
      facts.surveyProblem = f.what();
    }
  }

  // Whatever fails in making the account, the check ends as the run would.
  std::vector<Text> lines;
  try {
    lines = accountLines(facts);
  } catch (const std::exception& e) {
    lines = {"dvisitor --check: the account could not be made: " + visible(e.what())};
  }
  Console& console = platform.console();
  for (const Text& line : lines) console.textLine(line);
  for (const std::string& e : check.record().errors) platform.error(e);
  if (!console.finish()) {
    platform.error("cannot write to standard output");
    return status == 0 ? 1 : status;
  }
  return status;
}

}  // namespace dvisitor
