#pragma once

namespace tarvenor {

/// Called first in a helper program of the launcher: the helper ends with the launcher that
/// started it, even one that was killed, so that none is left reading the player's files alone.
void endWithLauncher();

/// The helper takes only what nothing else wants: the processor's idle time and the disk's.
void becomeIdle();

} // namespace tarvenor
