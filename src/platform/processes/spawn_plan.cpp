/*
 * Holds everything one posix_spawn call needs, and frees the file actions and attributes when the
 * plan goes.
 */
#include "platform/processes/spawn_plan.h"

namespace tarvenor {

SpawnPlan::SpawnPlan(std::vector<std::string> words) : m_words(std::move(words))
{
    // These pointers point into m_words, which is not changed after this, so they stay valid as
    // long as the plan.
    for (std::string& word : m_words)
        m_argv.push_back(word.data());
    m_argv.push_back(nullptr);
    posix_spawn_file_actions_init(&m_actions);
    posix_spawnattr_init(&m_attributes);
}

SpawnPlan::~SpawnPlan()
{
    posix_spawnattr_destroy(&m_attributes);
    posix_spawn_file_actions_destroy(&m_actions);
}

int SpawnPlan::spawn(const char* program, pid_t* pid, char* const* environment)
{
    return ::posix_spawn(pid, program, &m_actions, &m_attributes, m_argv.data(), environment);
}

} // namespace tarvenor
