// gen-log: writes a BBS activity log in code page 866, as the BBS writes it
// over the years, for the benchmark, the tests and the demo. Its options
// are kUsage below, the text --help prints.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "base/date.h"
#include "log/day_section.h"
#include "log/session.h"

/// What --help prints: the options and what the logs hold.
constexpr const char* kUsage =
    "usage: gen-log [--mib N] [--today-sessions N] [--all-today] [--lf]\n"
    "               [--mix plain|varied|nodes] [--date YYYY-MM-DD] [--line-by-line]\n"
    "               [-o FILE]\n"
    "       gen-log --help\n"
    "\n"
    "Writes a Tornado BBS activity log in code page 866 with CR LF line ends:\n"
    "day after day of calls, each day opened by its separator line, the last day\n"
    "being today (or --date). The same options give the same log, so that\n"
    "benchmarks and demos are repeatable.\n"
    "\n"
    "  --mib N             about N MiB of older days before today's section (0)\n"
    "  --today-sessions N  sessions in today's section (40)\n"
    "  --all-today         no older days: the log is today's section alone, of\n"
    "                      --mib size, about 15% of its lines session lines\n"
    "  --lf                LF line ends instead of CR LF (the BBS never writes\n"
    "                      them: by the log's line rules the whole log is then\n"
    "                      one single line, a stress case for memory)\n"
    "  --mix plain         the calls of a small board, in few words (the default)\n"
    "  --mix varied        a board that talks more: event lines full of the\n"
    "                      session phrase's letters (\"область\", \"обработка\",\n"
    "                      \"начал работу: ...\"), transfer counts with units\n"
    "                      (\"37 Кб\", \"1,5 Мб\"), about 7% of sessions longer\n"
    "                      than an hour or across midnight, lines from a dozen to\n"
    "                      a few hundred characters\n"
    "  --mix nodes         a multi-node board whose node and order lines end in\n"
    "                      words such as \"звонка\" and \"заказчика\": with the\n"
    "                      line end and the next line's clock they put the\n"
    "                      session phrase's first letters and its colon at the\n"
    "                      phrase's own distances, as \"закончил работу,\" and\n"
    "                      \"заказчик Иванов:\" do inside lines\n"
    "                      (varied and nodes: about one line in six a session line)\n"
    "  --date YYYY-MM-DD   the last day of the log instead of today\n"
    "  --line-by-line      each line written on its own, as the BBS appends to\n"
    "                      its log: the file then sits in the page cache in small\n"
    "                      pages, as a real log does (the bytes are the same)\n"
    "  -o FILE             write to FILE instead of standard output\n"
    "  --help              this text\n";

namespace {

using dvisitor::Date;

struct Rng {
  std::uint64_t state;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 11);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

// Names in code page 866 and in Latin letters, as callers choose them.
const char* const kNames[] = {
    "Ivan Petrov", "Anna", "Sergey Ivanov", "Dark Knight", "Alex",
    "\x8c\xa8\xe5\xa0\xa8\xab \x91\xa8\xa4\xae\xe0\xae\xa2",  // Михаил Сидоров
    "\x8e\xab\xec\xa3\xa0",                                  // Ольга
    "\x84\xac\xa8\xe2\xe0\xa8\xa9 \x8a.",                    // Дмитрий К.
    "SysOp", "Zx Spectrum Fan", "Nikolay Kuznetsov", "Lena"};

const char* const kOther[] = {
    " \xa2\xae\xe8\xa5\xab \xa2 \xe1\xa8\xe1\xe2\xa5\xac\xe3",  // вошел в систему
    " \xe1\xaa\xa0\xe7\xa0\xab \xe4\xa0\xa9\xab BBSLIST.ZIP",      // скачал файл
    " \xaf\xe0\xae\xe7\xa8\xe2\xa0\xab \xaf\xa8\xe1\xec\xac\xae",  // прочитал письмо
    " \xa7\xa0\xaf\xe3\xe1\xe2\xa8\xab \xa4\xa2\xa5\xe0\xec",      // запустил дверь
};

/// " закончил работу: ", before the minutes online.
const std::string kPhrase = std::string(dvisitor::kSessionPhrase) + " ";
/// "мин., ", before the transfers.
const std::string kMinutes = std::string(dvisitor::kMinutesForm);

struct Writer {
  FILE* f;
  std::string lineEnd;
  bool lineByLine = false;  ///< each line handed to the system on its own
  std::string buf;
  /// One line and its line end; returns the bytes written.
  std::size_t line(const std::string& text) {
    buf += text;
    buf += lineEnd;
    if (lineByLine || buf.size() >= (1 << 20)) flush();
    return text.size() + lineEnd.size();
  }
  /// One line of a call: the clock at `at`, a blank and the text.
  std::size_t line(int at, const std::string& text);
  void flush() {
    if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) {
      std::perror("gen-log: write");
      std::exit(1);
    }
    buf.clear();
    if (lineByLine && std::fflush(f) != 0) {
      std::perror("gen-log: write");
      std::exit(1);
    }
  }
};

