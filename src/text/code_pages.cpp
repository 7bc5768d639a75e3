#include "text/code_pages.h"

#include <array>

#include "base/code_page.h"

namespace dvisitor {

std::string_view codePageName(CodePage page) {
  switch (page) {
    case CodePage::Windows1251: return "Windows-1251";
    case CodePage::Koi8R: return "KOI8-R";
    case CodePage::Cp866: break;
  }
  return "code page 866";
}

namespace {

constexpr int kYo = 32;  // ё

/// KOI8-R's small letters C0h-DFh, as places in the alphabet:
/// ю а б ц д е ф г х и й к л м н о п я р с т у ж в ь ы з ш э щ ч ъ.
constexpr std::array<int, 32> kKoi8Order = {30, 0,  1,  22, 4,  5,  20, 3,  21, 8,  9,
                                            10, 11, 12, 13, 14, 15, 31, 16, 17, 18, 19,
                                            6,  2,  28, 27, 7,  24, 29, 25, 23, 26};

/// How often each letter stands in Russian text, per thousand letters (ё
/// with е).
constexpr std::array<int, 33> kFrequency = {80, 16, 45, 17, 30, 85, 9,  16, 74, 12, 35,
                                            44, 32, 67, 110, 28, 47, 55, 63, 26, 3,  10,
                                            5,  14, 7,  4,  1,  19, 17, 3,  6,  20, 85};

/// A name's letters are at least this common on average in the code page
/// it is in: "Жук" 23, "Эдуард" 36; box lines read as letters rarely are.
constexpr int kLeastFrequency = 20;

}  // namespace

std::optional<RussianLetter> russianLetter(CodePage page, unsigned char c) {
  switch (page) {
    case CodePage::Cp866: {
      // The letters as the code page's table gives them in Unicode: А-Я
      // and а-я in a row, Ё and ё apart.
      const char32_t u = unicodeOf(c);
      if (u >= U'\u0410' && u <= U'\u042f')
        return RussianLetter{static_cast<int>(u - U'\u0410'), true};
      if (u >= U'\u0430' && u <= U'\u044f')
        return RussianLetter{static_cast<int>(u - U'\u0430'), false};
      if (u == U'\u0401') return RussianLetter{kYo, true};
      if (u == U'\u0451') return RussianLetter{kYo, false};
      break;
    }
    case CodePage::Windows1251:
      if (c >= 0xc0 && c <= 0xdf) return RussianLetter{c - 0xc0, true};
      if (c >= 0xe0) return RussianLetter{c - 0xe0, false};
      if (c == 0xa8) return RussianLetter{kYo, true};
      if (c == 0xb8) return RussianLetter{kYo, false};
      break;
    case CodePage::Koi8R:
      if (c >= 0xc0 && c <= 0xdf) return RussianLetter{kKoi8Order[c - 0xc0], false};
      if (c >= 0xe0) return RussianLetter{kKoi8Order[c - 0xe0], true};
      if (c == 0xb3) return RussianLetter{kYo, true};
      if (c == 0xa3) return RussianLetter{kYo, false};
      break;
  }
  return std::nullopt;
}

namespace {

/// The byte of page for a letter.
unsigned char byteOf(CodePage page, RussianLetter letter) {
  const int i = letter.index;
  switch (page) {
    case CodePage::Cp866:
      for (int c = 0x80; c <= 0xff; ++c) {
        const std::optional<RussianLetter> l = russianLetter(page, static_cast<unsigned char>(c));
        if (l && l->index == i && l->upper == letter.upper) return static_cast<unsigned char>(c);
      }
      break;
    case CodePage::Windows1251:
      if (i == kYo) return letter.upper ? 0xa8 : 0xb8;
      return static_cast<unsigned char>((letter.upper ? 0xc0 : 0xe0) + i);
    case CodePage::Koi8R:
      if (i == kYo) return letter.upper ? 0xb3 : 0xa3;
      for (int k = 0; k < 32; ++k)
        if (kKoi8Order[k] == i) return static_cast<unsigned char>((letter.upper ? 0xe0 : 0xc0) + k);
      break;
  }
  return '?';
}

/// How a name reads in page: the average frequency of its letters, or 0
/// when it does not read as Russian words there.
int russianScore(std::string_view name, CodePage page) {
  int letters = 0, frequency = 0;
  bool together = false;
  int inWord = 0;             // letters of the word so far
  bool upperAfterSmall = false;
  bool lastUpper = false, smallSeen = false;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      inWord = 0;
      smallSeen = false;
      continue;
    }
    const std::optional<RussianLetter> l = russianLetter(page, c);
    if (!l) return 0;  // a byte that is no letter there
    ++letters;
    frequency += kFrequency[static_cast<std::size_t>(l->index)];
    together = together || inWord > 0;
    // "Иван", "ИВАН", "иван"; not "иВан" or "ИВан"
    if (l->upper && smallSeen) upperAfterSmall = true;
    if (!l->upper && inWord >= 2 && lastUpper) upperAfterSmall = true;
    smallSeen = smallSeen || !l->upper;
    lastUpper = l->upper;
    ++inWord;
  }
  if (!together || upperAfterSmall || letters == 0) return 0;
  const int average = frequency / letters;
  return average >= kLeastFrequency ? average : 0;
}

}  // namespace

std::string convertLetters(std::string_view text, CodePage from, CodePage to) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const std::optional<RussianLetter> l = russianLetter(from, static_cast<unsigned char>(ch));
    out += l ? static_cast<char>(byteOf(to, *l)) : ch;
  }
  return out;
}

CodePage nameCodePage(std::string_view name) {
  bool boxLine = false;  // a byte no letter of code page 866 is
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    boxLine = boxLine || (c >= 0xc0 && c <= 0xdf);
  }
  if (!boxLine) return CodePage::Cp866;
  const int windows = russianScore(name, CodePage::Windows1251);
  const int koi8 = russianScore(name, CodePage::Koi8R);
  if (windows == 0 && koi8 == 0) return CodePage::Cp866;
  return windows >= koi8 ? CodePage::Windows1251 : CodePage::Koi8R;
}

}  // namespace dvisitor
