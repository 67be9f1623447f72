#include "platform/processes/game_mark.h"

#include "platform/text/ascii.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace tarvenor {
namespace {

// A game's environment is a few kilobytes; whatever lies beyond this is not looked at.
constexpr std::size_t kMaxEnvironmentBytes = 1024 * 1024;
// Enough rounds for any game that starts more programs while it is being ended.
constexpr int kMaxKillRounds = 200;

std::string readSmall(const std::string& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    std::string bytes;
    char buffer[16384];
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

/// Whether the process at proc is one of Wine's own, shared by every program of its prefix.
bool isWineShared(const std::string& proc)
{
    std::string comm = readSmall(proc + "/comm", 64);
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    const std::string arguments = readSmall(proc + "/cmdline", 4096);
    return isWineSharedProcess(comm, arguments.substr(0, arguments.find('\0')));
}

} // namespace

bool isWineSharedProcess(std::string_view comm, std::string_view program)
{
    if (comm.starts_with("wineserver"))
        return true;
    // Wine starts these for the prefix when its first program starts, and ends them once the
    // last one has gone; ending them with one game breaks every other game in the prefix.
    static constexpr std::string_view kServices[] = {
        "services.exe", "explorer.exe", "winedevice.exe",
        "plugplay.exe", "svchost.exe",  "rpcss.exe",
    };
    static constexpr std::string_view kSystemFolder = "c:\\windows\\system32\\";
    const std::string lower = asciiLower(program);
    if (!lower.starts_with(kSystemFolder))
        return false;
    const std::string_view name = std::string_view(lower).substr(kSystemFolder.size());
    for (const std::string_view service : kServices) {
        if (name == service && comm == service)
            return true;
    }
    return false;
}

std::string newGameMark()
{
    unsigned char bits[16] = {};
    std::size_t got = 0;
    while (got < sizeof bits) {
        const ssize_t n = ::getrandom(bits + got, sizeof bits - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof bits) {
        // No random source: the process id and the clock still tell the games of one machine
        // apart.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        for (std::size_t i = 0; i < sizeof bits; ++i)
            bits[i] = static_cast<unsigned char>(
                (i < 8 ? static_cast<unsigned long long>(now) >> (8 * i)
                       : static_cast<unsigned long long>(::getpid()) >> (8 * (i - 8)))
                & 0xFF);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string mark(kGameMarkName);
    mark += '=';
    for (const unsigned char bit : bits) {
        mark += kHex[bit >> 4];
        mark += kHex[bit & 0xF];
    }
    return mark;
}

bool environmentHoldsMark(std::string_view environ, std::string_view mark)
{
    if (mark.empty())
        return false;
    for (std::size_t at = 0; at < environ.size();) {
        const std::size_t end = std::min(environ.find('\0', at), environ.size());
        if (environ.substr(at, end - at) == mark)
            return true;
        at = end + 1;
    }
    return false;
}

int signalMarkedProcesses(std::string_view mark, int signal)
{
    // Only a game's own mark ever chooses processes: any other entry could name every program.
    if (mark.size() <= kGameMarkName.size() + 1 || !mark.starts_with(kGameMarkName)
        || mark[kGameMarkName.size()] != '=')
        return 0;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr)
        return 0;
    const pid_t self = ::getpid();
    int signalled = 0;
    while (const dirent* entry = ::readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 1 || pid == self || *end != '\0')
            continue;
        // Opened first: if the process ends and its id is taken while its environment is read,
        // the signal goes to the ended process, and nowhere.
        const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (process < 0)
            continue;
        const std::string proc = "/proc/" + std::to_string(pid);
        // An ended process (a zombie) has no environment left.
        if (environmentHoldsMark(readSmall(proc + "/environ", kMaxEnvironmentBytes), mark)
            && !isWineShared(proc)
            && ::syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0) == 0)
            ++signalled;
        ::close(process);
    }
    ::closedir(processes);
    return signalled;
}

void killMarkedProcesses(std::string_view mark)
{
    for (int round = 0; round < kMaxKillRounds && signalMarkedProcesses(mark, SIGKILL) > 0;
         ++round) {
        // A process that is being ended may still show its environment for a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void endMarkedProcesses(std::string_view mark, std::chrono::milliseconds grace)
{
    if (signalMarkedProcesses(mark, SIGTERM) == 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline && signalMarkedProcesses(mark, 0) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    killMarkedProcesses(mark);
}

} // namespace tarvenor
