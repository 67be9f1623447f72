#pragma once

#include <string_view>

namespace tarvenor {

/// How the MAME adapter begins each line it writes, so that a run's log tells its lines from
/// MAME's: every line, what it dropped, and the command it runs.
inline constexpr std::string_view kAdapterPrefix = "cps2mame-mame: ";
inline constexpr std::string_view kAdapterNotePrefix = "cps2mame-mame: note: ";
inline constexpr std::string_view kAdapterRunningPrefix = "cps2mame-mame: running: ";

} // namespace tarvenor
