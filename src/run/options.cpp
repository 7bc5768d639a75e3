/*
 * Reads the command line as one string, the tail, into a request, a day and a log path.
 * commandTail joins the arguments with blanks, readTail takes options off the front until a word
 * is none, and what is left is the path, blanks included. A day given as a word stays a word until
 * dayOf turns it into a date. Errors come back in the reading, not as exceptions.
 */
#include "run/options.h"

#include <cstdio>

namespace dvisitor {

namespace {

// Only the blank itself counts, not a tab; a string of nothing but blanks gives an empty view.
std::string_view dropBlanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

// Without a blank, find gives npos and substr takes the whole string.
std::string_view firstWord(std::string_view s) { return s.substr(0, s.find(' ')); }

/// Whether word alone would be answered without a run (--help, --version).
bool isRequestWord(std::string_view word, bool slashQuestion) {
  return requestOf(word, slashQuestion) != Request::Run;
}

constexpr std::string_view kSeeHelp = "; see dvisitor --help";

}  // namespace

std::string commandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) {
    // Compares addresses, not values, so equal arguments still get their blank: "a", "a" gives "a
    // a".
    if (&argument != &arguments.front()) tail += ' ';
    tail += argument;
  }
  return tail;
}

Request requestOf(std::string_view tail, bool slashQuestion) {
  if (tail == "--help" || tail == "-h" || (slashQuestion && tail == "/?")) return Request::Help;
  if (tail == "--version") return Request::Version;
  return Request::Run;
}

std::optional<Date> parseDate(std::string_view t) {
  // The length is tested first, because the indexes after it rely on it.
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      value = value * 10 + (t[i] - '0');
    }
    return true;
  };
  Date d{};
  // Digits alone make no date: 2026-13-01 passes as numbers with month 13 and is left to realDate.
  if (!number(0, 4, d.year) || !number(5, 2, d.month) || !number(8, 2, d.day)) return std::nullopt;
  if (!realDate(d)) return std::nullopt;
  return d;
}

std::string dateText(const Date& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string_view dateWordText(DateWord word) {
  switch (word) {
    case DateWord::Today: return "today";
    case DateWord::Yesterday: return "yesterday";
    case DateWord::None: break;
  }
  return {};
}

// The word today sets the date as well, and a run with a date stops at another day's separator,
// while one without reads to the log's end.
Options dayOf(Options options, const Date& today) {
  switch (options.dateWord) {
    case DateWord::Today: options.date = today; break;
    case DateWord::Yesterday: options.date = dayBefore(today); break;
    case DateWord::None: break;
  }
  return options;
}

TailReading readTail(std::string_view tail, bool slashQuestion) {
  TailReading reading;
  Options& o = reading.options;
  o.request = requestOf(tail, slashQuestion);
  // The match is with the whole tail. With a blank before it, "--help" is no request here and
  // becomes a log path below.
  if (o.request != Request::Run) return reading;
  std::string_view rest = dropBlanks(tail);
  // A request word with more after it has always been a log path.
  if (isRequestWord(firstWord(rest), slashQuestion)) {
    o.logPath = rest;
    return reading;
  }
  // Resets the options, so that nothing read before the error stays in force, and keeps the whole
  // tail as a possible log path.
  auto fail = [&](std::string why) {
    reading.options = Options{};
    reading.usageError = std::move(why);
    reading.logIfFile = dropBlanks(tail);
    return reading;
  };
  // The second test lets in "/?", which has no leading dash.
  while (!rest.empty() && (rest.front() == '-' || isRequestWord(firstWord(rest), slashQuestion))) {
    const std::string_view word = firstWord(rest);
    rest = dropBlanks(rest.substr(word.size()));
    // The word is already taken off, so "-- --check" leaves "--check" as the path.
    if (word == "--") break;
    if (word == "--check") {
      o.request = Request::Check;
    } else if (word == "--date" || word.substr(0, 7) == "--date=") {
      // A date and a word both count as the first one.
      if (o.date || o.dateWord != DateWord::None) return fail("--date is given twice" + std::string(kSeeHelp));
      std::string_view text;
      if (word == "--date") {
        text = firstWord(rest);
        rest = dropBlanks(rest.substr(text.size()));
      } else {
        text = word.substr(7);
      }
      if (text.empty())
        return fail("--date needs a date, written YYYY-MM-DD, or yesterday or today" +
                    std::string(kSeeHelp));
      if (text == dateWordText(DateWord::Yesterday)) {
        o.dateWord = DateWord::Yesterday;
      } else if (text == dateWordText(DateWord::Today)) {
        o.dateWord = DateWord::Today;
      } else if (!(o.date = parseDate(text))) {
        return fail("--date " + std::string(text) +
                    ": no such date; it is written YYYY-MM-DD, or yesterday or today" +
                    std::string(kSeeHelp));
      }
    } else if (isRequestWord(word, slashQuestion)) {
      return fail(std::string(word) + " goes alone, without other options" +
                  std::string(kSeeHelp));
    } else {
      return fail("unknown option " + std::string(word) + std::string(kSeeHelp) +
                  " (a log of that name is given as ./" + std::string(word) + ")");
    }
  }
  o.logPath = rest;
  return reading;
}

}  // namespace dvisitor
