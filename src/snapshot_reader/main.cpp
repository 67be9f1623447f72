// tarvenor-snapshot-reader PROGRAM_DIR TOKEN
// tarvenor-snapshot-reader --prepare PROGRAM_DIR
// Looks for the snapshots of the game whose catalogue token is TOKEN, for the launcher in
// PROGRAM_DIR, and writes to standard output, for the launcher to read: first where snapshots are
// kept, then each picture that may show the game, best first, with its bytes. The launcher
// decodes them, keeps the first that shows, and kills this program then. With --prepare, it only
// reads the snapshot packs' directories into the kept index, so that the next search finds them
// ready.
// A process of its own: a snapshot folder on a mount that never answers holds up this process
// alone, and the launcher ends whenever its window closes.
#include "core/previews/preview_origin.h"
#include "core/previews/snapshot_places.h"
#include "core/previews/snapshot_report.h"
#include "core/previews/snapshot_search.h"
#include "core/roms/rom_places.h"
#include "platform/files/regular_file.h"
#include "platform/processes/helper_priority.h"
#include "platform/saves/save_temporaries.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Behind the window, ahead of the idle deep check: the player waits for this picture.
constexpr int kNiceness = 10;

void prepare(const tarvenor::SnapshotPlaces& places, tarvenor::SnapshotPackIndex& index)
{
    for (const std::filesystem::path& folder : places.folders) {
        for (const char* extension : {".zip", ".7z"}) {
            std::filesystem::path pack = folder;
            pack += extension;
            index.picturesIn(pack);
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace tarvenor;
    endWithLauncher();
    const bool onlyPrepare = argc == 3 && std::strcmp(argv[1], "--prepare") == 0;
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarvenor-snapshot-reader PROGRAM_DIR TOKEN\n"
                             "       tarvenor-snapshot-reader --prepare PROGRAM_DIR\n");
        return 2;
    }
    // A launcher that has what it needs closes the pipe: the next write ends this program.
    std::signal(SIGPIPE, SIG_DFL);
    if (onlyPrepare)
        becomeIdle();
    else
        ::setpriority(PRIO_PROCESS, 0, kNiceness);
    const std::filesystem::path programDir = onlyPrepare ? argv[2] : argv[1];
    // The emulator alone: its ROM folders may be on a mount that never answers.
    const RomPlace place = emulatorFor(programDir, std::getenv("PATH"));
    const SnapshotPlaces places = snapshotPlacesFor(place, std::getenv("HOME"));
    SnapshotPackIndex index(snapshotPackIndexFile(true));
    if (onlyPrepare) {
        prepare(places, index);
        index.store();
        return 0;
    }
    const std::string token = argv[2];
    SnapshotHead head;
    head.mame = places.mame;
    if (!places.folders.empty())
        head.snapshotFolder = places.folders.front();
    head.withoutBlank = pictureWithoutBlank(programDir / "snaps", token);
    if (!writeAll(STDOUT_FILENO, framedSnapshotRecord(head)))
        return 1;
    // Each picture as it is found: one in a folder shows before any pack is read.
    bool written = true;
    visitSnapshotCandidates(
        places, snapshotSetNames(token, places.mame), index, [&](const SnapshotPicture& candidate) {
            // A pack's directory just read is kept first: the launcher kills this program once
            // a picture shows.
            index.store();
            const std::optional<std::string> bytes =
                candidate.inPack.empty() ? readRegularFile(candidate.file, kLargestSnapshot)
                                         : readPackedSnapshot(candidate, kLargestSnapshot);
            if (bytes && written)
                written = writeAll(STDOUT_FILENO,
                                   framedSnapshotRecord(SnapshotBytes{candidate.where(), *bytes}));
        });
    index.store();
    if (!written)
        return 1;
    return 0;
}
