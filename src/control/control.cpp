#include "control/control.h"

#include <array>

#include "base/failure.h"

namespace dvisitor {

ControlSettings readControlFile(LineReader& file) {
  ControlSettings s;
  const std::array<Text*, 10> fields = {
      &s.reportDir,   &s.excludedUser,   &s.frameColour, &s.headingColour,
      &s.nameColour,  &s.uploadColour,   &s.downloadColour,
      &s.timeColour,  nullptr,           &s.totalsColour};
  long lines = 0;
  while (!file.atEnd()) {
    for (Text* field : fields) {
      if (file.atEnd())
        throw Failure(FailureKind::PastEnd,
                      std::string(kControlFileName) + ": " + std::to_string(lines) +
                          (lines == 1 ? " line" : " lines") +
                          ", but it must hold groups of ten");
      Text line = file.readLine();
      ++lines;
      if (field) *field = std::move(line);
    }
  }
  return s;
}

Text reportPath(const ControlSettings& settings) {
  return join({settings.reportDir, "dvisitor.txt"});
}

}  // namespace dvisitor
