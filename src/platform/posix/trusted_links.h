#pragma once
// Opening a file for reading where another user may have put a symbolic
// link on its way: a user who may write the BBS directory can make
// dvisitor.ctl, the log or a directory of the log's path a link to a file
// that only the run's user may read, and the run would put its bytes into
// the bulletin, which every caller reads.
//
// The rule: a link is followed only where its owner is root, the run's
// (effective) user, or the owner of what the link leads to. Only the
// owners count, so the rule is known for sure from the links and files
// themselves: whether the link's owner could read the file through its
// groups, access lists or the directories above it is never guessed. The
// link's own path was the owner's to write; what it leads to, with every
// link in that path followed by the same rule, is what is checked.

#include <sys/types.h>

#include <string>

namespace dvisitor::posix {

/// Opens path with flags (O_RDONLY and the like; O_CLOEXEC is added) as
/// open(2) does where no symbolic link is on its way; where one is, each
/// is followed by the rule above. Returns the descriptor, or -1 with errno
/// set as open(2) sets it. Throws Failure(Io) "cannot open PATH: ..." for a
/// link the rule refuses, which names the link, its owner and how to mend
/// it, and for a path that changed while it was looked at; then nothing
/// has been opened through the link.
int openFollowingTrustedLinks(const std::string& path, int flags);

/// "user NAME", NAME as /etc/passwd has it for uid, or "user UID" where it
/// has none.
std::string userName(uid_t uid);

}  // namespace dvisitor::posix
