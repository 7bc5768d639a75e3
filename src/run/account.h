#pragma once
// The account of a check: what the run would do and why, as lines of code
// page 866 text in which no byte of the log or the control file is a
// control byte any more.

#include <optional>
#include <string>
#include <vector>

#include "log/survey.h"
#include "run/check.h"
#include "run/options.h"
#include "run/run.h"
#include "text/text.h"

namespace dvisitor {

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
  std::string logNotRead;                   ///< why the check did not read the log
};

std::vector<Text> accountLines(const AccountFacts& facts);

}  // namespace dvisitor