std::string clock(int seconds) {
  char b[16];
  std::snprintf(b, sizeof b, "  %02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60,
                seconds % 60);
  return b;
}

std::size_t Writer::line(int at, const std::string& text) { return line(clock(at) + " " + text); }

/// One call: connect, login, some activity, and the session line. Returns
/// the bytes written.
std::size_t call(Writer& writer, Rng& rng, int& seconds, bool busy) {
  const char* name = kNames[rng.below(12)];
  int minutes = 1 + rng.below(59);
  std::size_t bytes = 0;
  auto line = [&](const std::string& text) { bytes += writer.line(text); };
  std::string speed = std::to_string(2400 << rng.below(5));
  if (!busy) {
    line(clock(seconds) + " CONNECT " + speed);
  } else {
    // A busy day's log says more per line: the modem's whole answer and
    // each transfer's size and speed.
    line(clock(seconds) + " CONNECT " + speed + "/ARQ/V34/LAPM/V42BIS, caller " +
         std::to_string(1000000 + rng.below(9000000)));
  }
  line(clock(seconds + 5) + " " + name + kOther[0]);
  int extra = busy ? 3 : 1 + rng.below(6);
  for (int i = 0; i < extra; ++i) {
    std::string text = clock(seconds + 10 + i) + " " + name + kOther[1 + rng.below(3)];
    if (busy)
      text += " (" + std::to_string(rng.below(900000)) + " bytes, " +
              std::to_string(200 + rng.below(3200)) + " cps)";
    line(text);
  }
  seconds += minutes * 60;
  line(clock(seconds) + " " + name + kPhrase + std::to_string(minutes) + " " + kMinutes +
       std::to_string(rng.below(2000)) + dvisitor::kTransfersSlash + std::to_string(rng.below(300)));
  seconds += 30 + rng.below(600);
  return bytes;
}

// The varied mix. Its templates stand for the rest of an event line: "@" is
// the caller's name, "#" a number, "%" the modem's speed.

/// Callers' names in Latin letters and in code page 866, short and long,
/// many with a "б" of their own (one is longer than the name column).
const char* const kVariedNames[] = {
    "Ivan Petrov", "Anna", "Sergey Ivanov", "Dark Knight", "Alex", "SysOp", "Zx Spectrum Fan",
    "Lena", "Bob", "Robert Bobrowski", "Abba Fan",
    // Михаил Сидоров, Ольга, Дмитрий К., Борис Бобров, Светлана Бабенко, Любовь Соболева,
    // Олег, Вадим Тарабукин, Тарас Кононов, Наталья Котова, Аркадий Табаков-Обухов, Ярослав,
    // Артём Работягин
    "\x8c\xa8\xe5\xa0\xa8\xab \x91\xa8\xa4\xae\xe0\xae\xa2",
    "\x8e\xab\xec\xa3\xa0",
    "\x84\xac\xa8\xe2\xe0\xa8\xa9 \x8a.",
    "\x81\xae\xe0\xa8\xe1 \x81\xae\xa1\xe0\xae\xa2",
    "\x91\xa2\xa5\xe2\xab\xa0\xad\xa0 \x81\xa0\xa1\xa5\xad\xaa\xae",
    "\x8b\xee\xa1\xae\xa2\xec \x91\xae\xa1\xae\xab\xa5\xa2\xa0",
    "\x8e\xab\xa5\xa3",
    "\x82\xa0\xa4\xa8\xac \x92\xa0\xe0\xa0\xa1\xe3\xaa\xa8\xad",
    "\x92\xa0\xe0\xa0\xe1 \x8a\xae\xad\xae\xad\xae\xa2",
    "\x8d\xa0\xe2\xa0\xab\xec\xef \x8a\xae\xe2\xae\xa2\xa0",
    "\x80\xe0\xaa\xa0\xa4\xa8\xa9 \x92\xa0\xa1\xa0\xaa\xae\xa2-\x8e\xa1\xe3\xe5\xae\xa2",
    "\x9f\xe0\xae\xe1\xab\xa0\xa2",
    "\x80\xe0\xe2\xf1\xac \x90\xa0\xa1\xae\xe2\xef\xa3\xa8\xad",
};

const char* const kConnects[] = {
    "CONNECT %",
    "CONNECT %/ARQ/V34/LAPM/V42BIS",
    // Звонок: CONNECT %/ARQ, линия #
    "\x87\xa2\xae\xad\xae\xaa: CONNECT %/ARQ, \xab\xa8\xad\xa8\xef #",
    // Входящий звонок, линия #: CONNECT %
    "\x82\xe5\xae\xa4\xef\xe9\xa8\xa9 \xa7\xa2\xae\xad\xae\xaa, \xab\xa8\xad\xa8\xef #: CONNECT %",
};

