#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tarvenor {

/// The name of the environment entry that marks a game and everything it starts. A program
/// inherits its starter's environment, also in a session of its own, also when its parent has
/// long ended: so the mark finds whatever the game started, where its process group and its
/// parentage do not.
inline constexpr std::string_view kGameMarkName = "TARVENOR_GAME";

/// A fresh mark for one game, "TARVENOR_GAME=" and 128 random bits: no two games share one.
std::string newGameMark();

/// Whether the environment block environ (entries each ended by a NUL) holds the entry mark.
bool environmentHoldsMark(std::string_view environ, std::string_view mark);

/// Whether a process named comm, started as program (its first argument), is one of Wine's own
/// shared by every program of a prefix: its server (wineserver), or a service Wine starts in the
/// prefix's system folder (services.exe, explorer.exe, winedevice.exe...). Wine ends them itself
/// once no program of the prefix is left.
bool isWineSharedProcess(std::string_view comm, std::string_view program);

/// Sends signal (0 only counts) to every live process whose environment holds mark, but this one
/// and Wine's shared processes (see isWineSharedProcess), which serve other Wine programs too and
/// end by themselves once none is left. Each process is opened as a pidfd before its environment is
/// read, and signalled through it: a process that ended meanwhile is never confused with one that
/// took its id. How many processes were signalled.
int signalMarkedProcesses(std::string_view mark, int signal);

/// Ends everything left of the game marked mark: asks it to end (SIGTERM), gives it up to grace,
/// then ends what is left at once (SIGKILL), again until nothing marked is left. Blocks; for a
/// helper process, never for a window.
void endMarkedProcesses(std::string_view mark, std::chrono::milliseconds grace);

/// Ends at once everything left of the game marked mark (SIGKILL), again until nothing is left.
void killMarkedProcesses(std::string_view mark);

} // namespace tarvenor
