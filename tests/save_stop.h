#pragma once

#include "platform/saves/save_steps.h"

namespace tarvenor::test {

/// Makes every later save in this process end the process at step, as a kill there would.
void endSavesAt(SaveStep step);

} // namespace tarvenor::test
