#include "core/roms/scanner_keeper.h"

#include <algorithm>

namespace tarvenor {

void ScannerKeeper::started(std::int64_t now)
{
    m_lastSign = now;
    m_lastWork.reset();
    m_at.reset();
}

void ScannerKeeper::heard(std::int64_t now)
{
    m_lastSign = now;
}

void ScannerKeeper::opening(const std::filesystem::path& where, std::string print)
{
    if (where.empty())
        m_at.reset();
    else
        m_at = LeftOutPlace{where, std::move(print)};
}

void ScannerKeeper::reported()
{
    m_at.reset();
    m_failedInARow = 0;
}

void ScannerKeeper::done()
{
    reported();
}

bool ScannerKeeper::stuck(std::int64_t now, const ScannerSign& sign)
{
    // One waiting for a processor is not stuck: at idle priority on a busy machine it may wait
    // long. One that takes processor time or reads is at work, however long one archive takes.
    if (sign.runnable || sign.work != m_lastWork.value_or(sign.work)) {
        m_lastSign = now;
    }
    m_lastWork = sign.work;
    return now - m_lastSign >= m_timing.patienceMs;
}

int ScannerKeeper::failed()
{
    if (const std::optional<LeftOutPlace> at = std::exchange(m_at, std::nullopt)) {
        const int endings = ++m_endings[{at->where, at->print}];
        if (endings == 2)
            m_leftOut.push_back(*at);
    }
    const int doublings = std::min(m_failedInARow++, 20);
    const std::int64_t wait = static_cast<std::int64_t>(m_timing.firstWaitMs) << doublings;
    return static_cast<int>(std::min<std::int64_t>(wait, m_timing.longestWaitMs));
}

} // namespace tarvenor
