#include "support/ordinary_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace dvisitor::testing_support {
namespace {

// Set once by whyNoOrdinaryUserRun, before any child is started.
uid_t gUid = 0;
gid_t gGid = 0;
std::vector<std::string> gCommand;
void (*gSetup)() = nullptr;  ///< the caller's setup of the child being started

void setupThenBecome() {
  if (gSetup) gSetup();
  becomeOrdinaryUser();
}

/// Whether the ordinary user may execute path, asked as that user.
bool executableAsOrdinaryUser(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    becomeOrdinaryUser();
    ::_exit(::access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

/// A copy of the program in a fresh directory of mode 755; "" and why
/// when it cannot be made.
std::string copyForAnyUser(const std::string& from, std::string& why) {
  static std::unique_ptr<TempDir> home;  // lives as long as the test process
  try {
    home = std::make_unique<TempDir>();
  } catch (const std::exception& e) {
    why = e.what();
    return "";
  }
  const std::string to = *home / std::filesystem::path(from).filename().string();
  std::error_code ec;
  std::filesystem::copy_file(from, to, ec);
  if (ec) {
    why = "cannot copy " + from + " to " + to + ": " + ec.message();
    return "";
  }
  if (::chmod(to.c_str(), 0755) != 0 || ::chmod(home->path().c_str(), 0755) != 0) {
    why = "cannot open up " + to + ": " + std::strerror(errno);
    return "";
  }
  return to;
}

std::string findOrdinaryUser() {
  gCommand = programCommand();
  if (::geteuid() != 0) return "";
  if (gCommand.size() > 1)
    return "the program runs under " + gCommand.front() + ", set up for root alone";
  const struct passwd* pw = ::getpwnam("nobody");
  if (!pw || pw->pw_uid == 0) return "there is no user nobody to run the program as";
  gUid = pw->pw_uid;
  gGid = pw->pw_gid;
  std::string why;
  const std::string copy = copyForAnyUser(gCommand.back(), why);
  if (copy.empty()) return why;
  if (!executableAsOrdinaryUser(copy))
    return "user nobody may not execute " + copy +
           " (a directory on its way is closed to them, or a noexec mount)";
  gCommand.back() = copy;
  return "";
}

}  // namespace

const std::string& whyNoOrdinaryUserRun() {
  static const std::string why = findOrdinaryUser();
  return why;
}

void becomeOrdinaryUser() {
  if (::geteuid() != 0) return;
  if (::setgroups(0, nullptr) != 0 || ::setgid(gGid) != 0 || ::setuid(gUid) != 0) ::_exit(126);
}

Outcome runAsOrdinaryUser(const std::string& dir, const std::vector<std::string>& args,
                          void (*setup)()) {
  // Without an ordinary user to become, the child would stay root.
  if (const std::string& why = whyNoOrdinaryUserRun(); !why.empty())
    throw std::logic_error("no run as an ordinary user here: " + why);
  gSetup = setup;
  Outcome o = runCommand(gCommand, dir, args, setupThenBecome);
  gSetup = nullptr;
  return o;
}

}  // namespace dvisitor::testing_support
