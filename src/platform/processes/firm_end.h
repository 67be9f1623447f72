#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace tarvenor {

/// Ends at once whatever is left of the game whose pidfd is gameEnd, whose process group has the
/// game's id group, and which was started in session. While the game runs, the pidfd vouches
/// that the group is still its own, and the whole group is ended. Once it has ended, only what
/// is left of it is ended: the processes of that group in the game's session. A live process
/// that has taken the ended game's id is another program's, and nothing is ended. True when
/// something was ended.
bool endWhatIsLeftOfGame(int gameEnd, pid_t group, pid_t session);

/// Hands the firm end of a game asked to end, started in session, to a process of its own: the
/// log keeper at keeper, started in a session of its own, waits grace and then ends what is left of
/// the game (see endWhatIsLeftOfGame), and whatever carries the game's mark (see
/// killMarkedProcesses). It outlives the launcher, so a launcher closed within the grace still ends
/// the game. False when it could not be started: the caller ends the game itself.
bool handOverFirmEnd(const std::filesystem::path& keeper, int gameEnd, pid_t group, pid_t session,
                     std::chrono::milliseconds grace, const std::string& mark = {});

} // namespace tarvenor
