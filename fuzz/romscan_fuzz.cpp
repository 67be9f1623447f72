// The ROM scanner's report as the launcher reads it, on arbitrary bytes: a clear answer, and
// what it accepts comes out of the encoder the same.
#include "core/rom_scan_report.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvenor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<RomScan> scan = decodeRomScan(bytes);
    if (scan && encodeRomScan(*scan) != bytes)
        std::abort();
    return 0;
}
