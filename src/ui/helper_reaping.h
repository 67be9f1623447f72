#pragma once

#include <functional>
#include <sys/types.h>

class QObject;
class QSocketNotifier;

namespace tarvenor::ui {

/// Kills a helper program that has not ended yet, never waiting for it, and reaps it later. True
/// when it had not ended: reaped is then called once it is reaped, if context still lives then.
bool endHelper(QObject* context, pid_t helper, std::function<void()> reaped = {});

/// Stops reading a helper program: closes its pipe, whose notifier output is let go, and ends
/// the helper as endHelper does. Nothing, and false, when output is already null.
bool stopHelper(QObject* context, QSocketNotifier*& output, pid_t& helper,
                std::function<void()> reaped = {});

/// For tests: while held, a helper that was ended is never looked for, as if it could not end
/// (one stuck in a dying disk outlives SIGKILL); looked for again once let go.
void holdReapingForTest(bool hold);

} // namespace tarvenor::ui
