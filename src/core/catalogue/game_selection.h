#pragma once

#include "core/catalogue/declarations.h"

namespace tarvenor {

/// Maps the game list's selected place (-1 for none) to romname and copies it into snapname.
/// A place outside the catalogue keeps the previous romname.
void SelectGame(Declarations& run, int listPlace);

} // namespace tarvenor
