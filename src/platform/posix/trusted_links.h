#pragma once
// Opening a file for reading where another user may have put a symbolic
// link on its way: a user who may write the BBS directory can make
// dvisitor.ctl, the log or a directory of the log's path a link to a file
// that only the run's user may read, and the run would put its bytes into
// the bulletin, which every caller reads.
//
// The rule: a link is followed only where its owner is root, the run's
// (effective) user, or the owner of what the link leads to; and a path
// that passes through a link of another user ends only in a file (or a
// directory) of that user. Only the owners count, so the rule is known for
// sure from the links and files themselves: whether the link's owner could
// read the file through its groups, access lists or the directories above
// it is never guessed. The link's own path was the owner's to write; what
// it leads to, with every link in that path followed by the same rule, is
// what is checked. The system's links into a process (/proc/PID/cwd, root,
// fd/N), the way into a mount namespace that a user may have made, are
// followed only where they are root's or the run's user's.
//
// What the path ends in is judged too: a pipe (FIFO) is opened only where
// it is the run's user's or is reached as one of the run's own descriptors
// (/dev/stdin, /dev/fd/N); a device only where it is the run's user's or
// no other user's link is on the way; a plain file of more than one name
// (hard link) only where no user but its owner and root may write the
// directory of the name it is reached by, since a name there may have
// been given by any user who may write it, as a symbolic link is.

#include <sys/types.h>

#include <string>

namespace dvisitor::posix {

/// Opens path with flags (O_RDONLY and the like; O_CLOEXEC is added) as
/// open(2) does where no symbolic link is on its way; where one is, each
/// is followed by the rule above, and the file the walk ends in is opened
/// once, through the walk's own directory, never by the path again.
/// Returns the descriptor, or -1 with errno set as open(2) sets it. Throws
/// Failure(Io) "cannot open PATH: ..." for a link or a file the rule
/// refuses, which names it, its owner and how to mend it, and for a path
/// that changed while it was looked at; then nothing has been opened
/// through the link. A pipe is judged after it is opened: flags should
/// hold O_NONBLOCK where one may be met.
int openFollowingTrustedLinks(const std::string& path, int flags);

/// "user NAME", NAME as /etc/passwd has it for uid, or "user UID" where it
/// has none.
std::string userName(uid_t uid);

}  // namespace dvisitor::posix
