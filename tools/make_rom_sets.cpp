// make_rom_sets ROMS_DIR SET...: lays out, for each MAME set, a folder ROMS_DIR/SET holding every
// ROM file that MAME 0.251's -listxml names for it, with the right name and size and nothing but
// zero bytes, and a folder for each device set it uses (the QSound one, for CPS-2). MAME then
// starts the machine, warning about the checksums. No ROM data is stored or fetched: the files
// are made here, from the names and sizes MAME itself reports.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string attribute(const std::string& tag, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + key.size();
    return tag.substr(from, tag.find('"', from) - from);
}

bool makeSets(const std::filesystem::path& roms, const std::string& set)
{
    // The set name goes to a shell: only MAME's own name characters are let through.
    if (set.empty()
        || set.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
        return false;
    // Debian puts mame in /usr/games, which PATH may lack.
    FILE* listing =
        ::popen(("PATH=\"$PATH:/usr/games\" mame -listxml " + set + " 2>/dev/null").c_str(), "r");
    if (listing == nullptr)
        return false;
    std::string xml;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, listing)) > 0;)
        xml.append(buffer, n);
    if (::pclose(listing) != 0)
        return false;
    std::string machine;
    std::size_t files = 0;
    for (std::size_t pos = 0; (pos = xml.find('<', pos)) != std::string::npos;) {
        const std::size_t end = xml.find('>', pos);
        const std::string tag = xml.substr(pos, end - pos);
        pos = end;
        if (tag.starts_with("<machine ")) {
            machine = attribute(tag, "name");
        } else if (tag.starts_with("<rom ") && !machine.empty()
                   && attribute(tag, "status") != "nodump") {
            const std::filesystem::path file = roms / machine / attribute(tag, "name");
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary | std::ios::trunc).close();
            std::filesystem::resize_file(file, std::stoull(attribute(tag, "size")));
            ++files;
        }
    }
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
