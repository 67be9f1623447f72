#pragma once

#include "core/catalogue/declarations.h"
#include "core/previews/snapshot_report.h"
#include "core/roms/rom_scan.h"
#include "core/settings/settings_file.h"
#include "core/texts/language_file.h"
// A seam the windows take from the platform directly: main.cpp gives the real starter, tests a
// recording one, and the core starts the game through it.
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
    LauncherContext(std::filesystem::path dir, ProcessStarter& processStarter)
        : programDir(std::move(dir)), settings(programDir), languages(programDir),
          starter(processStarter), romScanner(programDir / kRomScannerName),
          snapshotReader(programDir / kSnapshotReaderName)
    {}

    std::filesystem::path programDir;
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
