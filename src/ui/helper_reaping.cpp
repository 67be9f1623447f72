#include "ui/helper_reaping.h"

// A seam the windows take from the platform directly: collecting a helper's end is an
// operating-system service the event loop waits on.
#include "platform/processes/helper_process.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <utility>

namespace tarvenor::ui {
namespace {

// How soon, and at most how seldom, a helper that was told to end is looked for, to reap it.
constexpr int kReapMs = 500;
constexpr int kReapMostMs = 60000;

void reapLater(QObject* context, pid_t helper, int afterMs)
{
    // A helper stuck in a mount that never answers cannot end even when killed: it is looked for
    // less and less often, so that the launcher stays idle meanwhile.
    QTimer::singleShot(afterMs, context, [context, helper, afterMs] {
        if (!reapIfEnded(helper))
            reapLater(context, helper, std::min(afterMs * 2, kReapMostMs));
    });
}

} // namespace

void endHelper(QObject* context, pid_t helper)
{
    if (helper <= 0 || reapIfEnded(helper))
        return;
    ::kill(helper, SIGKILL);
    reapLater(context, helper, kReapMs);
}

void stopHelper(QObject* context, QSocketNotifier*& output, pid_t& helper)
{
    if (!output)
        return;
    ::close(static_cast<int>(output->socket()));
    delete std::exchange(output, nullptr);
    endHelper(context, std::exchange(helper, -1));
}

} // namespace tarvenor::ui
