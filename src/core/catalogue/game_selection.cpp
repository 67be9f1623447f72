/*
 * Turns a list place into the chosen token and row; snapname follows romname on every call, so an
 * out-of-range place copies the last choice again.
 */
#include "core/catalogue/game_selection.h"

#include "core/catalogue/catalogue.h"

namespace tarvenor {

void SelectGame(Declarations& run, int listPlace)
{
    if (isCataloguePosition(listPlace)) {
        run.romname = tokenAt(listPlace);
        run.chosenRow = listPlace;
    }
    run.snapname = run.romname;
}

} // namespace tarvenor
