// forge_rom_sets ROMS_DIR KIND SET...: lays out, for each set, the files that MAME 0.251 lists
// for it (its own, not its parent's; a device's in its own set), as ROMS_DIR/SET.zip, made from
// the table's sizes and CRCs alone. No ROM data is stored or fetched.
//   KIND zeros:  zeros of the right size; MAME's -verifyroms finds the wrong checksum.
//   KIND forged: zeros whose last four bytes give the right CRC-32; -verifyroms calls them good,
//                and only their SHA1 tells them apart, as MAME's start and the deep check do.
//   Add ".7z" or "/" to KIND (forged.7z, zeros/) for a 7z archive or a folder, and "+N"
//   (forged+1000000) for archives that also hold N empty entries that no set uses.
// SET "catalogue" stands for every set the catalogue's games need, under MAME's names, with their
// parents and the QSound set.
#include "core/catalogue/catalogue.h"
#include "core/roms/rom_sets.h"
#include "core/roms/romset_renames.h"
#include "rom_fixture.h"

#include <set>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: forge_rom_sets ROMS_DIR zeros|forged[.7z|/][+N] SET...\n");
        return 2;
    }
    std::string kind = argv[2];
    std::size_t crowd = 0;
    if (const auto plus = kind.find('+'); plus != std::string::npos) {
        crowd = std::strtoul(kind.c_str() + plus + 1, nullptr, 10);
        kind.resize(plus);
    }
    std::string ending = ".zip";
    for (const std::string other : {".7z", "/"}) {
        if (kind.ends_with(other)) {
            ending = other == "/" ? "" : other;
            kind.resize(kind.size() - other.size());
        }
    }
    if (kind != "zeros" && kind != "forged") {
        std::fprintf(stderr, "forge_rom_sets: no kind %s\n", kind.c_str());
        return 2;
    }
    using tarvenor::test::RomFill;
    std::set<std::string> sets;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) != "catalogue") {
            sets.insert(argv[i]);
            continue;
        }
        for (const tarvenor::GameEntry& entry : tarvenor::kCatalogue) {
            const tarvenor::RomSet* set = tarvenor::findRomSet(
                tarvenor::mameSetName(std::string(tarvenor::romsetOf(entry.token))));
            for (; set != nullptr; set = tarvenor::findRomSet(set->parent)) {
                sets.insert(std::string(set->name));
                for (const std::string_view device : set->devices)
                    sets.insert(std::string(device));
            }
        }
    }
    try {
        for (const std::string& set : sets)
            tarvenor::test::writeRomSet(std::filesystem::path(argv[1]) / (set + ending), set,
                                        kind == "forged" ? RomFill::Forged : RomFill::Zeros, crowd);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "forge_rom_sets: %s\n", e.what());
        return 1;
    }
    return 0;
}