const char* const kLogins[] = {
    "@ \xa2\xae\xe8\xa5\xab \xa2 \xe1\xa8\xe1\xe2\xa5\xac\xe3",  // @ вошел в систему
    // @ вошел в систему: доступ #, лимит # мин.
    "@ \xa2\xae\xe8\xa5\xab \xa2 \xe1\xa8\xe1\xe2\xa5\xac\xe3: \xa4\xae\xe1\xe2\xe3\xaf #, "
    "\xab\xa8\xac\xa8\xe2 # \xac\xa8\xad.",
    // @ вошел в систему, обращение номер #
    "@ \xa2\xae\xe8\xa5\xab \xa2 \xe1\xa8\xe1\xe2\xa5\xac\xe3, "
    "\xae\xa1\xe0\xa0\xe9\xa5\xad\xa8\xa5 \xad\xae\xac\xa5\xe0 #",
    // Пользователь @ вошел: область ОБЩАЯ
    "\x8f\xae\xab\xec\xa7\xae\xa2\xa0\xe2\xa5\xab\xec @ \xa2\xae\xe8\xa5\xab: "
    "\xae\xa1\xab\xa0\xe1\xe2\xec \x8e\x81\x99\x80\x9f",
};

/// What a caller does, in a few words; the last one is followed by a long
/// text.
const char* const kEvents[] = {
    // @ скачал файл OBNOVL#.ZIP, # Кб, # cps
    "@ \xe1\xaa\xa0\xe7\xa0\xab \xe4\xa0\xa9\xab OBNOVL#.ZIP, # \x8a\xa1, # cps",
    // @ закачал файл BASE#.RAR: # Кб
    "@ \xa7\xa0\xaa\xa0\xe7\xa0\xab \xe4\xa0\xa9\xab BASE#.RAR: # \x8a\xa1",
    // @ закончил загрузку: # байт
    "@ \xa7\xa0\xaa\xae\xad\xe7\xa8\xab \xa7\xa0\xa3\xe0\xe3\xa7\xaa\xe3: # \xa1\xa0\xa9\xe2",
    // @ сменил протокол обмена: ZModem
    "@ \xe1\xac\xa5\xad\xa8\xab \xaf\xe0\xae\xe2\xae\xaa\xae\xab \xae\xa1\xac\xa5\xad\xa0: ZModem",
    // @ проверил файлы: # новых, # обновлено
    "@ \xaf\xe0\xae\xa2\xa5\xe0\xa8\xab \xe4\xa0\xa9\xab\xeb: # \xad\xae\xa2\xeb\xe5, # "
    "\xae\xa1\xad\xae\xa2\xab\xa5\xad\xae",
    "@ \xaf\xe0\xae\xe7\xa8\xe2\xa0\xab \xaf\xa8\xe1\xec\xac\xae",  // @ прочитал письмо
    "@ downloaded FILES#.ZIP (# bytes, # cps)",
    // @ просмотрел список файлов
    "@ \xaf\xe0\xae\xe1\xac\xae\xe2\xe0\xa5\xab \xe1\xaf\xa8\xe1\xae\xaa \xe4\xa0\xa9\xab\xae\xa2",
    // @ написал письмо на узел 2:5020/#.#
    "@ \xad\xa0\xaf\xa8\xe1\xa0\xab \xaf\xa8\xe1\xec\xac\xae \xad\xa0 \xe3\xa7\xa5\xab 2:5020/#.#",
    // @ зашёл в конференцию: SU.BBS, # новых
    "@ \xa7\xa0\xe8\xf1\xab \xa2 \xaa\xae\xad\xe4\xa5\xe0\xa5\xad\xe6\xa8\xee: SU.BBS, # "
    "\xad\xae\xa2\xeb\xe5",
    "@ \xa7\xa0\xaf\xe0\xae\xe1\xa8\xab \xe4\xa0\xa9\xab: FILES.LST",  // @ запросил файл: FILES.LST
    "@ \xae\xe2\xa2\xa5\xe2\xa8\xab \xad\xa0 \xaf\xa8\xe1\xec\xac\xae #",  // @ ответил на письмо #
    // @ перешёл в область файлов #
    "@ \xaf\xa5\xe0\xa5\xe8\xf1\xab \xa2 \xae\xa1\xab\xa0\xe1\xe2\xec \xe4\xa0\xa9\xab\xae\xa2 #",
    // @ вышел из двери: код возврата #
    "@ \xa2\xeb\xe8\xa5\xab \xa8\xa7 \xa4\xa2\xa5\xe0\xa8: \xaa\xae\xa4 "
    "\xa2\xae\xa7\xa2\xe0\xa0\xe2\xa0 #",
    "@ \xad\xa0\xaf\xa8\xe1\xa0\xab:",  // @ написал:
};

