// Language-text decoding and the UTF-8 helpers on arbitrary bytes.
#include "core/texts/language_file.h"
#include "platform/text/utf8.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvenor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Language text must come out as valid UTF-8 for any bytes, valid or not.
    if (!isValidUtf8(languageTextToUtf8(bytes)))
        std::abort();
    // Escaping must be undone exactly.
    if (unescapeFromUtf16(escapeForUtf16(bytes)) != bytes)
        std::abort();
    // Escaping must keep valid UTF-8 valid.
    if (!isValidUtf8(escapeForUtf16(bytes)) && isValidUtf8(bytes))
        std::abort();
    // The cut must be a prefix of at most 79 characters, and on valid input it must end on a
    // character boundary.
    const std::string cut = cutToCharacters(bytes, 79);
    if (!bytes.starts_with(cut) || countCharacters(cut) > 79)
        std::abort();
    if (isValidUtf8(bytes) && !isValidUtf8(cut))
        std::abort(); // a character was cut in half
    return 0;
}
