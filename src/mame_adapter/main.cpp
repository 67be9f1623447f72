// cps2mame-mame: takes the command line that the launcher gives cps2mame.exe, translates it for
// Debian's MAME, tells the player on standard error what runs, and becomes mame.
#include "mame_translation.h"
#include "process_starter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

/// mame on PATH (absolute entries only, never the current folder), then where Debian puts it.
std::string findMame()
{
    std::vector<std::filesystem::path> places = tarvenor::pathSearchPlaces(std::getenv("PATH"));
    places.emplace_back("/usr/games");
    return tarvenor::findNativeProgram({"mame"}, places).string();
}

/// MAME's configured ROM path, as `mame -showconfig` reports it, or "" when it cannot be had.
std::string configuredRompath(const std::string& mame)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("mame"), const_cast<char*>("-showconfig"), nullptr};
    pid_t pid = -1;
    const int err = ::posix_spawn(&pid, mame.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (err == 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0)
                text.append(buffer, static_cast<std::size_t>(n));
        }
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(out[0]);
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (line.rfind("rompath ", 0) == 0) {
            std::string value = line.substr(8);
            value.erase(0, value.find_first_not_of(' '));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        pos = end + 1;
    }
    return {};
}

std::string shown(const std::vector<std::string>& words)
{
    std::string line = "mame";
    for (const std::string& word : words)
        line += " " + (word.find(' ') == std::string::npos ? word : "\"" + word + "\"");
    return line;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    tarvenor::mame::Translation translation = tarvenor::mame::translateForMame(words);
    const std::string mame = findMame();
    if (mame.empty()) {
        std::fprintf(stderr, "cps2mame-mame: mame is not installed (looked on PATH and in "
                             "/usr/games). On Debian, install it with: apt install mame\n");
        return 127;
    }
    // The launcher starts the emulator in its own folder: its roms/ folder comes first.
    translation.arguments.emplace_back("-rompath");
    translation.arguments.push_back(tarvenor::mame::rompathWithLocalRoms(configuredRompath(mame)));

    for (const std::string& note : translation.notes)
        std::fprintf(stderr, "cps2mame-mame: %s\n", note.c_str());
    std::fprintf(stderr, "cps2mame-mame: %s\n", shown(translation.arguments).c_str());
    std::fflush(stderr);

    std::vector<char*> mameArgv{const_cast<char*>("mame")};
    for (std::string& word : translation.arguments)
        mameArgv.push_back(word.data());
    mameArgv.push_back(nullptr);
    ::execv(mame.c_str(), mameArgv.data());
    std::fprintf(stderr, "cps2mame-mame: cannot start %s: %s\n", mame.c_str(),
                 std::strerror(errno));
    return 126;
}