/// What a caller does in the areas and bases, in words full of the
/// session phrase's letters.
const char* const kAreaEvents[] = {
    // @ открыл область файлов: Общая база
    "@ \xae\xe2\xaa\xe0\xeb\xab \xae\xa1\xab\xa0\xe1\xe2\xec \xe4\xa0\xa9\xab\xae\xa2: "
    "\x8e\xa1\xe9\xa0\xef \xa1\xa0\xa7\xa0",
    // @ читает область сообщений: Работа и обучение
    "@ \xe7\xa8\xe2\xa0\xa5\xe2 \xae\xa1\xab\xa0\xe1\xe2\xec \xe1\xae\xae\xa1\xe9\xa5\xad\xa8\xa9: "
    "\x90\xa0\xa1\xae\xe2\xa0 \xa8 \xae\xa1\xe3\xe7\xa5\xad\xa8\xa5",
    // @ начал работу с базой: обработка # событий
    "@ \xad\xa0\xe7\xa0\xab \xe0\xa0\xa1\xae\xe2\xe3 \xe1 \xa1\xa0\xa7\xae\xa9: "
    "\xae\xa1\xe0\xa0\xa1\xae\xe2\xaa\xa0 # \xe1\xae\xa1\xeb\xe2\xa8\xa9",
    // @: сообщение в область ОБЩАЯ.БОЛТОВНЯ, # байт
    "@: \xe1\xae\xae\xa1\xe9\xa5\xad\xa8\xa5 \xa2 \xae\xa1\xab\xa0\xe1\xe2\xec "
    "\x8e\x81\x99\x80\x9f.\x81\x8e\x8b\x92\x8e\x82\x8d\x9f, # \xa1\xa0\xa9\xe2",
    // @ отправил письмо: Тема: работы по обновлению
    "@ \xae\xe2\xaf\xe0\xa0\xa2\xa8\xab \xaf\xa8\xe1\xec\xac\xae: \x92\xa5\xac\xa0: "
    "\xe0\xa0\xa1\xae\xe2\xeb \xaf\xae \xae\xa1\xad\xae\xa2\xab\xa5\xad\xa8\xee",
    // @ оставил отзыв: Отличная работа, спасибо!
    "@ \xae\xe1\xe2\xa0\xa2\xa8\xab \xae\xe2\xa7\xeb\xa2: \x8e\xe2\xab\xa8\xe7\xad\xa0\xef "
    "\xe0\xa0\xa1\xae\xe2\xa0, \xe1\xaf\xa0\xe1\xa8\xa1\xae!",
    // @ запустил дверь: Табло обмена
    "@ \xa7\xa0\xaf\xe3\xe1\xe2\xa8\xab \xa4\xa2\xa5\xe0\xec: \x92\xa0\xa1\xab\xae "
    "\xae\xa1\xac\xa5\xad\xa0",
    // @ просмотрел бюллетень: События области #
    "@ \xaf\xe0\xae\xe1\xac\xae\xe2\xe0\xa5\xab \xa1\xee\xab\xab\xa5\xe2\xa5\xad\xec: "
    "\x91\xae\xa1\xeb\xe2\xa8\xef \xae\xa1\xab\xa0\xe1\xe2\xa8 #",
};

/// What the board does between calls.
const char* const kBoardEvents[] = {
    // Ошибка обмена: таймаут, повтор #
    "\x8e\xe8\xa8\xa1\xaa\xa0 \xae\xa1\xac\xa5\xad\xa0: \xe2\xa0\xa9\xac\xa0\xe3\xe2, "
    "\xaf\xae\xa2\xe2\xae\xe0 #",
    // Модем закончил работу, перезапуск: the phrase but for its last character
    "\x8c\xae\xa4\xa5\xac \xa7\xa0\xaa\xae\xad\xe7\xa8\xab \xe0\xa0\xa1\xae\xe2\xe3, "
    "\xaf\xa5\xe0\xa5\xa7\xa0\xaf\xe3\xe1\xaa",
    "Tosser: # msgs, # Kb, # dupes",
    // Почта: сеанс с узлом 2:5020/#, принято # Кб
    "\x8f\xae\xe7\xe2\xa0: \xe1\xa5\xa0\xad\xe1 \xe1 \xe3\xa7\xab\xae\xac 2:5020/#, "
    "\xaf\xe0\xa8\xad\xef\xe2\xae # \x8a\xa1",
    // Нода #: ожидание звонка
    "\x8d\xae\xa4\xa0 #: \xae\xa6\xa8\xa4\xa0\xad\xa8\xa5 \xa7\xa2\xae\xad\xaa\xa0",
};

