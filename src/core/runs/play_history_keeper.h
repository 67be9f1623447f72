#pragma once

#include "core/catalogue/library_view.h"
#include "core/runs/play_history.h"
#include "core/settings/settings_file.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tarvenor {

/// The play history's reads and saves, done one after the other on a thread of their own, in
/// the order they were asked for: a history file of any size, or one that cannot be written,
/// never holds up the window. Two saves of the file never run at once, and a later change is
/// always saved after an earlier one, so the last one stands. Every job asked for is done before
/// the keeper goes, so nothing is lost when the launcher closes.
class PlayHistoryKeeper {
public:
    /// What one job came to.
    struct Kept {
        enum class Job { Read, Play, Favourite, Choice };
        Job job = Job::Read;
        int row = -1;         ///< the row played or marked
        WriteOutcome outcome; ///< a save's outcome; for a read, not stored when unreadable
        /// What the file keeps, for a read.
        std::shared_ptr<const PlayHistory::Library> library;
    };
    /// Told of each job once it is done, on the keeper's own thread, in the jobs' order.
    using Listener = std::function<void(const Kept&)>;

    explicit PlayHistoryKeeper(std::filesystem::path programDir);
    ~PlayHistoryKeeper();
    PlayHistoryKeeper(const PlayHistoryKeeper&) = delete;
    PlayHistoryKeeper& operator=(const PlayHistoryKeeper&) = delete;

    /// Set before the first job; what is told before then goes to no one.
    void setListener(Listener listener);

    /// Reads what the file keeps. A read asked for while one waits its turn at the end of the
    /// jobs is that read.
    void read();
    /// Adds one play of row (see PlayHistory::add).
    void addPlay(int row, long long seconds, std::string day);
    void setFavourite(int row, bool favourite);
    void setChoice(const LibraryChoice& choice, const LibraryChoice& was);

    /// Waits until every job asked for so far is done and told.
    void finish();

    const std::filesystem::path& path() const { return m_history.path(); }

private:
    using Job = std::function<Kept()>;
    void push(Job job, bool isRead = false);
    void work();

    PlayHistory m_history;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_lastIsRead = false; ///< the last job waiting is a read
    bool m_busy = false;       ///< a job is being done
    bool m_stopping = false;
    Listener m_listener;
    std::thread m_worker; ///< started with the first job
};

} // namespace tarvenor
