#pragma once

#include "core/roms/rom_listings.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvenor {

/// How long the ROM scanner is given, and how long the launcher waits before it starts it again.
struct ScannerTiming {
    /// How long a scanner may show no sign of work (nothing said, no processor time taken, no
    /// byte read, never waiting for a processor) before it is taken for stuck and ended.
    int patienceMs = 30000;
    /// The wait before the first start again, doubled after each start that got nowhere.
    int firstWaitMs = 1000;
    int longestWaitMs = 60000;
};

/// What can be seen of a scanner from outside: whether it waits for a processor, and a count
/// that grows while it works (the processor time it took and the bytes it read).
struct ScannerSign {
    bool runnable = false;
    std::uint64_t work = 0;
};

/// Keeps the ROM scanner going: tells a scanner at work (even on one huge archive) from one that
/// is stuck or stopped, says how long to wait before starting one again after it ended without
/// its last word, and leaves out a place that ended it twice, so that one bad set costs the other
/// marks nothing. Times are in milliseconds on any clock that only goes forward.
class ScannerKeeper {
public:
    explicit ScannerKeeper(ScannerTiming timing = {}) : m_timing(timing) {}

    const ScannerTiming& timing() const { return m_timing; }

    /// A scanner was started, or let go on after it was held: it has its full patience.
    void started(std::int64_t now);
    /// It said something: a report, or where it is.
    void heard(std::int64_t now);
    /// It is about to open or read through the place with that print; with an empty place, it is
    /// through with the one it named.
    void opening(const std::filesystem::path& where, std::string print);
    /// It wrote a report: the place it was at is done, and it got somewhere.
    void reported();
    /// It came to its end.
    void done();

    /// Whether a scanner that has said nothing since is stuck, given how it looks now.
    bool stuck(std::int64_t now, const ScannerSign& sign);

    /// It ended without its last word, or was ended as stuck: the place it was at counts one
    /// against it. How long to wait before it is started again.
    int failed();

    /// The places that ended it twice with the same print.
    const std::vector<LeftOutPlace>& leftOut() const { return m_leftOut; }

private:
    ScannerTiming m_timing;
    std::int64_t m_lastSign = 0;
    std::optional<std::uint64_t> m_lastWork;
    std::optional<LeftOutPlace> m_at; ///< the place under way, if it said
    std::map<std::pair<std::filesystem::path, std::string>, int> m_endings;
    std::vector<LeftOutPlace> m_leftOut;
    int m_failedInARow = 0;
};

} // namespace tarvenor