/// The board's upkeep of its bases, as full of those letters.
const char* const kBaseEvents[] = {
    // Обновление базы: область #, событие # обработано
    "\x8e\xa1\xad\xae\xa2\xab\xa5\xad\xa8\xa5 \xa1\xa0\xa7\xeb: \xae\xa1\xab\xa0\xe1\xe2\xec #, "
    "\xe1\xae\xa1\xeb\xe2\xa8\xa5 # \xae\xa1\xe0\xa0\xa1\xae\xe2\xa0\xad\xae",
    // Событие: обновление базы абонентов, работа # сек.
    "\x91\xae\xa1\xeb\xe2\xa8\xa5: \xae\xa1\xad\xae\xa2\xab\xa5\xad\xa8\xa5 \xa1\xa0\xa7\xeb "
    "\xa0\xa1\xae\xad\xa5\xad\xe2\xae\xa2, \xe0\xa0\xa1\xae\xe2\xa0 # \xe1\xa5\xaa.",
    // Обработка почты: # пакетов, # Кб
    "\x8e\xa1\xe0\xa0\xa1\xae\xe2\xaa\xa0 \xaf\xae\xe7\xe2\xeb: "
    "# \xaf\xa0\xaa\xa5\xe2\xae\xa2, # \x8a\xa1",
    // Событие #: архивация базы, работы завершены
    "\x91\xae\xa1\xeb\xe2\xa8\xa5 #: \xa0\xe0\xe5\xa8\xa2\xa0\xe6\xa8\xef \xa1\xa0\xa7\xeb, "
    "\xe0\xa0\xa1\xae\xe2\xeb \xa7\xa0\xa2\xa5\xe0\xe8\xa5\xad\xeb",
    // Обработка области #: обновление базы сообщений
    "\x8e\xa1\xe0\xa0\xa1\xae\xe2\xaa\xa0 \xae\xa1\xab\xa0\xe1\xe2\xa8 #: "
    "\xae\xa1\xad\xae\xa2\xab\xa5\xad\xa8\xa5 \xa1\xa0\xa7\xeb "
    "\xe1\xae\xae\xa1\xe9\xa5\xad\xa8\xa9",
};

/// Words that lengthen a line.
const char* const kWords[] = {
    "\xae\xa1\xab\xa0\xe1\xe2\xec",                  // область
    "\xe1\xae\xa1\xeb\xe2\xa8\xa5",                  // событие
    "\xa1\xa0\xa7\xa0",                              // база
    "\xae\xa1\xad\xae\xa2\xab\xa5\xad\xa8\xa5",      // обновление
    "\xe0\xa0\xa1\xae\xe2\xa0",                      // работа
    "\xe0\xa0\xa1\xae\xe2\xeb",                      // работы
    "\xae\xa1\xe0\xa0\xa1\xae\xe2\xaa\xa0",          // обработка
    "\xae\xa1\xac\xa5\xad",                          // обмен
    "\xe2\xa0\xa1\xab\xae",                          // табло
    "\xa0\xa1\xae\xad\xa5\xad\xe2",                  // абонент
    "\xae\xe2\xa1\xae\xe0",                          // отбор
    "\xa1\xae\xe2",                                  // бот
    "\xe4\xa0\xa9\xab",                              // файл
    "\xa7\xa0\xa3\xe0\xe3\xa7\xaa\xa0",              // загрузка
    "\xaa\xae\xad\xe4\xa5\xe0\xa5\xad\xe6\xa8\xef",  // конференция
    "\xae\xe2\xa2\xa5\xe2",                          // ответ
    "\xaf\xae\xe2\xae\xaa",                          // поток
    "\xaf\xe0\xae\xe2\xae\xaa\xae\xab",              // протокол
    "\xe2\xae\xe7\xaa\xa0",                          // точка
    "\xe3\xa7\xa5\xab",                              // узел
    "\xa7\xa0\xa4\xa0\xe7\xa0",                      // задача
    "\xaa\xae\xad\xe2\xe0\xae\xab\xec",              // контроль
    "\xad\xae\xa4\xa0",                              // нода
    "\xad\xa0",                                      // на
    "\xae\xe2",                                      // от
    "\xe1\xae\xae\xa1\xe9\xa5\xad\xa8\xa5",          // сообщение
    "\xaf\xae\xe7\xe2\xa0",                          // почта
    "\xa2\xe0\xa5\xac\xef",                          // время
    "ok",
    "\xa2\xe1\xf1",                                  // всё
    "\xaf\xae",                                      // по
    "\xa8",                                          // и
};

const char* const kUnits[] = {
    " \x8a\xa1",          // " Кб"
    "Kb",
    " \xa1\xa0\xa9\xe2",  // " байт"
};
const char* const kMegabytes = " \x8c\xa1";  // " Мб"

template <std::size_t N>
const char* pick(Rng& rng, const char* const (&list)[N]) {
  return list[rng.below(static_cast<int>(N))];
}

/// A template filled in, with up to `words` more words at its end.
std::string expand(Rng& rng, const char* pattern, const std::string& name, int words) {
  std::string text;
  for (const char* c = pattern; *c; ++c) {
    if (*c == '@') text += name;
    else if (*c == '#') text += std::to_string(rng.below(rng.below(4) == 0 ? 100000 : 1000));
    else if (*c == '%') text += std::to_string(2400 << rng.below(5));
    else text += *c;
  }
  for (int i = 0; i < words; ++i) {
    text += ' ';
    text += pick(rng, kWords);
  }
  return text;
}

