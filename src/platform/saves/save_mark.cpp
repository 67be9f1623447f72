#include "platform/saves/save_mark.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace tarvenor {
namespace {

constexpr const char* kMarkAttribute = "user.tarvenor.saving";

std::string readSmallFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string bootId()
{
    static const std::string id = [] {
        std::string text = readSmallFile("/proc/sys/kernel/random/boot_id");
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }();
    return id;
}

/// When process pid started, in clock ticks since boot (the 22nd field of its stat); empty when
/// there is no such process.
std::string startTime(pid_t pid)
{
    const std::string stat = readSmallFile(("/proc/" + std::to_string(pid) + "/stat").c_str());
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return {};
    // Fields after the name: state is the 3rd field, start time the 22nd.
    std::size_t at = name + 1;
    for (int field = 3; field <= 22; ++field) {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string::npos)
            return {};
        const std::size_t end = stat.find(' ', at);
        if (field == 22)
            return stat.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end;
    }
    return {};
}

/// A mark names the boot, the process and when it started, so that a process number used again
/// later is not taken for the one that marked the file.
std::string markOf(pid_t pid)
{
    return bootId() + " " + std::to_string(pid) + " " + startTime(pid);
}

/// True when the process that set mark is still there.
bool markLives(std::string_view mark)
{
    const std::size_t first = mark.find(' ');
    if (first == std::string_view::npos || mark.substr(0, first) != bootId())
        return false; // set before this boot
    pid_t pid = 0;
    const char* begin = mark.data() + first + 1;
    const auto [end, ec] = std::from_chars(begin, mark.data() + mark.size(), pid);
    if (ec != std::errc() || pid <= 0)
        return false;
    return mark == markOf(pid);
}

} // namespace

SaveMark::SaveMark(int fd, std::chrono::steady_clock::time_point deadline)
    : m_fd(fd), m_mine(markOf(::getpid()))
{
    for (;;) {
        if (::fsetxattr(fd, kMarkAttribute, m_mine.data(), m_mine.size(), XATTR_CREATE) == 0) {
            m_outcome = Outcome::Held;
            return;
        }
        if (errno != EEXIST) {
            m_outcome = Outcome::Unsupported;
            return;
        }
        char held[256];
        const ssize_t n = ::fgetxattr(fd, kMarkAttribute, held, sizeof held);
        if (n >= 0 && !markLives(std::string_view(held, static_cast<std::size_t>(n)))) {
            // Left by a save that was killed: its journal, if any, is finished like any other.
            ::fremovexattr(fd, kMarkAttribute);
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_outcome = Outcome::Busy;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

SaveMark::~SaveMark()
{
    if (m_outcome != Outcome::Held)
        return;
    // Removed only while it is still this save's own.
    char held[256];
    const ssize_t n = ::fgetxattr(m_fd, kMarkAttribute, held, sizeof held);
    if (n >= 0 && std::string_view(held, static_cast<std::size_t>(n)) == m_mine)
        ::fremovexattr(m_fd, kMarkAttribute);
}

bool savedBesideReaders(int fd)
{
    char held[256];
    const ssize_t n = ::fgetxattr(fd, kMarkAttribute, held, sizeof held);
    return n >= 0 && markLives(std::string_view(held, static_cast<std::size_t>(n)));
}

} // namespace tarvenor
