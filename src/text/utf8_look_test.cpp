#include "text/utf8_look.h"

#include <gtest/gtest.h>

#include "support/cp866.h"

namespace dvisitor {
namespace {

TEST(Utf8Look, ConvertedTextLooksLikeUtf8AndCodePage866DoesNot) {
  using testing_support::cp866;
  struct Case {
    std::string bytes;
    bool utf8;
  };
  // Plain ASCII is false because no sequence was ever completed. In "\xd0\xd0" the second byte
  // breaks the first sequence and opens another that stays pending.
  const Case cases[] = {
      {"  10:05:20 Иван закончил работу: 15 мин., 120/5", true},
      {cp866("  10:05:20 Иван закончил работу: 15 мин., 120/5"), false},
      {cp866("───────────────── 23-Дек-26"), false},
      {"plain ASCII", false},                // nothing that tells
      {"\xc3\xa9", true},
      {"\xe0\x80\x80", false},               // an overlong form
      {"\xed\xa0\x80", false},               // a surrogate
      {"\xd0", false},                       // cut off at the end
      {"\xd0\xd0", false},
      {"\xf0\x9f\x98\x80", true},
  };
  for (const Case& c : cases) {
    Utf8Look whole, pieces;
    whole.add(c.bytes);
    for (char ch : c.bytes) pieces.add(std::string_view(&ch, 1));  // sequences across calls
    EXPECT_EQ(whole.looksLikeUtf8(), c.utf8) << testing::PrintToString(c.bytes);
    EXPECT_EQ(pieces.looksLikeUtf8(), c.utf8) << testing::PrintToString(c.bytes);
  }
}

// Letters of two bytes each, as Cyrillic is in UTF-8; a character of three
// or four bytes, as code page 866 letters may make ("рап" is E0 A0 AF,
// "Ёжик" F0 A6 A8 AA), is not.
TEST(Utf8Look, LettersOfTwoBytes) {
  struct Case {
    std::string bytes;
    bool letters;
  };
  const Case cases[] = {
      {"Сысоп", true},          {"Jos\xc3\xa9", true},     {"\xe0\xa0\xaf", false},
      {"\xf0\xa6\xa8\xaa", false}, {"Иван \xe2\x80\x94", false}, {"plain", false},
  };
  for (const Case& c : cases) {
    Utf8Look look;
    look.add(c.bytes);
    EXPECT_EQ(look.looksLikeUtf8Letters(), c.letters) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace dvisitor