/// A transfer count as callers' software writes it: digits alone about
/// half of the time, else with a unit ("37 Кб", "1,5 Мб", "512Kb").
std::string amount(Rng& rng, int most) {
  const int kind = rng.below(100);
  if (kind < 50) return std::to_string(rng.below(most));
  if (kind < 85) {
    std::string digits = std::to_string(rng.below(most));
    return digits + pick(rng, kUnits);
  }
  if (kind < 95) {
    std::string digits = std::to_string(1 + rng.below(9)) + ",";
    return digits + std::to_string(rng.below(10)) + kMegabytes;
  }
  return "0";
}

/// The share in percent of event lines about areas and bases. With it the
/// lines that are no session lines hold about six "б" (A1h) per session,
/// in the callers' names, the units and these words.
constexpr int kAreaShare = 10;

/// One call of the varied mix and the board's own lines after it. The
/// random numbers are drawn one statement at a time, so that the log does
/// not depend on the compiler's order of evaluation.
std::size_t variedCall(Writer& writer, Rng& rng, int& seconds) {
  constexpr int day = 24 * 3600;
  seconds %= day;  // the clock shows the time of day only; seconds stays small
  const std::string name = pick(rng, kVariedNames);
  std::size_t bytes = 0;
  auto line = [&](int at, const std::string& text) { bytes += writer.line(at, text); };
  int minutes = 1 + rng.below(59);
  const int kind = rng.below(100);
  if (kind < 2) {
    // Logged in shortly before a midnight, out after it.
    const int before = 60 + rng.below(1740);
    int midnight = (seconds / day + 1) * day;
    if (midnight - before < seconds) midnight += day;
    seconds = midnight - before;
    minutes = before / 60 + 1 + rng.below(90);
  } else if (kind < 6) {
    minutes = 61 + rng.below(240);
  }
  line(seconds, expand(rng, pick(rng, kConnects), name, 0));
  const int login = seconds + 5 + rng.below(25);
  line(login, expand(rng, pick(rng, kLogins), name, 0));
  const int events = rng.below(5);
  for (int i = 0; i < events; ++i) {
    const char* pattern;
    int words = 0;
    if (rng.below(100) < kAreaShare) {
      pattern = pick(rng, kAreaEvents);
    } else {
      const int e = rng.below(static_cast<int>(std::size(kEvents)));
      pattern = kEvents[e];
      if (e + 1 == static_cast<int>(std::size(kEvents))) words = 8 + rng.below(30);
      else if (rng.below(3) == 0) words = 1 + rng.below(4);
    }
    line(login + (i + 1) * minutes * 60 / (events + 1), expand(rng, pattern, name, words));
  }
  seconds = login + minutes * 60;
  std::string session = name + kPhrase + std::to_string(minutes) + " " + kMinutes;
  session += amount(rng, 3000);
  session += dvisitor::kTransfersSlash;
  session += amount(rng, 500);
  if (rng.below(20) == 0) session += " (ZModem, " + std::to_string(rng.below(3400)) + " cps)";
  line(seconds, session);
  const int quiet = rng.below(3);
  for (int i = 0; i < quiet; ++i) {
    const char* pattern =
        rng.below(100) < kAreaShare ? pick(rng, kBaseEvents) : pick(rng, kBoardEvents);
    const int words = rng.below(5) == 0 ? 1 + rng.below(3) : 0;
    line(seconds + 10 + i * 20, expand(rng, pattern, name, words));
  }
  seconds += 30 + rng.below(600);
  return bytes;
}

// The nodes mix: a multi-node board that also takes orders. Its lines end
// in words that begin with "з" six or nine bytes before the line end, so
// that with the line end and the next line's clock ("  HH:MM:") the first
// letters of the session phrase stand where the phrase has them and a
// clock's colon where it has its colon.

