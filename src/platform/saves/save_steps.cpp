/*
 * Holds one process-wide hook, which reachSaveStep calls at each step whenever one is installed.
 */
#include "platform/saves/save_steps.h"

namespace tarvenor {
namespace {

SaveStepHook g_hook = nullptr;

} // namespace

void setSaveStepHook(SaveStepHook hook)
{
    g_hook = hook;
}

void reachSaveStep(SaveStep step)
{
    if (g_hook != nullptr)
        g_hook(step);
}

} // namespace tarvenor
