/*
 * Lets tests end a save at a chosen step, as a kill there would: endSavesAt records the step and
 * hooks every save step. cutShortSave runs one save in a forked child and reports whether the
 * child ended at that step.
 */
#include "save_stop.h"

#include "platform/saves/profile_file.h"

#include <sys/wait.h>
#include <unistd.h>

namespace tarvenor::test {
namespace {

SaveStep g_stopAt = SaveStep::TemporaryWritten;

void stopAtStep(SaveStep step)
{
    // _exit skips destructors and atexit handlers, so whatever the save left on disk stays as a
    // kill would leave it.
    if (step == g_stopAt)
        _exit(0);
}

} // namespace

void endSavesAt(SaveStep step)
{
    g_stopAt = step;
    setSaveStepHook(stopAtStep);
}

bool cutShortSave(const std::filesystem::path& file, const std::string& section,
                  const std::string& key, const std::string& value, SaveStep step)
{
    const pid_t child = ::fork();
    if (child == 0) {
        endSavesAt(step);
        writeProfileString(file, section, key, value);
        // Reached only if the save never hit the step; status 1 makes the parent return false.
        _exit(1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
           && WEXITSTATUS(status) == 0;
}

} // namespace tarvenor::test
