/*
 * Runs PlayHistory's reads and saves on one worker thread that the first job starts. Jobs wait in
 * a deque under one mutex, and the worker runs each one without the lock and then hands its result
 * to the listener. finish waits until the queue is empty and no job is running. The destructor
 * sets the stopping flag and joins only once the queue has drained. A read asked for while the
 * last waiting job is already a read is dropped, because that read still runs after every earlier
 * job.
 */
#include "core/runs/play_history_keeper.h"

#include <cstdio>
#include <utility>

namespace tarvenor {
namespace {

WriteOutcome outcomeOf(const ProfileWrite& write, const std::filesystem::path& file)
{
    if (write.stored)
        return WriteOutcome{true, {}, SaveProblem::None, write.unchanged, write.unlocked, {}};
    // Each failed save is also written to stderr, with the file's path kept in the outcome.
    std::fprintf(stderr, "tarvenor: the play history is not kept: %s\n", write.failure.c_str());
    return WriteOutcome{false, write.failure, saveProblemOf(write), false, false, file.string()};
}

} // namespace

PlayHistoryKeeper::PlayHistoryKeeper(std::filesystem::path programDir)
    : m_history(std::move(programDir))
{}

PlayHistoryKeeper::~PlayHistoryKeeper()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so the worker's wait condition sees it.
        m_stopping = true;
    }
    m_changed.notify_all();
    // The worker does every job left before it ends: a save asked for is never dropped.
    if (m_worker.joinable())
        m_worker.join();
}

void PlayHistoryKeeper::setListener(Listener listener)
{
    const std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void PlayHistoryKeeper::push(Job job, bool isRead)
{
    {
        const std::lock_guard lock(m_mutex);
        // Merges reads: the read already waiting at the end will see every save queued before it.
        if (isRead && m_lastIsRead)
            return;
        m_jobs.push_back(std::move(job));
        m_lastIsRead = isRead;
        // The thread is started under the lock, so two pushes can never start two workers.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { work(); });
    }
    m_changed.notify_all();
}

void PlayHistoryKeeper::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // Stopping alone never ends the loop while jobs remain.
        if (m_jobs.empty())
            return; // stopping, and nothing is left to do
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // The job just taken is no longer waiting, so a read asked for from now on is queued even
        // while this one runs.
        if (m_jobs.empty())
            m_lastIsRead = false;
        // Set before the lock is released, so finish cannot return between taking a job and
        // telling its listener.
        m_busy = true;
        lock.unlock();
        const Kept kept = job();
        lock.lock();
        // The listener is copied under the lock and called without it, so it may push a job
        // without deadlocking.
        const Listener listener = m_listener;
        lock.unlock();
        if (listener)
            listener(kept);
        lock.lock();
        m_busy = false;
        // Wakes finish, which waits for an empty queue and no running job.
        m_changed.notify_all();
    }
}

void PlayHistoryKeeper::finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void PlayHistoryKeeper::read()
{
    push(
        [this] {
            Kept kept;
            // Held as a shared pointer to const, so a listener can keep the library after the job
            // ends.
            auto library = std::make_shared<const PlayHistory::Library>(m_history.readLibrary());
            kept.outcome.stored = library->failure.empty();
            if (!kept.outcome.stored) {
                kept.outcome.failure = library->failure;
                // TooLarge is chosen over NotAFile when both are set.
                kept.outcome.problem = library->tooLarge   ? SaveProblem::TooLarge
                                       : library->notAFile ? SaveProblem::NotAFile
                                                           : SaveProblem::Other;
                kept.outcome.file = path().string();
            }
            kept.library = std::move(library);
            return kept;
        },
        true);
}

void PlayHistoryKeeper::addPlay(int row, long long seconds, std::string day)
{
    push([this, row, seconds, day = std::move(day)] {
        ProfileWrite write;
        m_history.add(row, seconds, day, &write);
        return Kept{Kept::Job::Play, row, outcomeOf(write, path()), {}};
    });
}

void PlayHistoryKeeper::setFavourite(int row, bool favourite)
{
    push([this, row, favourite] {
        ProfileWrite write;
        m_history.setFavourite(row, favourite, &write);
        return Kept{Kept::Job::Favourite, row, outcomeOf(write, path()), {}};
    });
}

void PlayHistoryKeeper::setChoice(const LibraryChoice& choice, const LibraryChoice& was)
{
    push([this, choice, was] {
        ProfileWrite write;
        // setChoice leaves the outcome untouched when neither part changed, so this preset makes
        // that case report as stored.
        write.stored = true; // nothing to save when the view did not change
        m_history.setChoice(choice, was, &write);
        // -1 because the view belongs to no row.
        return Kept{Kept::Job::Choice, -1, outcomeOf(write, path()), {}};
    });
}

} // namespace tarvenor
