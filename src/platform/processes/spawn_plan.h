#pragma once

#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvenor {

/// What posix_spawn takes for one start: the argument vector over words it keeps, the file
/// actions and the attributes, all released with the plan whatever the start did.
class SpawnPlan {
public:
    /// words[0] is the program's name as it sees it.
    explicit SpawnPlan(std::vector<std::string> words);
    ~SpawnPlan();
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;

    /// The file actions, to add to before the start.
    posix_spawn_file_actions_t* actions() { return &m_actions; }
    /// The attributes, to set before the start.
    posix_spawnattr_t* attributes() { return &m_attributes; }

    /// Starts program with environment; 0, or the errno of why it did not start.
    int spawn(const char* program, pid_t* pid, char* const* environment);

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_argv;
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

} // namespace tarvenor
