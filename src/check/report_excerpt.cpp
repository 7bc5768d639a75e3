/*
 * Cuts a stream of bytes into lines at CR LF as it arrives and keeps only the first lines, the
 * last lines and the counts. add() gathers bytes in open_; endLine() files the finished line in
 * firstLines_ until that is full, then in ring_, where the newest replaces the oldest. The open
 * line and its last byte outlive a call, so a CR and its LF may come in different pieces.
 */
#include "check/report_excerpt.h"

#include <algorithm>

namespace dvisitor {

ReportExcerpt::ReportExcerpt(std::size_t first, std::size_t last) : first_(first), last_(last) {
  ring_.reserve(last);
}

void ReportExcerpt::add(std::string_view bytes) {
  bytes_ += bytes.size();
  if (start_.size() < kStartKept) start_.append(bytes.substr(0, kStartKept - start_.size()));
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, lf);
    if (open_.bytes.size() < kLineKept)
      open_.bytes.append(piece.substr(0, kLineKept - open_.bytes.size()));
    open_.size += piece.size();
    // Remembered even when the byte itself is not kept, or the end of a line longer than kLineKept
    // would be missed.
    if (!piece.empty()) openLast_ = piece.back();
    if (lf == std::string_view::npos) return;
    bytes.remove_prefix(lf + 1);
    if (open_.size > 0 && openLast_ == '\r') {
      // The CR is the line's end, not a character of it.
      if (open_.bytes.size() == open_.size) open_.bytes.pop_back();
      --open_.size;
      endLine();
    } else {
      // An LF alone is a character of the line (a name may hold one).
      if (open_.bytes.size() < kLineKept) open_.bytes.push_back('\n');
      ++open_.size;
      openLast_ = '\n';
    }
  }
}

void ReportExcerpt::endLine() {
  if (ended_ < first_) {
    firstLines_.push_back(open_);
  } else if (ring_.size() < last_) {
    ring_.push_back(open_);
  } else if (last_ > 0) {
    // The slot's room is used again: no allocation per line.
    ring_[next_].bytes.assign(open_.bytes);
    ring_[next_].size = open_.size;
    next_ = (next_ + 1) % last_;
  }
  ++ended_;
  open_.bytes.clear();
  open_.size = 0;
  openLast_ = 0;
}

std::vector<ReportExcerpt::Line> ReportExcerpt::firstLines() const {
  std::vector<Line> lines = firstLines_;
  if (open_.size > 0 && ended_ < first_) lines.push_back(open_);
  return lines;
}

std::vector<ReportExcerpt::Line> ReportExcerpt::lastLines() const {
  std::vector<Line> lines;
  // While the ring fills, next_ is 0 and the order is that of arrival. Full with 3 slots and next_
  // at 1, it is read 1, 2, 0.
  for (std::size_t i = 0; i < ring_.size(); ++i) lines.push_back(ring_[(next_ + i) % ring_.size()]);
  if (open_.size > 0 && ended_ >= first_) lines.push_back(open_);
  // A full ring and an open line make one too many, so the oldest goes.
  if (lines.size() > last_) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(last_));
  return lines;
}

}  // namespace dvisitor
