// tarvenor-rom-scan PROGRAM_DIR LANGUAGE_FILE [LAST_PRINT]
// Looks at the ROM sets for the launcher in PROGRAM_DIR and writes what it found to standard
// output, for the launcher to read. A process of its own: a ROM folder on a disk that never
// answers holds up this process alone, and the launcher ends whenever its window closes.
#include "core/rom_scan.h"
#include "core/rom_scan_report.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: tarvenor-rom-scan PROGRAM_DIR LANGUAGE_FILE [LAST_PRINT]\n");
        return 2;
    }
    const std::optional<std::string> lastPrint =
        argc == 4 ? std::optional<std::string>(argv[3]) : std::nullopt;
    const std::string report = tarvenor::encodeRomScan(
        tarvenor::scanRomSets(argv[1], std::getenv("PATH"), argv[2], lastPrint));
    std::size_t written = 0;
    while (written < report.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, report.data() + written, report.size() - written);
        if (n <= 0)
            return 1;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}
