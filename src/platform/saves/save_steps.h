#pragma once

namespace tarvenor {

/// The points of a save at which a crash leaves a distinct state on disk, or at which what another
/// program does next decides the outcome.
enum class SaveStep {
    TemporaryWritten, ///< rename path: the complete temporary is on disk, not yet renamed
    JournalWritten,   ///< in place: the journal is complete, the file not yet touched
    HalfRewritten,    ///< in place: the front half of the file holds new bytes
    Rewritten,        ///< in place: the file is whole and synced, the journal not yet removed
    /// The file's lock: another save holds it, and this one is about to wait it out.
    WaitingForAnotherSave,
    /// A read that shares the file with saves beside readers' locks: its lock is taken, the
    /// file not yet read.
    ReadLocked,
    /// That read: the bytes are read, not yet checked against such a save.
    FileRead,
};

/// For tests that stop a save partway: called at each step, in the saving process.
using SaveStepHook = void (*)(SaveStep step);

/// Installs hook (nullptr removes it).
void setSaveStepHook(SaveStepHook hook);

/// Calls the installed hook, if any.
void reachSaveStep(SaveStep step);

} // namespace tarvenor
