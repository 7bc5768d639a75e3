/*
 * Runs a program in a forked child with its output sent to files, and hands back those files'
 * bytes together with how the child ended. Started forks in its constructor and reaps in finish;
 * runProgram and runCommand do both at once, while a test that holds a Started can signal the
 * child or read its errors in between. Children given the same StartGate block on its pipe just
 * before exec until the parent opens it. The rest gives tests a scratch directory, local dates,
 * and text in the encoding the program under test writes.
 */
#include "program.h"

#include "base/date.h"

#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#ifndef DVISITOR_EXE
// A bare name has no slash, so execvp looks it up in PATH.
#define DVISITOR_EXE "dvisitor"
#endif

namespace dvisitor::testing_support {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/dvisitor-test-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, NUL-ended copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data()))
    throw std::runtime_error("cannot make a directory " + templ + ": " + std::strerror(errno));
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may take permissions away; give them back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // The chmod comes before the increment that descends, so a closed directory can be entered by
    // then. Links are passed over because chmod would follow them and change their target.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      ::chmod(it->path().c_str(), 0755);
  }
  ::chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(*this / name, std::ios::binary | std::ios::trunc);
  f << bytes;
  // Flushing here brings a failed open or write to light; the stream's destructor would swallow
  // it.
  if (!f.flush()) throw std::runtime_error("cannot write " + name);
}

bool TempDir::exists(const std::string& name) const {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return ::lstat((*this / name).c_str(), &st) == 0;
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream f(*this / name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> programCommand() {
  std::vector<std::string> cmd;
  if (const char* wrapper = std::getenv("DVISITOR_WRAPPER"); wrapper && *wrapper) {
    // The wrapper is split at white space, with no quoting. The program stays the last word, which
    // windowsProgram relies on.
    std::istringstream words(wrapper);
    for (std::string w; words >> w;) cmd.push_back(w);
  }
  const char* exe = std::getenv("DVISITOR_EXE");
  cmd.push_back(exe && *exe ? exe : DVISITOR_EXE);
  return cmd;
}

namespace {
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}
}  // namespace

StartGate::StartGate() {
  int fds[2];
  // Close-on-exec keeps a started program from holding the write end, which would keep the gate
  // shut for the others.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  read_ = fds[0];
  write_ = fds[1];
}

StartGate::~StartGate() {
  open();
  ::close(read_);
}

void StartGate::open() {
  if (write_ >= 0) ::close(write_);
  // Makes a second call do nothing, as when the destructor follows an explicit open.
  write_ = -1;
}

void StartGate::pass() const {
  // The pipe reads as ended once the last writer has closed it: the parent,
  // when it opens the gate; each child closes its own copy first.
  ::close(write_);
  char c;
  while (::read(read_, &c, 1) < 0 && errno == EINTR) {
  }
}

Started::Started(const std::string& dir, const std::vector<std::string>& args,
                 const StartGate* gate, void (*setup)())
    : Started(programCommand(), dir, args, gate, setup) {}

Started::Started(std::vector<std::string> cmd, const std::string& dir,
                 const std::vector<std::string>& args, const StartGate* gate,
                 void (*setup)()) {
  // Shared by the whole process, so runs in one directory get separate files: /tmp/d.0.out, then
  // /tmp/d.1.out.
  static std::atomic<unsigned> runs{0};
  cmd.insert(cmd.end(), args.begin(), args.end());
  // Output goes to files beside the directory, not into it.
  const std::string base = dir + "." + std::to_string(runs++);
  outPath_ = base + ".out";
  errPath_ = base + ".err";
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open("/dev/null", O_RDONLY);
    // The files are opened before chdir, so a relative dir means the same to parent and child.
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    if (out < 0 || err < 0 || in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (gate) gate->pass();
    // Runs after the files are open, so a setup that gives up rights can still write to them, and
    // after the gate, so an alarm it sets does not count the wait.
    if (setup) setup();
    std::vector<char*> argv;
    for (std::string& a : cmd) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  pid_ = pid;
}

Started::~Started() {
  if (pid_ <= 0) return;
  // A test that stopped early leaves no program behind, waiting on a pipe.
  signal(SIGKILL);
  finish();
}

Outcome Started::finish() {
  int wstatus = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child, not a figure over all children.
  while (::wait4(pid_, &wstatus, 0, &usage) < 0 && errno == EINTR) {
  }
  // Once reaped, the pid may be given to another process, so neither signal nor the destructor may
  // use it again.
  pid_ = -1;
  Outcome o;
  o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  o.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  o.maxRssKiB = usage.ru_maxrss;
  o.out = slurp(outPath_);
  o.err = slurp(errPath_);
  ::unlink(outPath_.c_str());
  ::unlink(errPath_.c_str());
  return o;
}

void Started::signal(int sig) const {
  // With pid -1, kill would signal every process the user may reach.
  if (pid_ > 0) ::kill(pid_, sig);
}

std::string Started::errorsSoFar() const { return slurp(errPath_); }

Outcome runProgram(const std::string& dir, const std::vector<std::string>& args,
                   void (*setup)()) {
  return Started(dir, args, nullptr, setup).finish();
}

Outcome runCommand(std::vector<std::string> cmd, const std::string& dir,
                   const std::vector<std::string>& args, void (*setup)()) {
  return Started(std::move(cmd), dir, args, nullptr, setup).finish();
}

LocalDate localToday() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  // tm_year counts from 1900 and tm_mon from 0: 124 and 2 mean March 2024.
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

LocalDate localYesterday() {
  const LocalDate t = localToday();
  const Date d = dayBefore({t.year, t.month, t.day});
  return {d.year, d.month, d.day};
}

bool windowsProgram() {
  const std::string exe = programCommand().back();
  // The size test comes first because size() - 4 would wrap round for a shorter name.
  return exe.size() > 4 && exe.compare(exe.size() - 4, 4, ".exe") == 0;
}

std::string asWritten(const std::string& utf8) {
  if (!windowsProgram()) return utf8;
  const char* page = std::getenv("DVISITOR_CODE_PAGE");
  const std::string codeSet = "CP" + std::string(page && *page ? page : "437");
  iconv_t cd = ::iconv_open(codeSet.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot write " + codeSet);
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    // One character at a time, so that one the code page lacks is one '?'.
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // The lead byte gives the length: 0xd0 starts two bytes, 0xe2 three. substr stops at the end
    // of the text if the last character is cut short.
    const std::size_t n = lead < 0xc0 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    std::string one = utf8.substr(at, n);
    char buf[8];
    char* in = one.data();
    char* to = buf;
    std::size_t inLeft = one.size(), outLeft = sizeof buf;
    // For example, the Cyrillic letter Я is one byte in CP866, but CP437 lacks it, so its two
    // UTF-8 bytes become one '?'.
    if (::iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1))
      out += '?';
    else
      out.append(buf, static_cast<std::size_t>(to - buf));
    at += n;
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace dvisitor::testing_support
