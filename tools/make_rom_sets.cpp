// make_rom_sets ROMS_DIR SET...: lays out, for each MAME set, a folder ROMS_DIR/SET holding every
// ROM file that MAME 0.251's -listxml names for it, with the right name and size and nothing but
// zero bytes, and a folder for each device set it uses (the QSound one, for CPS-2). MAME then
// starts the machine, warning about the checksums. No ROM data is stored or fetched: the files
// are made here, from the names and sizes MAME itself reports.
#include "mame_listxml.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using tarvenor::tools::forEachTag;
using tarvenor::tools::mameListXml;
using tarvenor::tools::xmlAttribute;

bool makeSets(const std::filesystem::path& roms, const std::string& set)
{
    const std::string xml = mameListXml(set);
    if (xml.empty())
        return false;
    std::string machine;
    std::size_t files = 0;
    forEachTag(xml, [&](const std::string& tag) {
        if (tag.starts_with("<machine ")) {
            machine = xmlAttribute(tag, "name");
        } else if (tag.starts_with("<rom ") && !machine.empty()
                   && xmlAttribute(tag, "status") != "nodump") {
            const std::filesystem::path file = roms / machine / xmlAttribute(tag, "name");
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary | std::ios::trunc).close();
            std::filesystem::resize_file(file, std::stoull(xmlAttribute(tag, "size")));
            ++files;
        }
    });
    std::printf("%s: %zu files\n", set.c_str(), files);
    return files > 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_rom_sets ROMS_DIR SET...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        if (!makeSets(argv[1], argv[i])) {
            std::fprintf(stderr, "make_rom_sets: no ROM list for %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
