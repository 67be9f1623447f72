#pragma once

#include "core/texts/language_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvenor {

/// The section of a language file that holds the launcher's own words beyond the captions.
inline constexpr std::string_view kTextsSection = "Texts";

/// The longest text, in characters, read from a language file's texts section.
inline constexpr int kTextValueLimit = 1000;

/// One of the launcher's own texts. %1, %2... stand for what is put in when it is shown.
enum class Text : std::uint8_t {
    // What the game list says of a game's ROM set, in its tip and accessible description.
    MarkNoMameSet,
    MarkCannotRead,
    MarkNotFound,
    MarkNotFoundRenamed,
    MarkWrongName,
    MarkMissing,
    MarkParentWouldHold,
    MarkQSoundMissing,
    MarkDeviceMissing,
    MarkWrongLength,
    MarkWrongChecksum,
    MarkExpectedSize,
    MarkExpectedCrc,
    MarkDamaged,
    MarkGood,
    MarkGoodBadDumps,
    MarkMameName,
    MarkUnchecked,
    OneFile,
    Files,
    // What a Run that failed says.
    RunDidNotStart,
    RunNotStarted,
    RunNoGameNotStarted,
    RunEndedAfter,
    RunEndedAtOnce,
    RunEndedWithError,
    RunNoGameEnded,
    OneSecond,
    Seconds,
    OneMinute,
    Minutes,
    ProgramThroughWine,
    StatusExit,
    StatusSignal,
    StatusUnknown,
    RunSaid,
    RunSaidNothing,
    RunMoreLines,
    RunLogWhere,
    RunLogCut,
    StartNotFound,
    StartRefused,
    StartNoWine,
    StartNoWine32,
    StartTooMany,
    // The notice after a settings save that failed.
    NoticeRunOptions,
    NoticeJoystick,
    NoticeLanguage,
    NoticeChoice,
    ReasonNoPermission,
    ReasonNoPermissionOwn,
    ReasonDiskFull,
    ReasonDiskFullOwn,
    ReasonReadOnly,
    ReasonReadOnlyOwn,
    ReasonBusy,
    ReasonHeldByOther,
    NoticeUnlocked,
    NoticeUnlockedOwn,
    NextRun,
    NextChoice,
    // The language chooser.
    ChooserNameNotStorable,
    // What was played, in a title's tip.
    PlayedOnce,
    PlayedTimes,
    PlayedSeconds,
    PlayedMinutes,
    PlayedHoursMinutes,
    // The game list's menu, what an empty view says, and the count of playable titles.
    ListFavourite,
    ListShowAll,
    ListShowFavourites,
    ListShowPlayable,
    ListAsCatalogued,
    ListByTitle,
    ListByLastPlayed,
    ListByMostPlayed,
    ListNoFavourites,
    ListNonePlayable,
    ListCount,
    RowFavourite,
    // Why a save failed: a name that is no file.
    ReasonNotAFile,
    // How a signal stopped the emulator, in the player's words.
    SignalEndRequested,
    SignalKilled,
    SignalCrashed,
    // How the language counts and writes dates: the counts that take the form for one ("1", or
    // "0,1" where 0 counts as one), a date's pattern (%Y the year, %m and %n the month with and
    // without a leading zero, %d and %e the day likewise, %B the month's name) and the month
    // names, joined by commas.
    CountsAsOne,
    DateFormat,
    MonthNames,
    // Where the preview's picture came from, in its tip and accessible description.
    PreviewOwn,
    PreviewSnapshot,
    PreviewNone,
    PreviewNoneMame,
    PreviewNoneSnap,
    PreviewWithoutBlank,
    // Why a settings save stored nothing, and what to do about a choice, beyond the above.
    ReasonMayBeTorn,
    NextChoiceLocked,
    NextChoiceChecked,
    NextChoiceMoved,
    // A ROM set's place that ended the scanner twice, in its title's tip.
    MarkLeftOut,
    // The notice after a play that could not be kept in the play history, and why.
    PlayNotKept,
    ReasonHistoryBusy,
    ReasonHistoryHeld,
    ReasonHistoryNotAFile,
    NextPlay,
    // The notice after the play history could not be read, and the words for a history file
    // too large to read or save.
    HistoryNotRead,
    ReasonHistoryTooLarge,
    NextHistoryTooLarge,
    NextHistoryRead,
    Count
};

/// One text: its key in the texts section and its English words, the fallback.
struct TextEntry {
    Text id;
    std::string_view key;
    std::string_view english;
};

inline constexpr std::size_t kTextCount = static_cast<std::size_t>(Text::Count);

/// Every text, in the order of Text.
extern const std::array<TextEntry, kTextCount> kTextTable;

/// A text that holds a count has a form for one beside its form for more: its key with "_one"
/// appended. A language file may give both; the count decides which is shown, by the language's
/// CountsAsOne.
struct CountedEntry {
    Text id;
    std::string_view oneKey;
    std::string_view englishOne;
};

inline constexpr std::size_t kCountedCount = 6;
extern const std::array<CountedEntry, kCountedCount> kCountedTable;

/// The launcher's own words in one language, read from its language file when they are needed;
/// English for a key that the file lacks or leaves empty, and for a file that cannot be read.
class Wording {
public:
    /// English.
    Wording() = default;

    /// Reads the texts section of langfilename, the file opened once, each text as ReadLang
    /// reads it.
    static Wording read(const LanguageFiles& files, std::string_view langfilename);

    /// The text with %1, %2... replaced by args, in order.
    std::string operator()(Text id, std::initializer_list<std::string_view> args = {}) const;

    /// A text that holds count, in its form for one or for more as the language counts.
    std::string counted(Text id, std::size_t count,
                        std::initializer_list<std::string_view> args = {}) const;

    /// Whether the language takes the form for one for count.
    bool countsAsOne(std::size_t count) const;

    /// "1 file" or "N files".
    std::string files(std::size_t count) const;

    /// A day given as ISO "2026-12-14", as the language writes dates; ISO when it says nothing,
    /// and the text as it is when it is no such day.
    std::string date(std::string_view isoDay) const;

private:
    std::array<std::string, kTextCount> m_texts;   ///< empty where English stands
    std::array<std::string, kCountedCount> m_ones; ///< the forms for one; empty where not given
};

/// How a signal stopped a program, in the player's words: "9 (SIGKILL: killed)", or the number
/// and name alone for a signal without words of its own.
std::string describeSignal(int signal, const Wording& say);

/// text with %1 to %9 replaced by args; a placeholder without an argument stays as it is.
std::string fillIn(std::string_view text, std::initializer_list<std::string_view> args);

} // namespace tarvenor
