#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/arguments.h"
#include "cli/usage.h"

namespace dvisitor {
namespace {

/// Every name of every row, and the joined form of each Value, is read as
/// that row; a word that only begins like a name is none.
TEST(OptionTable, EachNameIsReadAsItsRow) {
  for (bool slash : {false, true}) {
    for (const OptionRow& row : optionRows()) {
      const std::string longName(row.longName);
      for (std::string_view name : {row.longName, row.shortName, row.slashName}) {
        if (name.empty()) continue;
        const OptionWord w = optionWord(name, slash);
        const bool named = slash || name != row.slashName;
        EXPECT_EQ(w.row, named ? &row : nullptr) << name << " slash " << slash;
        EXPECT_FALSE(w.joined) << name;
      }
      const std::string joinedWord = longName + "=x";  // the views of joined point into it
      const OptionWord joined = optionWord(joinedWord, slash);
      if (row.kind == OptionKind::Value) {
        EXPECT_EQ(joined.row, &row) << longName;
        EXPECT_TRUE(joined.joined);
        EXPECT_EQ(joined.name, row.longName);
        EXPECT_EQ(joined.value, "x");
        EXPECT_EQ(optionWord(longName + "=", slash).value, "") << longName;
      } else {
        EXPECT_EQ(joined.row, nullptr) << longName << "=x";
      }
      EXPECT_EQ(optionWord(longName + "x", slash).row, nullptr) << longName << "x";
      if (!row.shortName.empty()) {
        EXPECT_EQ(optionWord(std::string(row.shortName) + "x", slash).row, nullptr) << row.shortName;
        EXPECT_EQ(optionWord(std::string(row.shortName) + "=x", slash).row, nullptr) << row.shortName;
      }
    }
  }
}

/// The kinds hold what the reader and --help take from them: a Value has a
/// value's name and a setter, "--" has none, and only an option with a
/// long name can be shown beside the one before it.
TEST(OptionTable, RowsAreWhole) {
  ASSERT_FALSE(optionRows().empty());
  EXPECT_FALSE(optionRows().front().besidePrevious);
  for (const OptionRow& row : optionRows()) {
    EXPECT_TRUE(row.longName.starts_with("--")) << row.longName;
    EXPECT_EQ(row.valueName.empty(), row.kind != OptionKind::Value) << row.longName;
    EXPECT_EQ(row.set == nullptr, row.kind == OptionKind::End) << row.longName;
    EXPECT_FALSE(row.help.empty()) << row.longName;
    EXPECT_FALSE(row.help.ends_with('\n')) << row.longName;
    if (row.kind == OptionKind::Answer) {
      Options asked;
      row.set(asked, row.longName, {});
      EXPECT_EQ(requestOf(row.longName, false), asked.request) << row.longName;
      EXPECT_NE(asked.request, Request::Run) << row.longName;
    }
  }
}

/// --help shows each row's names, a Value's joined form too, and each
/// line of its help, on both systems (the lines as the table breaks them).
TEST(OptionTable, HelpShowsEveryRow) {
  for (bool slash : {false, true}) {
    std::string text;
    for (const std::string& line : usageLines(slash)) text += line + "\n";
    for (const OptionRow& row : optionRows()) {
      for (std::string_view name : {row.longName, row.shortName, slash ? row.slashName : ""})
        EXPECT_NE(text.find(name), std::string::npos) << name;
      if (row.kind == OptionKind::Value) {
        const std::string joined = std::string(row.longName) + "=" + std::string(row.valueName);
        EXPECT_NE(text.find(joined), std::string::npos) << joined;
      }
      std::string_view help = row.help;
      for (std::size_t end; !help.empty(); help.remove_prefix(end == help.npos ? help.size() : end + 1)) {
        end = help.find('\n');
        const std::string line(help.substr(0, end));
        EXPECT_NE(text.find(line), std::string::npos) << line;
      }
    }
  }
}

}  // namespace
}  // namespace dvisitor
