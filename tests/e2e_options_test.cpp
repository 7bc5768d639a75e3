// The built program with options: usage errors, --date and --check, each
// run in a fresh directory whose every file and directory is compared
// before and after where nothing may change.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "log/day_section.h"
#include "run/options.h"
#include "support/cp866.h"
#include "support/log_lines.h"
#include "support/program.h"

namespace dvisitor {
namespace {

using testing_support::cp866;
using testing_support::localToday;
using testing_support::Outcome;
using testing_support::programCommand;
using testing_support::runProgram;
using testing_support::session;
using testing_support::TempDir;
using testing_support::todaySeparator;

/// The Windows build, run under wine.
bool windowsProgram() {
  const std::string exe = programCommand().back();
  return exe.size() > 4 && exe.compare(exe.size() - 4, 4, ".exe") == 0;
}

/// Every file and directory under a directory, the directory itself
/// included: kind, size, bytes, permissions and modification time.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  auto add = [&](const std::string& path, const std::string& name) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    std::ostringstream e;
    e << (S_ISDIR(st.st_mode) ? "dir" : S_ISREG(st.st_mode) ? "file" : "other") << " mode "
      << std::oct << (st.st_mode & 07777) << std::dec << " size " << st.st_size << " mtime "
      << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
    if (S_ISREG(st.st_mode)) {
      std::ifstream f(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << f.rdbuf();
      e << " bytes " << bytes.str();
    }
    entries[name] = e.str();
  };
  add(root, ".");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    add(entry.path().string(), std::filesystem::relative(entry.path(), root).string());
  return entries;
}

std::string yesterdaySeparator() {
  auto d = localToday();
  return daySeparator(makeDayKey({d.year, d.month, d.day == 1 ? 28 : d.day - 1}));
}

/// A control file with three-character colour strings.
std::string control(const std::string& reportDir = "", const std::string& excluded = "Sysop") {
  return reportDir + "\r\n" + excluded +
         "\r\n~F~\r\n~H~\r\n~N~\r\n~U~\r\n~D~\r\n~T~\r\n~9~\r\n~S~\r\n";
}

std::string typicalLog() {
  return yesterdaySeparator() + "\r\n" + session("23:59:00", "Yesterday", "5 мин., 1/1") +
         todaySeparator() + "\r\n" + session("09:12:40", "Ivan Petrov", "15 мин., 120/5") +
         session("09:30:00", "Sysop", "3 мин., 0/0") +
         session("11:20:00", "Anna", "25 мин., 1024/37");
}

/// A BBS directory as a sysop has it: the control file, yesterday's
/// bulletin in its own directory, and the log.
void bbsDirectory(const TempDir& dir) {
  ASSERT_EQ(::mkdir((dir / "txt").c_str(), 0755), 0);
  dir.write("dvisitor.ctl", control("txt/"));
  dir.write("txt/dvisitor.txt", "yesterday's bulletin");
  dir.write("tornado.log", typicalLog());
}

// ---- usage errors -------------------------------------------------------------

TEST(Options, UsageErrorsExitTwoWithOneLineAndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string word;  ///< what the message must name
  };
  const Case cases[] = {
      {{"-v"}, "-v"},
      {{"--verbose"}, "--verbose"},
      {{"-V", "tornado.log"}, "-V"},
      {{"--date"}, "--date"},
      {{"--date", "2026-02-30", "tornado.log"}, "2026-02-30"},
      {{"--date=23.12.2026", "tornado.log"}, "23.12.2026"},
      {{"--check", "--help"}, "--help"},
      {{"--date", "2026-12-22", "--date", "2026-12-23", "tornado.log"}, "--date"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string>& args = c.args;
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    TempDir dir;
    bbsDirectory(dir);
    const auto before = snapshot(dir.path());
    Outcome o = runProgram(dir.path(), args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("dvisitor: ", 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find("dvisitor --help"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.word), std::string::npos) << "names the word: " << o.err;
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

TEST(Options, ALogNamedLikeAnOptionIsStillRead) {
  TempDir dir;
  bbsDirectory(dir);
  dir.write("-v", typicalLog());
  Outcome o = runProgram(dir.path(), {"-v"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_NE(dir.read("txt/dvisitor.txt").find("Anna"), std::string::npos);
}

// ---- --date -------------------------------------------------------------------

std::string todayText() {
  auto d = localToday();
  return dateText({d.year, d.month, d.day});
}

std::string yesterdayText() {
  auto d = localToday();
  return dateText({d.year, d.month, d.day == 1 ? 28 : d.day - 1});
}

TEST(Options, DateOfTodayIsExactlyTodaysRunWhenTodayIsLast) {
  TempDir plain, dated, joined;
  for (const TempDir* dir : {&plain, &dated, &joined}) bbsDirectory(*dir);
  Outcome a = runProgram(plain.path(), {"tornado.log"});
  Outcome b = runProgram(dated.path(), {"--date", todayText(), "tornado.log"});
  Outcome c = runProgram(joined.path(), {"--date=" + todayText(), "tornado.log"});
  EXPECT_EQ(a.status, 0);
  EXPECT_NE(a.out, "");
  for (const Outcome* o : {&b, &c}) {
    EXPECT_EQ(o->status, a.status);
    EXPECT_EQ(o->out, a.out);
    EXPECT_EQ(o->err, a.err);
  }
  EXPECT_NE(plain.read("txt/dvisitor.txt").find("Anna"), std::string::npos);
  EXPECT_EQ(dated.read("txt/dvisitor.txt"), plain.read("txt/dvisitor.txt"));
  EXPECT_EQ(joined.read("txt/dvisitor.txt"), plain.read("txt/dvisitor.txt"));
}

TEST(Options, DateReportsThatDayUpToTheNextSeparator) {
  TempDir dir;
  bbsDirectory(dir);
  Outcome o = runProgram(dir.path(), {"--date", yesterdayText(), "tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  const std::string report = dir.read("txt/dvisitor.txt");
  EXPECT_NE(report.find("Yesterday"), std::string::npos);
  EXPECT_NE(report.find(cp866("~T~23:54:00")), std::string::npos);
  EXPECT_EQ(report.find("Anna"), std::string::npos);
  EXPECT_NE(report.find(cp866("Всего входов:~S~ 1 ")), std::string::npos);

  // A day the log does not have: no report, as for a day without sessions.
  o = runProgram(dir.path(), {"--date", "1999-01-01", "tornado.log"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_FALSE(dir.exists("txt/dvisitor.txt"));
}

// ---- messages and the terminal --------------------------------------------------

TEST(Messages, ControlFileMistakesAreNamed) {
  struct Case {
    const char* name;
    std::string control;
    std::vector<std::string> said;  ///< what the line on stderr must hold
  };
  std::string lf = control("txt/");
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.replace(at, 2, "\n");
  const Case cases[] = {
      {"LF line ends", lf,
       {"1 line, but it must hold groups of ten",
        "its lines end in LF alone; dvisitor.ctl needs CR LF line ends"}},
      {"byte order mark", "\xef\xbb\xbf" + control("txt/"),
       {"cannot create report", "byte order mark (EF BB BF)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    bbsDirectory(dir);
    dir.write("dvisitor.ctl", c.control);
    Outcome o = runProgram(dir.path(), {"tornado.log"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    for (const std::string& s : c.said) EXPECT_NE(o.err.find(s), std::string::npos) << o.err;
    EXPECT_EQ(dir.read("txt/dvisitor.txt"), "yesterday's bulletin");
  }
}

TEST(Messages, AMissingControlFileNamesTheDirectory) {
  TempDir dir;
  Outcome o = runProgram(dir.path(), {"tornado.log"});
  EXPECT_EQ(o.status, 1);
  const std::string name = std::filesystem::path(dir.path()).filename().string();
  EXPECT_NE(o.err.find("dvisitor.ctl in "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(name), std::string::npos) << o.err;
}

/// Runs the program with its standard output on a terminal (a pty), TERM
/// and NO_COLOR set as given (null: unset); what the terminal was sent.
std::string runOnTerminal(const TempDir& dir, const std::vector<std::string>& args,
                          const char* term, const char* noColor) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no pty";
  const std::string slave = ::ptsname(master);
  std::vector<std::string> cmd = programCommand();
  cmd.insert(cmd.end(), args.begin(), args.end());
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    int tty = ::open(slave.c_str(), O_RDWR);
    int null = ::open("/dev/null", O_RDWR);
    if (tty < 0 || null < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::dup2(null, 0);
    ::dup2(tty, 1);
    ::dup2(null, 2);
    ::close(master);
    if (term) ::setenv("TERM", term, 1); else ::unsetenv("TERM");
    if (noColor) ::setenv("NO_COLOR", noColor, 1); else ::unsetenv("NO_COLOR");
    std::vector<char*> argv;
    for (std::string& a : cmd) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  std::string shown;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) shown.append(buf, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;  // EIO once the program has closed the terminal
  }
  int status;
  ::waitpid(pid, &status, 0);
  ::close(master);
  return shown;
}

TEST(Terminal, DumbGetsNoEscapesAndNoColorNoColours) {
  if (windowsProgram()) GTEST_SKIP() << "a Windows console is no pty";
  struct Case {
    const char* term;
    const char* noColor;
    bool clears, colours;
  };
  const Case cases[] = {
      {"xterm", nullptr, true, true},
      {"dumb", nullptr, false, false},
      {"dumb", "1", false, false},
      {"xterm", "1", true, false},
      {"xterm", "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("TERM=") + c.term + " NO_COLOR=" + (c.noColor ? c.noColor : "(unset)"));
    TempDir dir;
    bbsDirectory(dir);
    const std::string shown = runOnTerminal(dir, {"tornado.log"}, c.term, c.noColor);
    EXPECT_NE(shown.find("successfully created"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\x1b[H\x1b[2J") != std::string::npos, c.clears) << shown;
    EXPECT_EQ(shown.find("\x1b[92m") != std::string::npos, c.colours) << shown;
    EXPECT_EQ(shown.find("\x1b[0m") != std::string::npos, c.colours) << shown;
    if (!c.clears) {
      EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    }
  }
}

}  // namespace
}  // namespace dvisitor
