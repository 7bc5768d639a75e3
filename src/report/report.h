#pragma once
// The bulletin dvisitor.txt: a table in code page 866 box characters with
// a colour string from the control file before every frame line, bar and
// field. Rows and the totals row are 108 characters with their texts laid
// at fixed positions, which line up on the caller's screen when every
// colour string is three characters long.

#include <cstdint>
#include <vector>

#include "control/control.h"
#include "log/session.h"
#include "text/text.h"

namespace dvisitor {

struct ReportTotals {
  std::int64_t sessions = 0;
  std::int64_t uploadTotal = 0;
  std::int64_t downloadTotal = 0;
  std::int64_t minutesTotal = 0;
};

enum class Frame { Top, Middle, Bottom };

/// Nine blanks, the frame colour, then 61 box characters.
Text frameLine(Frame frame, const ControlSettings& settings);

/// Top frame line, heading line, middle frame line.
std::vector<Text> headLines(const ControlSettings& settings);

/// The rows of one report: the 108-character line for each session, laid
/// with the report's colour strings.
class RowFormat {
 public:
  /// Every row is this many characters.
  static constexpr std::size_t kWidth = 108;
  /// The name column's width: names are padded with blanks to it.
  static constexpr std::size_t kNameWidth = 18;

  explicit RowFormat(const ControlSettings& settings);
  /// The row for session into the kWidth characters at row, which on a
  /// failure may hold anything.
  void layRow(const Session& session, char* row) const;

 private:
  /// A field's overlay is its prefix (the colour strings and bar before
  /// the field's text) joined with the text.
  struct Field {
    std::size_t prefixSize;  ///< bounds the join by the text limit
    std::size_t at;          ///< where the text goes in the row (0-based)
    std::size_t room;        ///< how much of the text the overlay keeps
  };
  Field field(long start, long length, const Text& prefix);
  /// Fails when the field's overlay, prefix and text of size characters,
  /// would pass the text limit.
  static void checkJoin(const Field& field, std::size_t size);
  /// The field's text over the row at row.
  static void lay(char* row, const Field& field, std::string_view text);

  Text blank_;  ///< blanks, the bars and every field's prefix
  bool barFits_;
  Field name_, login_, upload_, download_, minutes_;
};

/// Fails with a message that names the control lines at fault when a
/// row or the totals row laid with these colour strings would pass the
/// text limit whatever the log holds: found before the previous report is
/// touched. (Frame lines and the heading line are written in pieces, so
/// no length of theirs fails.)
void checkLinesFit(const ControlSettings& settings);

/// Adds one session and its three numbers; an overflow leaves totals as
/// they were.
void addToTotals(ReportTotals& totals, const Session& session);

/// Middle frame line, totals row, bottom frame line.
std::vector<Text> totalsLines(const ReportTotals& totals,
                              const ControlSettings& settings);

}  // namespace dvisitor
