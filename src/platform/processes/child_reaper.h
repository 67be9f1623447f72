#pragma once

#include <functional>
#include <sys/types.h>
#include <vector>

namespace tarvenor {

/// Reaps pid as soon as it ends, from a SIGCHLD handler, so that a started program never lingers
/// as a zombie of the launcher, and keeps how it ended. Children that others started are left
/// to them.
void reapWhenDone(pid_t pid);

/// Whether reapWhenDone can take one more child: it holds a fixed number (the signal handler may
/// not allocate), far more than anyone runs at once.
bool canReapAnother();

/// How a child given to reapWhenDone ended.
struct ChildEnd {
    pid_t pid = -1;
    int status = 0; ///< as waitpid reports it; -1 when another reaper took it unseen
};

/// A descriptor that becomes readable when a child given to reapWhenDone has ended, for an event
/// loop to watch; -1 before the first reapWhenDone. The signal handler only writes a byte to it.
int childEndNotifier();

/// The children that ended since the last call, with their status; empties the notifier.
std::vector<ChildEnd> takeEndedChildren();

/// Runs act while pid, a child given to reapWhenDone, cannot be reaped: until act returns, the
/// child is running or a zombie, so its id, and the id of the group it leads, stay its own and
/// no other process can take them. False, without running act, when pid was not given to
/// reapWhenDone or has already been collected: its id may then name another process.
bool whileUnreaped(pid_t pid, const std::function<void()>& act);

} // namespace tarvenor
