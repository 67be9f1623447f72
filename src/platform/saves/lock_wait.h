#pragma once

#include <chrono>
#include <functional>

namespace tarvenor {

enum class LockWait { Held, Busy, Unsupported };

/// Takes a lock that may be held by others, waiting at most until deadline. take(true) waits
/// (flock, F_OFD_SETLKW) and take(false) does not; each returns 0, or -1 with errno set. A
/// waiting take is ended by a signal at the deadline, so that the kernel queues this waiter with
/// the others rather than leaving it to look again and again.
LockWait waitForLock(const std::function<int(bool wait)>& take,
                     std::chrono::steady_clock::time_point deadline);

} // namespace tarvenor
