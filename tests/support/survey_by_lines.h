#pragma once
// The log's survey by its plain rule, the yardstick for the survey fed in
// pieces (log/survey.h): every line of the whole log read by the line
// reader and judged, and the bytes looked at as they pass to it.

#include <string>
#include <string_view>

#include "base/files.h"
#include "log/day_section.h"
#include "log/survey.h"
#include "text/line_reader.h"
#include "text/utf8_look.h"

namespace dvisitor::testing_support {

/// The log's bytes as they pass to the line reader, looked at up to the
/// first 1Ah, where the file ends.
class Watched : public ByteSource {
 public:
  Watched(ByteSource& source, LogSurvey& survey) : source_(source), survey_(survey) {}
  std::size_t read(char* buf, std::size_t size) override {
    const std::size_t n = source_.read(buf, size);
    if (ended_) return n;
    std::string_view bytes(buf, n);
    if (const std::size_t eof = bytes.find('\x1a'); eof != std::string_view::npos) {
      bytes = bytes.substr(0, eof);
      ended_ = true;
    }
    // A CR right after an LF is a character of the line; any other ends
    // one. One such CR is enough to know.
    for (std::size_t at = 0; !survey_.crEndsALine && at < bytes.size(); ++at) {
      at = bytes.find('\r', at);
      if (at == std::string_view::npos) break;
      const char before = at > 0 ? bytes[at - 1] : previous_;
      survey_.crEndsALine = before != '\n';
    }
    if (!bytes.empty()) previous_ = bytes.back();
    survey_.lineFeed = survey_.lineFeed || bytes.find('\n') != std::string_view::npos;
    // Code page 866 text breaks UTF-8's form at its first letter.
    if (!utf8_.decided()) {
      utf8_.add(bytes);
      survey_.looksLikeUtf8 = utf8_.looksLikeUtf8();
    }
    return n;
  }

 private:
  ByteSource& source_;
  LogSurvey& survey_;
  Utf8Look utf8_;
  char previous_ = 0;
  bool ended_ = false;
};

inline LogSurvey surveyLogByLines(ByteSource& log, const Text& separator) {
  LogSurvey survey;
  Watched watched(log, survey);
  LineReader reader(watched);
  const std::string_view ownKey = dayKeyOf(separator);
  Text spare;
  while (!reader.atEnd()) {
    const std::string_view line = reader.readLineView(spare);
    ++survey.lines;
    // Every separator begins with a box line.
    if (line.empty() || line.front() != kSeparatorRuleByte) continue;
    if (survey.separatorLine == 0 && opensDay(line, separator)) {
      survey.separatorLine = survey.lines;
    }
    const std::string_view key = separatorDayKey(line);
    if (key.empty()) continue;
    ++survey.separators;
    survey.lastSeparatorLine = survey.lines;
    survey.lastSeparatorKey = key;
    if (survey.separatorLine != 0 && survey.nextDayLine == 0 && key != ownKey) {
      survey.nextDayLine = survey.lines;
      survey.nextDayKey = key;
    }
  }
  return survey;
}

/// Whether a line of the log begins as a separator written in UTF-8:
/// every line read and judged.
inline bool holdsUtf8SeparatorByLines(ByteSource& log) {
  LineReader reader(log);
  Text line;
  while (!reader.atEnd()) {
    reader.readLine(line);
    if (opensAsUtf8Separator(line)) return true;
  }
  return false;
}

}  // namespace dvisitor::testing_support
