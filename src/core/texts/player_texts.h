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
    ReasonDiskFull,
    ReasonReadOnly,
    ReasonBusy,
    ReasonHeldByOther,
    NoticeUnlocked,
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
    // Where the preview's picture came from, in its tip and accessible description.
    PreviewOwn,
    PreviewSnapshot,
    PreviewNone,
    PreviewNoneMame,
    PreviewNoneSnap,
    PreviewWithoutBlank,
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

/// The launcher's own words in one language, read from its language file when they are needed;
/// English for a key that the file lacks or leaves empty, and for a file that cannot be read.
class Wording {
public:
    /// English.
    Wording() = default;

    /// Reads the texts section of langfilename (one ReadLang a text).
    static Wording read(const LanguageFiles& files, std::string_view langfilename);

    /// The text with %1, %2... replaced by args, in order.
    std::string operator()(Text id, std::initializer_list<std::string_view> args = {}) const;

    /// "1 file" or "N files".
    std::string files(std::size_t count) const;

private:
    std::array<std::string, kTextCount> m_texts; ///< empty where English stands
};

/// text with %1 to %9 replaced by args; a placeholder without an argument stays as it is.
std::string fillIn(std::string_view text, std::initializer_list<std::string_view> args);

} // namespace tarvenor
