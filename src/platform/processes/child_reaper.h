#pragma once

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

} // namespace tarvenor
