#include "log/survey.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/conversions.h"
#include "log/day_section.h"
#include "text/line_ends.h"
#include "text/line_reader.h"
#include "text/utf8_look.h"

namespace dvisitor {

/// The bytes fed so far, as the line reader's source: after them, those
/// that put a line back where the last piece left it (the carry), then the
/// piece just added.
class LogSurveyor::Feed : public ByteSource {
 public:
  std::string carry;
  std::string_view piece;

  std::size_t read(char* buf, std::size_t size) override {
    std::size_t n = std::min(size, carry.size());
    std::memcpy(buf, carry.data(), n);
    carry.erase(0, n);
    const std::size_t m = std::min(size - n, piece.size());
    if (m > 0) std::memcpy(buf + n, piece.data(), m);
    piece.remove_prefix(m);
    return n + m;
  }
};

LogSurveyor::LogSurveyor(const Text& separator)
    : separator_(separator),
      feed_(std::make_unique<Feed>()),
      reader_(std::make_unique<LineReader>(*feed_)) {}

LogSurveyor::~LogSurveyor() = default;

void LogSurveyor::add(std::string_view bytes) {
  if (ended_) return;
  const std::string_view within = line_ends::withinFile(bytes);
  ended_ = within.size() < bytes.size();
  if (within.empty()) return;
  survey_.lineFeed = survey_.lineFeed || within.find(line_ends::kLf) != std::string_view::npos;
  // Code page 866 text breaks UTF-8's form at its first letter.
  if (!utf8_.decided()) {
    utf8_.add(within);
    survey_.looksLikeUtf8 = utf8_.looksLikeUtf8();
  }
  lastByte_ = within.back();
  feed_->piece = within;
  readLines(false);
}

LogSurvey LogSurveyor::finish() {
  readLines(true);
  return survey_;
}

void LogSurveyor::readLines(bool last) {
  using namespace line_ends;
  constexpr char kBox = kSeparatorRuleByte;  // every separator begins with it
  reader_->resume();
  while (!reader_->atEnd()) {
    const std::string_view line = reader_->readLineView(spare_);
    const bool box = !line.empty() && line.front() == kBox, empty = line.empty();
    if (box) head_.assign(line.substr(0, kSeparatorSize));
    const bool ended = reader_->lineEnded();
    // The line may go on in the next piece: it is put back for the reader
    // by the characters that count, and by what stands last, so that the
    // next bytes are read as they would be after it. Only an LF makes the
    // CR right after it a character, and a NUL, dropped, ends that.
    if (!last && !ended && reader_->atEnd()) {
      const bool afterLf = lastByte_ == kLf;
      if (box && head_.size() < kSeparatorSize)
        feed_->carry = head_ + (lastByte_ == kDropped ? std::string(1, kDropped) : "");
      else if (box)
        feed_->carry = head_ + (afterLf ? kLf : kDropped);
      else if (empty)
        feed_->carry = std::string(1, kDropped);  // NULs alone so far
      else
        feed_->carry = std::string("x") + (afterLf ? kLf : kDropped);
      return;
    }
    if (again_) {  // the line was counted before its CR's LF could be told
      again_ = false;
      continue;
    }
    ++survey_.lines;
    survey_.crEndsALine = survey_.crEndsALine || ended;
    if (box) judge(head_);
    // A CR last ends the line, and an LF first in the next piece joins it:
    // the CR is put back, and the empty line it ends there is not counted.
    if (!last && ended && lastByte_ == kCr && reader_->atEnd()) {
      feed_->carry = std::string(1, kCr);
      again_ = true;
      return;
    }
  }
}

void LogSurveyor::judge(std::string_view start) {
  const std::uint64_t line = survey_.lines;
  if (survey_.separatorLine == 0 && opensDay(start, separator_)) survey_.separatorLine = line;
  const std::string_view key = separatorDayKey(start);
  if (key.empty()) return;
  ++survey_.separators;
  survey_.lastSeparatorLine = line;
  survey_.lastSeparatorKey = key;
  if (survey_.separatorLine != 0 && survey_.nextDayLine == 0 && key != dayKeyOf(separator_)) {
    survey_.nextDayLine = line;
    survey_.nextDayKey = key;
  }
}

LogSurvey surveyLog(ByteSource& log, const Text& separator) {
  LogSurveyor surveyor(separator);
  const std::unique_ptr<char[]> block(new char[LineReader::kBlockSize]);
  while (!surveyor.ended()) {
    const std::size_t n = log.read(block.get(), LineReader::kBlockSize);
    if (n == 0) break;
    surveyor.add(std::string_view(block.get(), n));
  }
  return surveyor.finish();
}

std::string utf8SeparatorStart() {
  std::string s;
  for (std::size_t i = 0; i < kSeparatorRuleSize; ++i) s += "\xe2\x94\x80";
  return s + " ";
}

bool opensAsUtf8Separator(std::string_view line) {
  static const std::string start = utf8SeparatorStart();
  return line.substr(0, start.size()) == start;
}

bool holdsUtf8Separator(ByteSource& log) {
  static const std::string start = utf8SeparatorStart();
  LineReader reader(log);
  Text line;
  // The box line's second byte is "Ф" in code page 866, a capital seldom
  // written.
  while (reader.skipLinesWithout(start, 1)) {
    reader.readLine(line);
    if (opensAsUtf8Separator(line)) return true;
  }
  return false;
}

CodePage otherCodePageOfSeparators(ByteSource& log) {
  LineReader reader(log);
  Text spare;
  while (!reader.atEnd()) {
    const CodePage page = separatorCodePage(reader.readLineView(spare));
    if (page != CodePage::Cp866) return page;
  }
  return CodePage::Cp866;
}

std::uint64_t lineEndingAt(ByteSource& log, std::uint64_t offset) {
  const Text noDay = daySeparator(Text());  // only the lines count
  LogSurveyor surveyor(noDay);
  const std::unique_ptr<char[]> block(new char[LineReader::kBlockSize]);
  while (offset > 0 && !surveyor.ended()) {
    const std::size_t n = log.read(block.get(), std::min<std::uint64_t>(offset, LineReader::kBlockSize));
    if (n == 0) break;
    surveyor.add(std::string_view(block.get(), n));
    offset -= n;
  }
  return surveyor.finish().lines;
}

LogForm lookAtForm(const std::function<std::unique_ptr<ByteSource>()>& open,
                   const Text& separator) {
  LogForm form;
  form.survey = surveyLog(*open(), separator);
  if (form.survey.separators == 0 && form.survey.lines > 0) {
    form.utf8Separators = holdsUtf8Separator(*open());
    if (!form.utf8Separators) form.separatorPage = otherCodePageOfSeparators(*open());
  }
  return form;
}

std::string wrongForm(const LogForm& f, std::string_view shownPath) {
  std::string why;
  if (f.survey.lineFeed && !f.survey.crEndsALine)
    why = "no line of it ends in CR: its lines end in LF alone, and the log needs CR LF line "
          "ends " + convertsIt(Conversion::LineEnds, shownPath);
  if (f.utf8Separators)
    why += std::string(why.empty() ? "" : "; ") +
           "its separator lines are written in UTF-8, but the BBS writes code page 866 " +
           convertsIt(Conversion::FromUtf8, shownPath);
  const std::string page(codePageName(f.separatorPage));
  if (f.separatorPage == CodePage::Koi8R)
    why += std::string(why.empty() ? "" : "; ") + "its separator lines are written in " + page +
           ", but the BBS writes code page 866 " + convertsIt(Conversion::FromKoi8R, shownPath);
  if (f.separatorPage == CodePage::Windows1251)
    why += std::string(why.empty() ? "" : "; ") + "its separator lines are written in " + page +
           ", which has no box line, but the BBS writes code page 866: give the log the BBS "
           "writes, not a copy an editor saved";
  return why;
}

}  // namespace dvisitor
