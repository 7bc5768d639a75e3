#include "log/survey.h"

#include <cstring>

#include "log/day_section.h"
#include "text/line_reader.h"
#include "text/utf8_look.h"

namespace dvisitor {

namespace {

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
    for (char c : bytes) {
      // A CR right after an LF is a character of the line.
      if (c == '\r' && previous_ != '\n') ++survey_.lineEndCrs;
      if (c == '\n') ++survey_.lineFeeds;
      previous_ = c;
    }
    utf8_.add(bytes);
    survey_.looksLikeUtf8 = utf8_.looksLikeUtf8();
    return n;
  }

 private:
  ByteSource& source_;
  LogSurvey& survey_;
  Utf8Look utf8_;
  char previous_ = 0;
  bool ended_ = false;
};

/// A separator's seventeen box lines and blank as UTF-8 writes them: the
/// box line is U+2500.
bool utf8SeparatorStart(std::string_view line) {
  constexpr std::string_view kBox = "\xe2\x94\x80";
  if (line.size() < 17 * kBox.size() + 1 || line[17 * kBox.size()] != ' ') return false;
  for (std::size_t i = 0; i < 17; ++i)
    if (line.substr(i * kBox.size(), kBox.size()) != kBox) return false;
  return true;
}

/// The log's bytes as they pass to the line reader, watched up to the
/// first 1Ah for a CR that ends a line (one that does not come right after
/// an LF) and for an LF: by the library's byte search, and each only until
/// one is seen.
class CrWatch : public ByteSource {
 public:
  explicit CrWatch(ByteSource& source) : source_(source) {}
  bool seenCr() const { return seenCr_; }
  bool seenLf() const { return seenLf_; }
  std::size_t read(char* buf, std::size_t size) override {
    const std::size_t n = source_.read(buf, size);
    if ((seenCr_ && seenLf_) || ended_ || n == 0) return n;
    std::size_t end = n;
    if (const void* eof = std::memchr(buf, '\x1a', n)) {
      end = static_cast<std::size_t>(static_cast<const char*>(eof) - buf);
      ended_ = true;
    }
    seenLf_ = seenLf_ || std::memchr(buf, '\n', end);
    for (const char* at = buf; !seenCr_ && (at = static_cast<const char*>(std::memchr(
                                               at, '\r', end - static_cast<std::size_t>(at - buf))));
         ++at) {
      const char before = at == buf ? previous_ : at[-1];
      seenCr_ = before != '\n';
    }
    if (end > 0) previous_ = buf[end - 1];
    return n;
  }

 private:
  ByteSource& source_;
  char previous_ = 0;
  bool seenCr_ = false;
  bool seenLf_ = false;
  bool ended_ = false;
};

const Text kBoxLines(17, '\xc4');
const std::string kUtf8BoxLines = [] {
  std::string s;
  for (int i = 0; i < 17; ++i) s += "\xe2\x94\x80";
  return s + " ";
}();

}  // namespace

LogForm formOf(const LogSurvey& s) {
  LogForm form;
  form.lines = s.lines > 0;
  form.lineEndCr = s.lineEndCrs > 0;
  form.lineFeed = s.lineFeeds > 0;
  form.separators = s.separators > 0;
  form.lastSeparatorKey = s.lastSeparatorKey;
  form.utf8Separators = s.separators == 0 && s.utf8Separators > 0;
  return form;
}

LogForm lookAtForm(const std::function<std::unique_ptr<ByteSource>()>& open) {
  LogForm form;
  {
    std::unique_ptr<ByteSource> log = open();
    CrWatch watched(*log);
    LineReader reader(watched);
    form.lines = !reader.atEnd();
    // As the run's own search, by the separator's first byte.
    const Text pattern = kBoxLines + " ";
    Text line;
    while (reader.skipLinesWithout(pattern, {0, 0})) {
      reader.readLine(line);
      const std::string_view key = separatorDayKey(line);
      if (key.empty()) continue;
      form.separators = true;
      form.lastSeparatorKey = key;
    }
    form.lineEndCr = watched.seenCr();
    form.lineFeed = watched.seenLf();
  }
  if (form.separators || !form.lines) return form;
  std::unique_ptr<ByteSource> log = open();
  LineReader reader(*log);
  Text line;
  // By the box line's second and third bytes: "тФА" is no Russian text.
  while (reader.skipLinesWithout(kUtf8BoxLines, {1, 2})) {
    reader.readLine(line);
    if (utf8SeparatorStart(line)) {
      form.utf8Separators = true;
      break;
    }
  }
  return form;
}

std::string wrongForm(const LogForm& f) {
  std::string why;
  if (f.lineFeed && !f.lineEndCr)
    why = "no line of it ends in CR: its lines end in LF alone, and the log needs CR LF line "
          "ends (unix2dos converts it)";
  if (f.utf8Separators)
    why += std::string(why.empty() ? "" : "; ") +
           "its separator lines are written in UTF-8, but the BBS writes code page 866 "
           "(iconv -f UTF-8 -t CP866 converts it)";
  return why;
}

LogSurvey surveyLog(ByteSource& log, const Text& separator) {
  LogSurvey survey;
  Watched watched(log, survey);
  LineReader reader(watched);
  const std::string_view ownKey = dayKeyOf(separator);
  Text line;
  while (!reader.atEnd()) {
    reader.readLine(line);
    ++survey.lines;
    if (survey.separatorLine == 0 && opensDay(line, separator)) {
      survey.separatorLine = survey.lines;
    }
    if (utf8SeparatorStart(line)) ++survey.utf8Separators;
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

}  // namespace dvisitor
