// tarvenor-log-keeper [MARK]
// Started by the launcher right after a game, in a session of its own, with the game's log as
// descriptor 3 and a pidfd of the game as descriptor 4. The game writes straight into the log;
// this program only watches the file beside it and takes out its middle when it grows beyond its
// bound. Whatever happens to it, the game plays on and the launcher hears the game's own end: its
// death costs no more than the log's bound. When the game has ended, whatever it started that
// still runs, found by the game's mark (its environment entry MARK), even in a session of its
// own, is asked to end and, after a grace time, ended; then the keeper ends too.
//
// tarvenor-log-keeper --end-after MILLISECONDS GROUP SESSION [MARK]
// Started when the player asks the game to end, with a pidfd of the game as descriptor 3: waits
// the grace time, then ends whatever is left of the game, even when the launcher has closed.
#include "platform/processes/bounded_log.h"
#include "platform/processes/firm_end.h"
#include "platform/processes/game_mark.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr int kLogFd = 3;
constexpr int kGameFd = 4;
// What a game left running has as long to end as the game has after a player's quit.
constexpr std::chrono::seconds kGraceToEnd{3};

/// The firm end after a player's quit: the grace time, then what is left of the game.
int endAfter(long milliseconds, pid_t group, pid_t session, const char* mark)
{
    timespec rest{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
    tarvenor::endWhatIsLeftOfGame(3, group, session);
    tarvenor::killMarkedProcesses(mark);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--end-after") == 0)
        return endAfter(std::atol(argv[2]), static_cast<pid_t>(std::atol(argv[3])),
                        static_cast<pid_t>(std::atol(argv[4])), argc == 6 ? argv[5] : "");
    const std::string_view mark = argc == 2 ? argv[1] : "";
    // A description of its own, without O_APPEND: the note is written in place, while the
    // game's own description keeps appending.
    const int log = ::open("/proc/self/fd/3", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (log < 0)
        return 1;
    // A watch may be refused (all of the user's watches taken): then no change is ever heard.
    int changes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (changes >= 0 && ::inotify_add_watch(changes, "/proc/self/fd/3", IN_MODIFY) < 0) {
        ::close(changes);
        changes = -1;
    }
    ::close(kLogFd);
    tarvenor::LogTrimmer trimmer(log);
    // What the game wrote before the watch began is not heard as a change.
    trimmer.trim();
    // Without change events, the file is looked at a few times a second.
    std::array<pollfd, 2> watched{pollfd{kGameFd, POLLIN, 0}, pollfd{changes, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(watched.data(), changes >= 0 ? 2 : 1, changes >= 0 ? -1 : 250);
        if (ready < 0 && errno != EINTR && errno != EAGAIN)
            return 1;
        if (changes >= 0 && (watched[1].revents & POLLIN) != 0) {
            std::array<char, 4096> events{};
            while (::read(changes, events.data(), events.size()) > 0) {
            }
        }
        trimmer.trim();
        // The game ended (or is no game of ours): its last output was just trimmed. What it left
        // running ends with it, and may write a last word meanwhile.
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            tarvenor::endMarkedProcesses(mark, kGraceToEnd);
            trimmer.trim();
            return 0;
        }
    }
}
