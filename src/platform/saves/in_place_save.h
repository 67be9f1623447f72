#pragma once

#include "platform/saves/atomic_save.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace tarvenor {

/// Replaces the content of the existing regular file target through its own inode, so that
/// links, owner and mode stay; as crash-safe as a rename (see the .cpp). The caller holds the
/// file's lock exclusively; st is target's stat.
SaveResult saveInPlace(const std::filesystem::path& target, const struct stat& st,
                       std::string_view content);

/// True when a journal of an in-place save of the file st describes, at target, may be waiting:
/// a few stats and one attribute read.
bool interruptedSavePending(const std::filesystem::path& target, const struct stat& st);

/// A journal found for a file: what an in-place save of it was writing.
struct PendingSave {
    enum class State {
        None,       ///< nothing to put back
        Content,    ///< content is what the file is becoming
        Unreadable, ///< a journal that may be due cannot be read: the file may be half written
        /// A complete journal of the file from someone who may or may not write it: the file
        /// may be half written, and the journal may not be put into it. Both stay as they are.
        Doubtful,
    };
    State state = State::None;
    std::string content;
    std::filesystem::path journal;
    std::vector<std::filesystem::path> older; ///< journals of earlier saves, removed with it
    std::string failure; ///< for Unreadable and Doubtful: the journal and the reason
};

/// Looks for a journal of the file st describes, at target. Only a journal whose owner could
/// have written the file is trusted; one whose owner surely could not is left alone and reported
/// once, and one whose owner cannot be placed makes the file Doubtful, unless the file already
/// holds what it says. With tidy (the
/// file's lock held exclusively), a journal of ours that can put nothing back is removed.
PendingSave findPendingSave(const std::filesystem::path& target, const struct stat& st, bool tidy);

/// Puts a pending save's content into target and removes its journal. Call with the file's lock
/// held exclusively.
SaveResult finishPendingSave(const std::filesystem::path& target, const PendingSave& pending);

} // namespace tarvenor
