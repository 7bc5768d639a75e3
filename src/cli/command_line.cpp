#include "cli/command_line.h"

#include "base/failure.h"
#include "check/check.h"
#include "cli/arguments.h"
#include "run/run.h"
#include "cli/usage.h"

namespace dvisitor {

namespace {

int run(Platform& platform, TailReading reading) {
  if (!reading.usageError.empty()) {
    // Before anything else: a mistake in the options touches no file.
    // Kept on purpose: a file of the whole tail's name is the log, as it
    // always was, where no word of the tail is an option.
    if (reading.logIfFile.empty() || !platform.isPlainFile(reading.logIfFile)) {
      platform.error(reading.usageError);
      return 2;
    }
    Options run;  // a plain run of the log the whole tail names
    run.logPath = reading.logIfFile;
    reading = TailReading{run, {}, {}};
  }
  // As if started there: the control file, the report and a relative log
  // path are all taken from the last directory. One that cannot be
  // entered ends the program before any file is looked at.
  for (const std::string& dir : reading.options.directories) {
    try {
      platform.changeDirectory(dir);
    } catch (const Failure& f) {
      platform.error(f.what());
      return 1;
    }
  }
  // A day named by a word is read off the clock the run reads, once.
  const Options options = reading.options.dateWord == DateWord::None
                              ? reading.options
                              : dayOf(reading.options, platform.today());
  switch (options.request) {
    case Request::Help:
    case Request::Version: return answer(platform, options.request);
    case Request::Check:
    case Request::Run: break;
  }
  int status = options.request == Request::Check ? runCheck(platform, options)
                                                 : runStages(platform, options);
  // A run that failed has said why already: its line stays the only one.
  if (!platform.console().finish()) {
    if (status == 0) platform.error("cannot write to standard output");
    status = 1;
  }
  return status;
}

}  // namespace

int run(Platform& platform, const CommandArguments& arguments) {
  // Each argument is a word: a blank inside one begins no option.
  return run(platform, readArguments({arguments.words.begin(), arguments.words.end()},
                                     kSlashQuestion, arguments.unspelt));
}

int run(Platform& platform, const std::vector<std::string>& arguments) {
  return run(platform, CommandArguments{arguments, {}});
}

}  // namespace dvisitor
