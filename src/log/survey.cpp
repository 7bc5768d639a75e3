#include "log/survey.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "base/conversions.h"
#include "log/day_section.h"
#include "text/bytes.h"
#include "text/line_ends.h"
#include "text/line_reader.h"
#include "text/utf8_look.h"

namespace dvisitor {

/// The line rules of the line reader on bytes that come one at a time or
/// 64 at a time, keeping only what the survey needs: the number of lines
/// and the first 27 characters of each line that begins with a box line.
class LogSurveyor::Lines {
 public:
  Lines(LogSurvey& survey, const Text& separator)
      : survey_(survey), separator_(separator), ownKey_(dayKeyOf(separator)) {}

  void add(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t i = 0;
    for (; i + 64 <= bytes.size(); i += 64) {
      if (!plain64(p + i)) {
        for (std::size_t k = 0; k < 64; ++k) byte(p[i + k]);
      }
    }
    for (; i < bytes.size(); ++i) byte(p[i]);
  }

  /// The lines in all, the last one counted when bytes follow its start.
  void finish() {
    survey_.lines = lineEnds_ + (pending_ ? 1 : 0);
    survey_.crEndsALine = lineEnds_ > 0;
    survey_.lineFeed = lineFeed_;
  }

 private:
  /// One byte by the line rule.
  void byte(char c) {
    using namespace line_ends;
    lineFeed_ = lineFeed_ || c == kLf;
    if (afterEndCr_ && joinsLineEnd(c)) {
      afterEndCr_ = false;
      return;
    }
    afterEndCr_ = false;
    if (c == kCr && line_ends::crEndsLine(afterLf_)) {
      ++lineEnds_;
      afterEndCr_ = true;
      pending_ = textSeen_ = collecting_ = false;
      return;
    }
    pending_ = true;
    afterLf_ = c == kLf;
    if (c == kDropped) return;
    if (!textSeen_) {
      textSeen_ = pending_;
      collecting_ = c == kBox;
      start_.clear();
    }
    if (collecting_) {
      start_ += c;
      if (start_.size() == kCompared) {
        judge(start_, lineEnds_ + 1);
        collecting_ = false;
      }
    }
  }

  /// The 64 bytes at p as one, when none of them needs the byte rule:
  /// no box line, no NUL, no LF right before a CR, and no line's start
  /// being collected. Then every CR ends a line. False, and nothing done,
  /// otherwise.
  bool plain64(const char* p) {
    if (collecting_) return false;
    const bytes::Places64 places = bytes::placesOf64(p, '\r', '\n', kBox, '\0');
    const std::uint64_t cr = places.a, lf = places.b;
    if (places.cOrD != 0) return false;
    if ((((lf << 1) | std::uint64_t{afterLf_}) & cr) != 0) return false;
    lineFeed_ = lineFeed_ || lf != 0;
    lineEnds_ += static_cast<std::uint64_t>(bytes::bitCount(cr));
    constexpr std::uint64_t kLast = std::uint64_t{1} << 63;
    const bool endsInCr = (cr & kLast) != 0, endsInLf = (lf & kLast) != 0;
    // An LF last is a line end's when a CR, which ends a line here, is
    // just before it.
    const bool lfEndsLine = endsInLf && (cr & (kLast >> 1)) != 0;
    if (cr == 0) {
      pending_ = true;
    } else {
      const int after = std::countl_zero(cr);  // bytes after the last CR
      pending_ = after > 1 || (after == 1 && !lfEndsLine);
    }
    textSeen_ = pending_;
    afterEndCr_ = endsInCr;
    afterLf_ = endsInLf && !lfEndsLine;
    return true;
  }

  void judge(std::string_view start, std::uint64_t line) {
    if (survey_.separatorLine == 0 && opensDay(start, separator_)) survey_.separatorLine = line;
    const std::string_view key = separatorDayKey(start);
    if (key.empty()) return;
    ++survey_.separators;
    survey_.lastSeparatorLine = line;
    survey_.lastSeparatorKey = key;
    if (survey_.separatorLine != 0 && survey_.nextDayLine == 0 && key != ownKey_) {
      survey_.nextDayLine = line;
      survey_.nextDayKey = key;
    }
  }

  /// Every separator begins with it, and only so many characters count.
  static constexpr char kBox = kSeparatorRuleByte;
  static constexpr std::size_t kCompared = kSeparatorSize;

  LogSurvey& survey_;
  const Text& separator_;
  std::string_view ownKey_;
  std::uint64_t lineEnds_ = 0;
  bool lineFeed_ = false;    ///< an LF was seen
  bool afterEndCr_ = false;  ///< the last byte is a CR that ended a line
  bool afterLf_ = false;     ///< the last byte is an LF that is a character
  bool pending_ = false;     ///< a byte of a line not ended yet
  bool textSeen_ = false;    ///< ... that is not a NUL
  bool collecting_ = false;  ///< that line began with a box line
  Text start_;               ///< its first characters
};

LogSurveyor::LogSurveyor(const Text& separator)
    : lines_(std::make_unique<Lines>(survey_, separator)) {}

LogSurveyor::~LogSurveyor() = default;

void LogSurveyor::add(std::string_view bytes) {
  if (ended_) return;
  const std::string_view within = line_ends::withinFile(bytes);
  ended_ = within.size() < bytes.size();
  bytes = within;
  lines_->add(bytes);
  // Code page 866 text breaks UTF-8's form at its first letter.
  if (!utf8_.decided()) {
    utf8_.add(bytes);
    survey_.looksLikeUtf8 = utf8_.looksLikeUtf8();
  }
}

LogSurvey LogSurveyor::finish() {
  lines_->finish();
  return survey_;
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
  // "тФА" in code page 866: no word has it.
  while (reader.skipLinesWithout(start, {1, 2})) {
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