/// The node's own lines between calls.
const char* const kNodeLines[] = {
    // Нода #: ожидание звонка
    "\x8d\xae\xa4\xa0\x20\x23\x3a\x20\xae\xa6\xa8\xa4\xa0\xad\xa8\xa5\x20\xa7\xa2\xae\xad\xaa\xa0",
    // Нода #: повтор звонка
    "\x8d\xae\xa4\xa0\x20\x23\x3a\x20\xaf\xae\xa2\xe2\xae\xe0\x20\xa7\xa2\xae\xad\xaa\xa0",
    // Нода #: сброс звонка, линия занята
    "\x8d\xae\xa4\xa0\x20\x23\x3a\x20\xe1\xa1\xe0\xae\xe1\x20\xa7\xa2\xae\xad\xaa\xa0\x2c\x20\xab"
    "\xa8\xad\xa8\xef\x20\xa7\xa0\xad\xef\xe2\xa0",
    // Нода #: закончил работу, ожидание звонка
    "\x8d\xae\xa4\xa0\x20\x23\x3a\x20\xa7\xa0\xaa\xae\xad\xe7\xa8\xab\x20\xe0\xa0\xa1\xae\xe2\xe3"
    "\x2c\x20\xae\xa6\xa8\xa4\xa0\xad\xa8\xa5\x20\xa7\xa2\xae\xad\xaa\xa0",
    // Нода #: вызов заказчика
    "\x8d\xae\xa4\xa0\x20\x23\x3a\x20\xa2\xeb\xa7\xae\xa2\x20\xa7\xa0\xaa\xa0\xa7\xe7\xa8\xaa\xa0",
    // Нода #: нет ответа от заказчика
    "\x8d\xae\xa4\xa0\x20\x23\x3a\x20\xad\xa5\xe2\x20\xae\xe2\xa2\xa5\xe2\xa0\x20\xae\xe2\x20\xa7"
    "\xa0\xaa\xa0\xa7\xe7\xa8\xaa\xa0",
    // Нода #: заказчик Иванов: запрос #
    "\x8d\xae\xa4\xa0\x20\x23\x3a\x20\xa7\xa0\xaa\xa0\xa7\xe7\xa8\xaa\x20\x88\xa2\xa0\xad\xae\xa2"
    "\x3a\x20\xa7\xa0\xaf\xe0\xae\xe1\x20\x23",
    // Нода #: задача
    "\x8d\xae\xa4\xa0\x20\x23\x3a\x20\xa7\xa0\xa4\xa0\xe7\xa0",
    // Нода #: запись заказа
    "\x8d\xae\xa4\xa0\x20\x23\x3a\x20\xa7\xa0\xaf\xa8\xe1\xec\x20\xa7\xa0\xaa\xa0\xa7\xa0",
};

/// What a caller of the nodes mix does.
const char* const kNodeEvents[] = {
    // @ оставил запрос для заказчика
    "\x40\x20\xae\xe1\xe2\xa0\xa2\xa8\xab\x20\xa7\xa0\xaf\xe0\xae\xe1\x20\xa4\xab\xef\x20\xa7\xa0"
    "\xaa\xa0\xa7\xe7\xa8\xaa\xa0",
    // @ отменил заявку заказчика
    "\x40\x20\xae\xe2\xac\xa5\xad\xa8\xab\x20\xa7\xa0\xef\xa2\xaa\xe3\x20\xa7\xa0\xaa\xa0\xa7\xe7"
    "\xa8\xaa\xa0",
    // @ начал запись заказа
    "\x40\x20\xad\xa0\xe7\xa0\xab\x20\xa7\xa0\xaf\xa8\xe1\xec\x20\xa7\xa0\xaa\xa0\xa7\xa0",
    // @ заказчик Петров: новый заказ #
    "\x40\x20\xa7\xa0\xaa\xa0\xa7\xe7\xa8\xaa\x20\x8f\xa5\xe2\xe0\xae\xa2\x3a\x20\xad\xae\xa2\xeb"
    "\xa9\x20\xa7\xa0\xaa\xa0\xa7\x20\x23",
    // @ ждет ответа заказчика
    "\x40\x20\xa6\xa4\xa5\xe2\x20\xae\xe2\xa2\xa5\xe2\xa0\x20\xa7\xa0\xaa\xa0\xa7\xe7\xa8\xaa\xa0",
    // @ прочитал письмо
    "\x40\x20\xaf\xe0\xae\xe7\xa8\xe2\xa0\xab\x20\xaf\xa8\xe1\xec\xac\xae",
    // @ скачал файл ORDER#.ZIP, # Кб
    "\x40\x20\xe1\xaa\xa0\xe7\xa0\xab\x20\xe4\xa0\xa9\xab\x20\x4f\x52\x44\x45\x52\x23\x2e\x5a\x49"
    "\x50\x2c\x20\x23\x20\x8a\xa1",
    // @ набрал номер # для звонка
    "\x40\x20\xad\xa0\xa1\xe0\xa0\xab\x20\xad\xae\xac\xa5\xe0\x20\x23\x20\xa4\xab\xef\x20\xa7\xa2"
    "\xae\xad\xaa\xa0",
    // @: сообщение заказчику: оплата #
    "\x40\x3a\x20\xe1\xae\xae\xa1\xe9\xa5\xad\xa8\xa5\x20\xa7\xa0\xaa\xa0\xa7\xe7\xa8\xaa\xe3\x3a"
    "\x20\xae\xaf\xab\xa0\xe2\xa0\x20\x23",
};

/// How a call of the nodes mix begins.
const char* const kNodeConnects[] = {
    // Звонок на ноду #: CONNECT %
    "\x87\xa2\xae\xad\xae\xaa\x20\xad\xa0\x20\xad\xae\xa4\xe3\x20\x23\x3a\x20\x43\x4f\x4e\x4e\x45"
    "\x43\x54\x20\x25",
    "CONNECT %/ARQ/V34/LAPM/V42BIS",
};

