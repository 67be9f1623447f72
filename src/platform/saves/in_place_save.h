#pragma once

#include "platform/saves/atomic_save.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tarvenor {

/// Replaces the content of the existing regular file target through its own inode, so that
/// links, owner and mode stay; as crash-safe as a rename (see the .cpp). The caller holds the
/// folder's lock exclusively; st is target's stat.
SaveResult saveInPlace(const std::filesystem::path& target, const struct stat& st,
                       std::string_view content);

/// True when a journal of an interrupted in-place save of target may be waiting: a few stats.
bool interruptedSavePending(const std::filesystem::path& target);

/// interruptedSavePending in two halves, for a caller that has target's stat already: the
/// journal beside target, and the one in the state folder for the file st describes.
bool journalBesidePending(const std::filesystem::path& target);
bool journalInStateFolderPending(const struct stat& st);

/// What finishing an interrupted in-place save found.
struct InterruptedSave {
    bool finished = false; ///< target holds the journal's content again, or nothing was due
    std::string content;   ///< the journal's content, when it could not be put back
    std::string failure;   ///< why it could not
};

/// Puts the content of a journal found for target into target and removes the journal; a
/// journal for another file (same name, other inode) is removed. Call with the folder's lock
/// held exclusively.
InterruptedSave finishInterruptedSave(const std::filesystem::path& target);

} // namespace tarvenor
