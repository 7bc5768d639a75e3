/*
 * Turns the words of the command line into options, a usage error or an answer to a request, in
 * one pass from left to right. Each word is looked up in the option table, whose row stores its
 * own value in the options; a word without a row joins the path or is a mistake. The first mistake
 * or request word ends the pass, so order decides the outcome. dayOf comes afterwards, because the
 * pass knows no clock.
 */
#include "cli/arguments.h"

#include "cli/option_table.h"

namespace dvisitor {

namespace {

// Drops only the blank, not tabs, and only in front. The result points into s, so callers copy it
// into a string.
std::string_view dropBlanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

/// Whether word is one of the program's options, right or wrong in what
/// it holds: one of the table's names, or a value joined to its option by
/// '=' ("--date=", "--directory=x").
bool isOptionWord(std::string_view word, bool slashQuestion) {
  return optionWord(word, slashQuestion).row != nullptr;
}

constexpr std::string_view kSeeHelp = "; see dvisitor --help";

}  // namespace

Request requestOf(std::string_view word, bool slashQuestion) {
  const OptionWord option = optionWord(word, slashQuestion);
  if (!option.row || option.row->kind != OptionKind::Answer) return Request::Run;
  Options asked;
  // The row's setter runs on throwaway options, only to learn which request it sets.
  option.row->set(asked, option.name, {});
  return asked.request;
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
  // Kept apart from path.empty(), so that an empty first word still earns its blank: "a", "", "b"
  // become "a", two blanks, "b".
  bool pathWord = false;
  auto addToPath = [&](std::string_view word) {
    if (pathWord) path += ' ';
    path += word;
    pathWord = true;
  };
  // unspelt may be shorter than words; a word past its end counts as spelt.
  auto spelt = [&](std::size_t at) { return at >= unspelt.size() || !unspelt[at]; };
  auto fail = [&](std::string why) {
    std::string tail;
    bool options = false;
    // Looks at all the words, also those not read yet: "-x -- t.log" gets no logIfFile, because
    // "--" is an option.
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
    const OptionWord option = optionWord(word, slashQuestion);
    if (!option.row) {
      if (!word.empty() && word.front() == '-')
        return fail("unknown option " + std::string(word) + std::string(kSeeHelp) +
                    " (a log of that name is given as ./" + std::string(word) + ")");
      addToPath(word);
      continue;
    }
    const OptionRow& row = *option.row;
    std::string_view value = option.value;
    switch (row.kind) {
      case OptionKind::End:
        // The ++i steps over "--" itself.
        for (++i; i < words.size(); ++i) {
          if (!spelt(i)) return unspeltWord(i);
          addToPath(words[i]);
        }
        break;
      case OptionKind::Answer:
        // As GNU programs answer it: whatever stands beside it, unless a
        // mistake came first.
        reading.options = Options{};
        row.set(reading.options, option.name, {});
        return reading;
      case OptionKind::Value:
        if (!option.joined) {
          if (row.skipsEmptyWords)
            while (i + 1 < words.size() && words[i + 1].empty()) ++i;
          if (i + 1 < words.size()) {
            // Taken whatever it looks like: "-C --check" names a directory. With no word left, the
            // setter reports the lack.
            value = words[++i];
            if (!spelt(i)) return unspeltWord(i);
          }
        }
        [[fallthrough]];
      case OptionKind::Flag:
        if (std::string why = row.set(o, option.name, value); !why.empty())
          return fail(why + std::string(kSeeHelp));
        continue;
    }
    break;  // after "--", the words are all read
  }
  o.logPath = dropBlanks(path);
  return reading;
}

}  // namespace dvisitor
