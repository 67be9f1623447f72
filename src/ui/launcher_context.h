#pragma once

#include "core/catalogue/declarations.h"
#include "core/previews/snapshot_report.h"
#include "core/roms/rom_scan.h"
#include "core/settings/settings_file.h"
#include "core/texts/language_file.h"
// A seam the windows take from the platform directly: main.cpp gives the real starter, tests a
// recording one, and the core starts the game through it.
#include "platform/files/player_folder.h"
#include "platform/processes/process_starter.h"

#include <filesystem>
#include <string>

namespace tarvenor::ui {

/// Fields of the language chooser that outlive its window: closing the window keeps them.
struct ChooserFields {
    std::string langfile;
    std::string langname;
    std::string langauthor;
};

/// Everything the windows share for the whole run.
struct LauncherContext {
    LauncherContext(const LauncherFolders& folders, ProcessStarter& processStarter)
        : programDir(folders.player), installedDir(folders.program), settings(programDir),
          languages(programDir, installedDir), starter(processStarter),
          romScanner(installedDir / kRomScannerName),
          snapshotReader(installedDir / kSnapshotReaderName)
    {}

    /// The folder of everything the player owns: the program folder, or for a system install the
    /// player's own folder.
    std::filesystem::path programDir;
    /// The folder of the launcher's programs and of the installed languages and fallback picture.
    std::filesystem::path installedDir;
    Declarations run;
    SettingsFile settings;
    LanguageFiles languages;
    ProcessStarter& starter;
    ChooserFields chooser;
    std::filesystem::path romScanner;     ///< the program that looks at the ROM sets
    std::filesystem::path snapshotReader; ///< the program that reads the player's snapshots
    /// SDL loaded at once, for pads without a device node (tests drive SDL's virtual pads);
    /// otherwise it is loaded only when a joystick is plugged in.
    bool padsWithoutDevices = false;
};

} // namespace tarvenor::ui
