#include "report/report.h"

namespace dvisitor {

namespace {
constexpr char kLine = '\xc4';            // ─
constexpr std::string_view kBar = "\xb3"; // │
constexpr std::size_t kRowWidth = 108;
constexpr int kColumnWidths[5] = {27, 10, 6, 6, 6};

struct Overlay {
  long start;
  long length;
  Text text;
};

Text layOver(std::initializer_list<Overlay> overlays) {
  Text line(kRowWidth, ' ');
  for (const Overlay& o : overlays) overlay(line, o.start, o.length, o.text);
  return line;
}
}  // namespace

Text frameLine(Frame frame, const ControlSettings& settings) {
  // left, junction, right for each kind of frame line
  static constexpr const char* kCorners[3] = {"\xda\xc2\xbf", "\xc3\xc5\xb4",
                                              "\xc0\xc1\xd9"};
  const char* c = kCorners[static_cast<int>(frame)];
  // Written as one line whatever the colour string's length, so this is not
  // bound by the text limit.
  Text line(9, ' ');
  line += settings.frameColour;
  line += c[0];
  for (int i = 0; i < 5; ++i) {
    line.append(kColumnWidths[i], kLine);
    line += i < 4 ? c[1] : c[2];
  }
  return line;
}

std::vector<Text> headLines(const ControlSettings& settings) {
  static constexpr const char* kHeadings[5] = {
      " \x88\xac\xef \xaf\xae\xab\xec\xa7\xae\xa2\xa0\xe2\xa5\xab\xef          ",  // " Имя пользователя          "
      "   \x82\xe5\xae\xa4   ",                                                        // "   Вход   "
      "  UL  ",
      "  DL  ",
      " \x8c\xa8\xad. ",                                                              // " Мин. "
  };
  Text heading(9, ' ');
  for (const char* h : kHeadings) {
    heading += settings.frameColour;
    heading += kBar;
    heading += settings.headingColour;
    heading += h;
  }
  heading += settings.frameColour;
  heading += kBar;
  return {frameLine(Frame::Top, settings), heading,
          frameLine(Frame::Middle, settings)};
}

Text rowLine(const SessionRecord& r, const ControlSettings& s) {
  const Text& F = s.frameColour;
  const Text bar = join({F, kBar});
  return layOver({
      {10, 33, join({F, kBar, " ", s.nameColour, r.name})},
      {44, 4, bar},
      {49, 11, join({s.timeColour, r.loginTime})},
      {61, 4, bar},
      {66, 8, join({s.uploadColour, r.upload})},
      {74, 4, bar},
      {79, 8, join({s.downloadColour, r.download})},
      {87, 4, bar},
      {92, 8, join({s.timeColour, r.minutes})},
      {100, 4, bar},
  });
}

void addToTotals(ReportTotals& totals, const SessionRecord& r) {
  ReportTotals t = totals;
  t.sessions = addRounded(t.sessions, 1);
  t.uploadTotal = addRounded(t.uploadTotal, r.uploadValue);
  t.downloadTotal = addRounded(t.downloadTotal, r.downloadValue);
  t.minutesTotal = addRounded(t.minutesTotal, r.minutesValue);
  totals = t;
}

std::vector<Text> totalsLines(const ReportTotals& t, const ControlSettings& s) {
  const Text& S = s.totalsColour;
  const Text bar = join({s.frameColour, kBar});
  // "Всего входов:"
  const std::string_view kAll = "\x82\xe1\xa5\xa3\xae \xa2\xe5\xae\xa4\xae\xa2:";
  Text row = layOver({
      {10, 4, bar},
      {15, 19, join({S, kAll})},
      {31, 16, join({S, numberText(t.sessions)})},
      {47, 4, bar},
      {55, 5, join({S, "--"})},
      {64, 4, bar},
      {68, 9, join({S, numberText(t.uploadTotal)})},
      {77, 4, bar},
      {81, 9, join({S, numberText(t.downloadTotal)})},
      {90, 8, bar},
      {94, 9, join({S, numberText(t.minutesTotal)})},
      {103, 4, bar},
  });
  return {frameLine(Frame::Middle, s), row, frameLine(Frame::Bottom, s)};
}

}  // namespace dvisitor
