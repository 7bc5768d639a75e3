#include "cli/arguments.h"

namespace dvisitor {

namespace {

std::string_view dropBlanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

/// Whether word alone would be answered without a run (--help, --version).
bool isRequestWord(std::string_view word, bool slashQuestion) {
  return requestOf(word, slashQuestion) != Request::Run;
}

/// Whether word is one of the program's options, right or wrong in what
/// it holds: "--", a request word, --check, -C, --directory, --date, or
/// --directory= or --date= with anything after.
bool isOptionWord(std::string_view word, bool slashQuestion) {
  return word == "--" || isRequestWord(word, slashQuestion) || word == "--check" ||
         word == "-C" || word == "--directory" || word.substr(0, 12) == "--directory=" ||
         word == "--date" || word.substr(0, 7) == "--date=";
}

constexpr std::string_view kSeeHelp = "; see dvisitor --help";

}  // namespace

Request requestOf(std::string_view tail, bool slashQuestion) {
  if (tail == "--help" || tail == "-h" || (slashQuestion && tail == "/?")) return Request::Help;
  if (tail == "--version") return Request::Version;
  return Request::Run;
}

Options dayOf(Options options, const Date& today) {
  switch (options.dateWord) {
    case DateWord::Today: options.date = today; break;
    case DateWord::Yesterday: options.date = dayBefore(today); break;
    case DateWord::None: break;
  }
  return options;
}

TailReading readArguments(const std::vector<std::string_view>& words, bool slashQuestion,
                          const std::vector<bool>& unspelt) {
  TailReading reading;
  Options& o = reading.options;
  // The path: the words that are no options, joined as the tail joins
  // them, leading blanks dropped.
  std::string path;
  bool pathWord = false;
  auto addToPath = [&](std::string_view word) {
    if (pathWord) path += ' ';
    path += word;
    pathWord = true;
  };
  auto spelt = [&](std::size_t at) { return at >= unspelt.size() || !unspelt[at]; };
  auto fail = [&](std::string why) {
    std::string tail;
    bool options = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i > 0) tail += ' ';
      tail += words[i];
      options = options || isOptionWord(words[i], slashQuestion) || !spelt(i);
    }
    reading.options = Options{};
    reading.usageError = std::move(why);
    if (!options) reading.logIfFile = dropBlanks(tail);
    return reading;
  };
  auto unspeltWord = [&](std::size_t at) {
    return fail(std::string(words[at]) +
                ": code page 866 has no character for each ? in this argument, and the program "
                "takes its paths in code page 866; rename the file or the directory, or give its "
                "short name (dir /x shows it)");
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (!spelt(i)) return unspeltWord(i);
    if (word == "--") {
      for (++i; i < words.size(); ++i) {
        if (!spelt(i)) return unspeltWord(i);
        addToPath(words[i]);
      }
      break;
    }
    if (isRequestWord(word, slashQuestion)) {
      // As GNU programs answer it: whatever stands beside it, unless a
      // mistake came first.
      reading.options = Options{};
      reading.options.request = requestOf(word, slashQuestion);
      return reading;
    } else if (word == "--check") {
      o.request = Request::Check;
    } else if (word == "-C" || word == "--directory" || word.substr(0, 12) == "--directory=") {
      // As GNU tar and make take it: -C DIR, --directory DIR or
      // --directory=DIR; each one after the first is taken from the one
      // before.
      // An empty directory is a mistake in either form: the word after
      // an empty one is no directory of its.
      const bool joined = word.substr(0, 12) == "--directory=";
      std::string_view dir = joined ? word.substr(12) : std::string_view();
      if (!joined && i + 1 < words.size()) {
        dir = words[++i];
        if (!spelt(i)) return unspeltWord(i);
      }
      if (dir.empty())
        return fail(std::string(joined ? "--directory" : word) + " needs a directory" +
                    std::string(kSeeHelp));
      o.directories.emplace_back(dir);
    } else if (word == "--date" || word.substr(0, 7) == "--date=") {
      if (o.date || o.dateWord != DateWord::None) return fail("--date is given twice" + std::string(kSeeHelp));
      std::string_view text = word.substr(word == "--date" ? word.size() : 7);
      if (word == "--date") {
        // The next word, past the empty ones that blanks leave in a tail.
        while (i + 1 < words.size() && words[i + 1].empty()) ++i;
        if (i + 1 < words.size()) text = words[++i];
        if (!spelt(i)) return unspeltWord(i);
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
    } else if (!word.empty() && word.front() == '-') {
      return fail("unknown option " + std::string(word) + std::string(kSeeHelp) +
                  " (a log of that name is given as ./" + std::string(word) + ")");
    } else {
      addToPath(word);
    }
  }
  o.logPath = dropBlanks(path);
  return reading;
}

}  // namespace dvisitor
