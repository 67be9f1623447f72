/*
 * Runs a program with posix_spawnp in a changed environment and working folder, sends both its
 * outputs into one temporary file, waits for it to end, then reads that file back into output and
 * removes it.
 */
#include "run_program.h"

#include "temp_dir.h"

#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvenor::test {

int runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& set,
               const std::vector<std::string>& unset, const std::filesystem::path& folder,
               std::string* output)
{
    std::vector<std::string> environment = set;
    // Entries of set come first; an inherited entry is kept only when no entry of set has its name
    // (the text before '=') and unset does not name it, so set replaces inherited values instead
    // of duplicating them.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view e(*entry);
        const std::string_view name = e.substr(0, e.find('='));
        bool replaced = false;
        for (const std::string& s : set)
            replaced = replaced || std::string_view(s).substr(0, s.find('=')) == name;
        for (const std::string& u : unset)
            replaced = replaced || u == name;
        if (!replaced)
            environment.emplace_back(e);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& w : words)
        args.push_back(w.data());
    args.push_back(nullptr);

    std::string log = (std::filesystem::temp_directory_path() / "tarvenor-output-XXXXXX").string();
    // O_CLOEXEC keeps the log open only in this process; the child still gets it through the dup2
    // onto stdout and stderr, because a descriptor made by dup2 does not inherit close-on-exec.
    const int logFd = ::mkostemp(log.data(), O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_adddup2(&actions, logFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
    pid_t pid = -1;
    const int err = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(logFd);
    int status = 0;
    if (err == 0)
        ::waitpid(pid, &status, 0);
    if (output)
        *output = readFile(log);
    ::unlink(log.c_str());
    // A spawn that failed and a child ended by a signal both give -1; otherwise the child's own
    // exit code.
    return err == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tarvenor::test
