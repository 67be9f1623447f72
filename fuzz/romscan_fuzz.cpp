// The ROM scanner's reports as the launcher reads them, on arbitrary bytes: a clear answer, what
// it accepts comes out of the encoder the same, and a stream of them is taken apart without
// reading past what came.
#include "core/roms/rom_scan_report.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvenor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<RomScan> scan = decodeRomScan(bytes);
    if (scan && encodeRomScan(*scan) != bytes)
        std::abort();
    std::string stream(bytes);
    for (;;) {
        const std::size_t before = stream.size();
        const FrameTaken taken = takeRomScanFrame(stream);
        if (!taken.complete)
            break;
        if (stream.size() >= before)
            std::abort(); // a whole frame always takes something off
        if (taken.scan && decodeRomScan(encodeRomScan(*taken.scan)) == std::nullopt)
            std::abort();
    }
    return 0;
}