/// @ вошел в систему: нода #
const char* const kNodeLogin =
    "\x40\x20\xa2\xae\xe8\xa5\xab\x20\xa2\x20\xe1\xa8\xe1\xe2\xa5\xac\xe3\x3a\x20\xad\xae\xa4\xa0"
    "\x20\x23";

/// One call of the nodes mix and the node's lines after it: six lines on
/// average, one of them the session line.
std::size_t nodesCall(Writer& writer, Rng& rng, int& seconds) {
  constexpr int day = 24 * 3600;
  seconds %= day;
  const std::string name = pick(rng, kVariedNames);
  std::size_t bytes = 0;
  auto line = [&](int at, const std::string& text) { bytes += writer.line(at, text); };
  const int minutes = 1 + rng.below(59);
  line(seconds, expand(rng, pick(rng, kNodeConnects), name, 0));
  const int login = seconds + 5 + rng.below(25);
  line(login, expand(rng, kNodeLogin, name, 0));
  const int events = rng.below(4);
  for (int i = 0; i < events; ++i)
    line(login + (i + 1) * minutes * 60 / (events + 1), expand(rng, pick(rng, kNodeEvents), name, 0));
  seconds = login + minutes * 60;
  std::string session = name + kPhrase + std::to_string(minutes) + " " + kMinutes;
  session += amount(rng, 3000);
  session += dvisitor::kTransfersSlash;
  session += amount(rng, 500);
  line(seconds, session);
  const int quiet = 1 + rng.below(2);
  for (int i = 0; i < quiet; ++i) line(seconds + 10 + i * 20, expand(rng, pick(rng, kNodeLines), name, 0));
  seconds += 30 + rng.below(600);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  double mib = 0;
  int todaySessions = 40;
  bool allToday = false;
  bool lfOnly = false;
  enum class Mix { Plain, Varied, Nodes } mix = Mix::Plain;
  bool lineByLine = false;
  const char* out = nullptr;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Date today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "gen-log: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (arg == "--mib") mib = std::atof(value());
    else if (arg == "--today-sessions") todaySessions = std::atoi(value());
    else if (arg == "--all-today") allToday = true;
    else if (arg == "--lf") lfOnly = true;
    else if (arg == "--mix") {
      const std::string name = value();
      if (name == "plain") mix = Mix::Plain;
      else if (name == "varied") mix = Mix::Varied;
      else if (name == "nodes") mix = Mix::Nodes;
      else {
        std::fprintf(stderr, "gen-log: --mix wants plain, varied or nodes\n");
        return 2;
      }
    } else if (arg == "--date") {
      const std::optional<Date> date = dvisitor::parseDate(value());
      if (!date) {
        std::fprintf(stderr, "gen-log: --date wants YYYY-MM-DD\n");
        return 2;
      }
      today = *date;
    } else if (arg == "--line-by-line") lineByLine = true;
    else if (arg == "-o") out = value();
    else {
      std::fprintf(stderr, "gen-log: unknown option %s; see gen-log --help\n", arg.c_str());
      return 2;
    }
  }
  Writer writer{out ? std::fopen(out, "wb") : stdout, lfOnly ? "\n" : "\r\n", lineByLine, {}};
  if (!writer.f) {
    std::perror("gen-log");
    return 1;
  }
  Rng rng{0x9e3779b97f4a7c15ull};
  const std::size_t target = static_cast<std::size_t>(mib * 1024 * 1024);
  // A call of the chosen mix; a busy day's calls say more in the plain one.
  auto oneCall = [&](int& seconds, bool busy) {
    switch (mix) {
      case Mix::Varied: return variedCall(writer, rng, seconds);
      case Mix::Nodes: return nodesCall(writer, rng, seconds);
      case Mix::Plain: break;
    }
    return call(writer, rng, seconds, busy);
  };
  auto separator = [&](Date d) {
    writer.line(dvisitor::daySeparator(dvisitor::makeDayKey(d)));
  };
  if (allToday) {
    separator(today);
    std::size_t written = 0;
    int seconds = 0;
    while (written < target) written += oneCall(seconds, true);
  } else {
    // Older days, about 60 KiB each, counted back from yesterday.
    std::size_t days = target / (60 * 1024) + (target > 0);
    std::vector<Date> older;  // yesterday first
    for (Date d = today; older.size() < days; older.push_back(d)) d = dvisitor::dayBefore(d);
    std::size_t written = 0;
    for (std::size_t k = days; k >= 1 && written < target; --k) {
      separator(older[k - 1]);
      int seconds = 0;
      std::size_t day = 0;
      while (day < 60 * 1024 && written + day < target) day += oneCall(seconds, false);
      written += day;
    }
    separator(today);
    int seconds = 0;
    for (int session = 0; session < todaySessions; ++session) oneCall(seconds, false);
  }
  writer.flush();
  if (std::fclose(writer.f) != 0) {
    std::perror("gen-log: close");
    return 1;
  }
  return 0;
}
