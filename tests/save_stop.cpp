#include "save_stop.h"

#include <unistd.h>

namespace tarvenor::test {
namespace {

SaveStep g_stopAt = SaveStep::TemporaryWritten;

void stopAtStep(SaveStep step)
{
    if (step == g_stopAt)
        _exit(0);
}

} // namespace

void endSavesAt(SaveStep step)
{
    g_stopAt = step;
    setSaveStepHook(stopAtStep);
}

} // namespace tarvenor::test
