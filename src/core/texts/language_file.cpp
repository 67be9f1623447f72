/*
 * Finds and reads language files in a "lang" folder under the player's folder and, when that is
 * another path, one under the program's folder. A name is looked up folder by folder, the player's
 * first. Values are turned into UTF-8, with invalid bytes taken as Windows-1252. readCaptions
 * fills every caption row, falling back to the English file and then to built-in captions.
 */
#include "core/texts/language_file.h"

#include "platform/files/regular_file.h"
#include "platform/saves/profile_file.h"
#include "platform/text/ascii.h"
#include "platform/text/ini_dialect.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <sys/stat.h>

namespace tarvenor {
namespace {

// Windows-1252 code points of the bytes 0x80 to 0x9F; the five undefined bytes map to
// themselves, as the system's own conversion does.
constexpr std::array<std::uint16_t, 32> kCp1252High{{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
}};

} // namespace

std::string languageTextToUtf8(std::string_view bytes)
{
    // Valid UTF-8 is kept byte for byte. Otherwise each byte is one Windows-1252 character, and
    // bytes below 0x80 or from 0xA0 up keep their value: 0xE9 becomes U+00E9, two bytes in UTF-8.
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        appendUtf8(out, (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

namespace {

bool beforeInList(const std::string& a, const std::string& b)
{
    const std::string la = asciiLower(a), lb = asciiLower(b);
    // Case-insensitive ASCII order, with byte order breaking ties so that the order stays total:
    // "A.dat" comes before "a.dat".
    return la != lb ? la < lb : a < b;
}

bool isFile(const std::filesystem::path& path)
{
    struct stat st {};
    // stat follows links, and anything that exists and is not a directory counts, not only regular
    // files.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

std::vector<std::string> listLanguageFiles(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder, or an error midway, ends the listing with what was found so
    // far.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // Hidden names, names not ending in .dat in any case, and entries that are not regular
        // files (or whose type cannot be told) are left out.
        if (name.starts_with('.') || !asciiLower(name).ends_with(".dat")
            || !it->is_regular_file(typeError))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), beforeInList);
    return names;
}

bool isBareFileName(std::string_view name)
{
    return name.find_first_of("/\\") == std::string_view::npos && name != "..";
}

LanguageFiles::LanguageFiles(std::filesystem::path programDir)
    : m_dirs{std::move(programDir) / "lang"}
{}

LanguageFiles::LanguageFiles(const std::filesystem::path& playerDir,
                             const std::filesystem::path& programDir)
    : m_dirs{playerDir / "lang"}
{
    // Paths are compared as written, so two spellings of one folder are both searched.
    if (programDir != playerDir)
        m_dirs.push_back(programDir / "lang");
}

std::vector<std::string> LanguageFiles::names() const
{
    std::vector<std::string> names;
    for (const std::filesystem::path& dir : m_dirs)
        for (std::string& name : listLanguageFiles(dir))
            names.push_back(std::move(name));
    std::sort(names.begin(), names.end(), beforeInList);
    // Sorting puts equal names side by side, so a file in both folders is listed once; names that
    // differ only in case both stay.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::filesystem::path LanguageFiles::fileOf(std::string_view langfilename) const
{
    // The first folder that holds the name wins, so a player's file hides the program's; when none
    // holds it, the path in the first folder is returned.
    for (const std::filesystem::path& dir : m_dirs)
        if (isFile(dir / std::string(langfilename)))
            return dir / std::string(langfilename);
    return m_dirs.front() / std::string(langfilename);
}

TextRead LanguageFiles::ReadLang(std::string_view langfilename, std::string_view section,
                                 std::string_view key, int limit) const
{
    // A name with a slash or backslash, or "..", reads as an empty value that did not fail.
    if (!isBareFileName(langfilename))
        return {};
    ProfileRead read = readProfileString(fileOf(langfilename), section, key, limit);
    if (read.count < 0)
        return TextRead{{}, true, read.failure};
    return TextRead{languageTextToUtf8(read.value), false, {}};
}

std::optional<std::string> LanguageFiles::readWhole(std::string_view langfilename) const
{
    // As large as a profile read takes.
    constexpr std::size_t kLargestFile = 64u << 20;
    if (!isBareFileName(langfilename))
        return std::nullopt;
    return readRegularFile(fileOf(langfilename), kLargestFile);
}

std::string LanguageFiles::valueIn(std::string_view fileBytes, std::string_view section,
                                   std::string_view key, int limit)
{
    const std::optional<std::string> value = ini::readValue(fileBytes, section, key);
    return value ? languageTextToUtf8(cutToCharacters(*value, limit)) : std::string();
}

bool LanguageFiles::exists(std::string_view langfilename) const
{
    // An empty name never exists, so readCaptions takes its fallback for it.
    if (langfilename.empty() || !isBareFileName(langfilename))
        return false;
    return isFile(fileOf(langfilename));
}

std::optional<Captions> LanguageFiles::readCaptions(std::string_view langfilename,
                                                    std::string* failure) const
{
    // A language file that is gone, or a name left empty by an older settings file, would leave
    // every button blank: the English file speaks instead, or the window's own captions.
    if (!exists(langfilename)) {
        // The test against the English name keeps the recursion to one level: the English file
        // exists, so the call reads it.
        if (langfilename != kEnglishFile && exists(kEnglishFile))
            return readCaptions(kEnglishFile, failure);
        Captions captions;
        for (std::size_t row = 0; row < kCaptionTable.size(); ++row)
            captions[row] = std::string(kCaptionTable[row].builtIn);
        return captions;
    }
    Captions captions;
    for (std::size_t row = 0; row < kCaptionTable.size(); ++row) {
        TextRead read = ReadLang(langfilename, kCaptionTable[row].section, kCaptionTable[row].key);
        // One unreadable row discards every caption read so far.
        if (read.failed) {
            if (failure)
                *failure = read.failure;
            return std::nullopt;
        }
        captions[row] = std::move(read.value);
    }
    return captions;
}

} // namespace tarvenor
