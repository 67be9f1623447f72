#pragma once

#include <sys/types.h>

class QObject;
class QSocketNotifier;

namespace tarvenor::ui {

/// Kills a helper program that has not ended yet, never waiting for it, and reaps it later.
void endHelper(QObject* context, pid_t helper);

/// Stops reading a helper program: closes its pipe, whose notifier output is let go, and ends
/// the helper as endHelper does. Nothing when output is already null.
void stopHelper(QObject* context, QSocketNotifier*& output, pid_t& helper);

} // namespace tarvenor::ui
