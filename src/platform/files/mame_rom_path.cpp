/*
 * Works out the ROM folders MAME searches. readMameIni returns the first mame.ini it can open
 * along the inipath, mameIniValue takes the last value a key gets in its text, and
 * rompathWithLocalRoms puts the local roms folder first; adapterRompath chains the three.
 * rompathFolders then splits a rompath at semicolons, expanding variables and anchoring relative
 * entries at base.
 */
#include "platform/files/mame_rom_path.h"

#include "platform/files/read_at.h"

#include <cctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

// A mame.ini is a few kilobytes; anything past this is no configuration MAME would read.
constexpr off_t kLargestIni = 1 << 20;

// Replaces each $NAME or ${NAME} with environment's value, or with nothing when the name is
// unknown or there is no lookup; a trailing $, a $ before no name character, ${} and an unclosed
// ${ stay as written.
std::string expanded(std::string_view entry, const EnvironmentLookup& environment)
{
    std::string out;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] != '$' || i + 1 == entry.size()) {
            out += entry[i];
            continue;
        }
        std::size_t start = i + 1;
        std::size_t end = start;
        const bool braced = entry[start] == '{';
        if (braced) {
            end = entry.find('}', start);
            if (end == std::string_view::npos) {
                out += entry.substr(i);
                break;
            }
            ++start;
        } else {
            while (end < entry.size()
                   && (std::isalnum(static_cast<unsigned char>(entry[end])) || entry[end] == '_'))
                ++end;
        }
        if (end == start) {
            out += entry[i];
            continue;
        }
        const std::string name(entry.substr(start, end - start));
        if (const char* value = environment ? environment(name.c_str()) : nullptr)
            out += value;
        // The loop's ++i then steps past the name: for "$HOME/x", end is at '/', i lands on 'E',
        // and the loop resumes at '/'.
        i = braced ? end : end - 1;
    }
    return out;
}

} // namespace

std::string rompathInIni(std::string_view iniText)
{
    return mameIniValue(iniText, "rompath");
}

std::string mameIniValue(std::string_view iniText, std::string_view key)
{
    std::string found;
    while (!iniText.empty()) {
        const std::size_t end = iniText.find('\n');
        std::string_view line = iniText.substr(0, end);
        iniText.remove_prefix(end == std::string_view::npos ? iniText.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The key must be followed by a space or tab, so lines such as "rompathx" and a bare
        // "rompath" are skipped.
        if (key.empty() || !line.starts_with(key) || line.size() == key.size()
            || (line[key.size()] != ' ' && line[key.size()] != '\t'))
            continue;
        std::string_view value = line.substr(key.size());
        const std::size_t first = value.find_first_not_of(" \t");
        value = first == std::string_view::npos ? std::string_view() : value.substr(first);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        // Quotes come off only as a pair enclosing the whole value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        found = std::string(value); // MAME keeps the last one it reads
    }
    return found;
}

std::string rompathWithLocalRoms(std::string_view configured)
{
    std::string_view rest = configured;
    while (!rest.empty()) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view entry = rest.substr(0, semicolon);
        // A path that already names roms or ./roms is left as it is, so a second call adds
        // nothing; "a;b" becomes "roms;a;b" and "" becomes "roms".
        if (entry == "roms" || entry == "./roms")
            return std::string(configured);
        if (semicolon == std::string_view::npos)
            break;
        rest.remove_prefix(semicolon + 1);
    }
    return configured.empty() ? std::string("roms") : "roms;" + std::string(configured);
}

MameIni readMameIni(const char* home)
{
    std::vector<std::filesystem::path> inipath;
    if (home != nullptr && home[0] == '/')
        inipath.push_back(std::filesystem::path(home) / ".mame");
    inipath.emplace_back("/etc/mame");
    for (const std::filesystem::path& dir : inipath) {
        const std::filesystem::path file = dir / "mame.ini";
        // O_NONBLOCK: a FIFO in the ini's place must not hold anything up.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        // The first ini that opens ends the search even if it is not a regular file or is too
        // large; its text then stays empty.
        MameIni ini{file, {}};
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < kLargestIni) {
            ini.text.resize(static_cast<std::size_t>(st.st_size));
            // Trimmed to what readAt returned, in case the file shrank after fstat.
            ini.text.resize(readAt(fd, 0, ini.text.data(), ini.text.size()));
        }
        ::close(fd);
        return ini;
    }
    return {};
}

std::string adapterRompath(const char* home)
{
    return rompathWithLocalRoms(rompathInIni(readMameIni(home).text));
}

std::vector<std::filesystem::path> rompathFolders(std::string_view rompath,
                                                  const std::filesystem::path& base,
                                                  const EnvironmentLookup& environment)
{
    std::vector<std::filesystem::path> folders;
    while (true) {
        const std::size_t semicolon = rompath.find(';');
        // Splitting comes before expansion, so a variable holding a semicolon stays one entry; an
        // entry that expands to nothing is skipped. With base /opt/mame, "roms" gives
        // /opt/mame/roms.
        const std::string entry = expanded(rompath.substr(0, semicolon), environment);
        if (!entry.empty()) {
            const std::filesystem::path folder(entry);
            folders.push_back(folder.is_absolute() ? folder : base / folder);
        }
        if (semicolon == std::string_view::npos)
            break;
        rompath.remove_prefix(semicolon + 1);
    }
    return folders;
}

} // namespace tarvenor
