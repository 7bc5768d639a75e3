/*
 * Holds convertLetters to fixed bytes for the whole alphabet, out of code page 866 and back, since
 * a round trip alone would miss a table error that cancels itself.
 */
#include "text/code_pages.h"

#include <gtest/gtest.h>

#include "support/cp866.h"

namespace dvisitor {
namespace {

// The alphabet, capitals then small letters, as iconv writes it in each
// code page.
TEST(CodePages, TheRussianAlphabetInEach) {
  // The three strings run in step, one letter per position, so a change to one must be made in
  // all.
  const std::string alphabet =
      testing_support::cp866("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя");
  const std::string windows =
      "\xc0\xc1\xc2\xc3\xc4\xc5\xa8\xc6\xc7\xc8\xc9\xca\xcb\xcc\xcd\xce\xcf\xd0\xd1\xd2\xd3\xd4"
      "\xd5\xd6\xd7\xd8\xd9\xda\xdb\xdc\xdd\xde\xdf\xe0\xe1\xe2\xe3\xe4\xe5\xb8\xe6\xe7\xe8\xe9"
      "\xea\xeb\xec\xed\xee\xef\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff";
  // В has index 2, which stands at place 23 of kKoi8Order, so its capital is E0h + 23 = F7h.
  const std::string koi8 =
      "\xe1\xe2\xf7\xe7\xe4\xe5\xb3\xf6\xfa\xe9\xea\xeb\xec\xed\xee\xef\xf0\xf2\xf3\xf4\xf5\xe6"
      "\xe8\xe3\xfe\xfb\xfd\xff\xf9\xf8\xfc\xe0\xf1\xc1\xc2\xd7\xc7\xc4\xc5\xa3\xd6\xda\xc9\xca"
      "\xcb\xcc\xcd\xce\xcf\xd0\xd2\xd3\xd4\xd5\xc6\xc8\xc3\xde\xdb\xdd\xdf\xd9\xd8\xdc\xc0\xd1";
  EXPECT_EQ(convertLetters(alphabet, CodePage::Cp866, CodePage::Windows1251), windows);
  EXPECT_EQ(convertLetters(alphabet, CodePage::Cp866, CodePage::Koi8R), koi8);
  // Into code page 866, byteOf searches 80h-FFh for the byte that russianLetter reads as the same
  // letter and case.
  EXPECT_EQ(convertLetters(koi8, CodePage::Koi8R, CodePage::Cp866), alphabet);
  EXPECT_EQ(convertLetters(windows, CodePage::Windows1251, CodePage::Cp866), alphabet);
  // Every other byte stays as it is.
  EXPECT_EQ(convertLetters("Ivan 12 \xc4\xb3", CodePage::Cp866, CodePage::Koi8R), "Ivan 12 \xc4\xb3");
}

}  // namespace
}  // namespace dvisitor
