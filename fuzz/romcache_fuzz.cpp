// The cache of what ROM places held, as the scanner reads it from the user's state folder, on
// arbitrary bytes: anything it takes, it writes back in a form it reads as the same.
#include "core/roms/rom_listing_cache.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvenor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string once = RomListingCache::decode(bytes).encode();
    if (RomListingCache::decode(once).encode() != once)
        std::abort();
    return 0;
}
