// The settings engine on arbitrary file bytes: reads never fail, and a write of a storable value
// reads back exactly while every other key reads as before.
#include "platform/text/ini_dialect.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace tarvenor::ini;

namespace {

constexpr std::string_view kSection = "Video";
constexpr std::string_view kKey = "hws";

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

/// Section and key names worth asking about: a fixed few, and the first bytes of lines.
std::vector<std::pair<std::string, std::string>> probes(std::string_view file)
{
    std::vector<std::pair<std::string, std::string>> names{
        {"General", "ddraw"}, {"General", "language"}, {"Video", "windowed"}, {"A", "k"}};
    for (std::size_t i = 0; i + 1 < file.size() && names.size() < 12; ++i) {
        if (file[i] == '=' && i > 0 && file[i - 1] != '\n')
            names.emplace_back("Video", std::string(1, file[i - 1]));
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The input is a value, a 0xFF 0x00 0xFF separator, and the file's bytes.
    const std::size_t split = input.find(std::string_view("\xFF\x00\xFF", 3));
    const std::string_view value = split == std::string_view::npos ? "" : input.substr(0, split);
    const std::string_view file = split == std::string_view::npos ? input : input.substr(split + 3);

    const std::optional<std::string> before = readValue(file, kSection, kKey);
    (void)before;
    // The listing parses lines as reads do: the first entry of a section and key is what reads see.
    const DecodedText decoded = decodeFileBytes(file);
    for (const Entry& entry : listEntries(decoded.text))
        if (entry.line <= 0)
            std::abort();
    if (encodeFileBytes(decoded) != file && !file.starts_with("\xFF\xFE"))
        std::abort(); // only UTF-16 may normalise; other encodings keep every byte

    if (unstorableReason(value))
        return 0;
    const std::string written = writeValue(file, kSection, kKey, value);
    if (readValue(written, kSection, kKey) != std::string(value))
        std::abort();
    for (const auto& [section, key] : probes(file)) {
        if (sameName(section, kSection) && sameName(key, kKey))
            continue;
        if (readValue(written, section, key) != readValue(file, section, key))
            std::abort();
    }
    // Writing the same value again changes nothing.
    if (writeValue(written, kSection, kKey, value) != written)
        std::abort();
    return 0;
}
