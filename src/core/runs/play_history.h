#pragma once

#include "core/catalogue/library_view.h"
#include "core/runs/run_report.h"
#include "core/texts/player_texts.h"
#include "platform/saves/profile_file.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenor {

/// What a catalogue row was played: how often, how long in all (to the second), and the day of
/// the last play (YYYY-MM-DD).
struct PlayRecord {
    int count = 0;
    long long seconds = 0;
    std::string lastDay;
};

/// The file beside the settings that keeps what was played, so that it moves with the program
/// folder; tarvenor.cfg itself stays as the original program reads it.
inline constexpr std::string_view kPlayHistoryFileName = "tarvenor-plays.cfg";

/// A run that counts as a play: one that started the game. A run that failed at once, or whose
/// set the game list knew was incomplete, did not.
bool countsAsPlay(const FinishedRun& run);

/// What was played, one row at a time, through the settings' own crash-safe reads and saves.
/// Rows that share a romset token are kept apart: each row has a key of its own.
class PlayHistory {
public:
    explicit PlayHistory(const std::filesystem::path& programDir);

    /// The row's record; nothing when it was never played or its value is not one of ours.
    std::optional<PlayRecord> read(int row) const;

    /// Adds one play of the given length, on day (YYYY-MM-DD). False when it could not be
    /// stored; the save's outcome then says why.
    bool add(int row, long long seconds, std::string_view day,
             ProfileWrite* outcome = nullptr) const;

    /// Everything the file keeps for the game list, read at once: what was played, the
    /// favourites and the view. Values that are not ours read as nothing kept.
    struct Library {
        std::array<std::optional<PlayRecord>, kCatalogueSize> plays;
        std::array<bool, kCatalogueSize> favourites{};
        LibraryChoice choice;
        /// The file exists but could not be read, and why: nothing above comes from it.
        std::string failure;
        bool tooLarge = false; ///< not read: larger than a read takes into memory
        bool notAFile = false; ///< not read: a FIFO or the like has the file's name
    };
    Library readLibrary() const;

    /// Marks the row as a favourite or takes the mark away. False when it could not be stored.
    bool setFavourite(int row, bool favourite, ProfileWrite* outcome = nullptr) const;

    /// Keeps the list's view, which was the view kept until now. False when it could not be
    /// stored.
    bool setChoice(const LibraryChoice& choice, const LibraryChoice& was,
                   ProfileWrite* outcome = nullptr) const;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

/// "Played 12 times, 3 h 20 min in all, last on 13 Dec 2026", in the player's words, the last day
/// written as the player's language writes dates.
std::string describePlays(const PlayRecord& record, const Wording& say);

} // namespace tarvenor
