#pragma once

#include <string>

namespace tarvenor {

/// The values shared by every part of the launcher for the whole run; all start empty.
struct Declarations {
    std::string romname;      ///< token of the game chosen last, with its trailing blank
    std::string snapname;     ///< copy of romname that names the preview picture
    std::string snappath;     ///< path of the picture shown last
    std::string cmdline;      ///< command line built by the last launch
    std::string soundcard;    ///< "-soundcard N" or the stored text as it stood
    std::string soundrate;    ///< "-sr N" or the stored text as it stood
    std::string joytype;      ///< stored joystick word, passed on unchanged
    std::string langfilename; ///< bare file name of the current language file in lang/
    /// The catalogue row that romname was taken from, -1 before the first choice. Rows may
    /// share a token, so the game a message names comes from here, never from romname.
    int chosenRow = -1;

    // Read at start-up for the transfer onto the main window, and by nothing else.
    std::string cfgres;
    std::string cfgjoy;
    std::string cfgscanlines;
    std::string cfgddraw;
    std::string cfgsound;
    std::string cfgwindowed;
    std::string cfghws;
};

/// Start value of the preview name: the (still empty) chosen game.
inline void startDeclarations(Declarations& run)
{
    run.snapname = run.romname;
}

} // namespace tarvenor
