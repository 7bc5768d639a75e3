#pragma once
// The account of a check: what the run would do and why, as lines of code
// page 866 text in which no byte of the log or the control file is a
// control byte any more.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/survey.h"
#include "run/options.h"
#include "check/report_excerpt.h"
#include "run/run.h"
#include "text/text.h"

namespace dvisitor {

/// How much of the bulletin the account shows: a day of up to kRowsWhole
/// rows whole; a bigger one as its head, its first kRowsFirst rows, its
/// last kRowsLast rows and its totals.
inline constexpr std::size_t kRowsWhole = 40;
inline constexpr std::size_t kRowsFirst = 20;
inline constexpr std::size_t kRowsLast = 5;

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
  /// The files the run would leave written, by path: their first and
  /// last lines as they would be.
  std::map<std::string, std::shared_ptr<ReportExcerpt>> written;
  std::vector<std::string> screen;  ///< console lines (colours and clearing left out)
  std::vector<std::string> errors;  ///< lines for standard error
  /// What another run holds, when a run now would wait for it; else empty.
  std::string wouldWaitFor;
};

struct AccountFacts {
  AccountFacts(const Options& o, const RunNotes& r, const CheckRecord& c, int s)
      : options(o), run(r), check(c), status(s) {}
  const Options& options;
  const RunNotes& run;
  const CheckRecord& check;
  int status;                               ///< the run's exit status
  std::string directory;                    ///< the current one, where dvisitor.ctl is
  std::optional<std::string> controlBytes;  ///< the control file as it stands, if it can be read
  bool controlCut = false;                  ///< only its start is in controlBytes
  std::string reportProblem;                ///< why the report could not be created, when the run did not get there
  std::optional<LogSurvey> survey;
  std::string surveyProblem;                ///< why the log could not be read
  long long waitSeconds = 0;                ///< how long a run waits for another one
  bool logNotPlain = false;                 ///< a pipe or a device the run did not open
  std::string logNotRead;                   ///< why neither the run's stages nor the survey read it
};

std::vector<Text> accountLines(const AccountFacts& facts);

}  // namespace dvisitor
