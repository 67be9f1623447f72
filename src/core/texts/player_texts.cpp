#include "core/texts/player_texts.h"

namespace tarvenor {

const std::array<TextEntry, kTextCount> kTextTable{{
    {Text::MarkNoMameSet, "mark_no_mame_set", "MAME 0.251 has no set %1"},
    {Text::MarkCannotRead, "mark_cannot_read", "%1 cannot be read: %2"},
    {Text::MarkNotFound, "mark_not_found", "ROM set %1 not found in %2"},
    {Text::MarkNotFoundRenamed, "mark_not_found_renamed",
     "ROM set %2, MAME's name for %1, not found in %3"},
    {Text::MarkWrongName, "mark_wrong_name", "%1 is there, but MAME opens the set only as %2"},
    {Text::MarkMissing, "mark_missing", "%1 missing (%2)"},
    {Text::MarkParentWouldHold, "mark_parent_would_hold",
     "%1 missing (%2); its parent set %3 would hold them"},
    {Text::MarkQSoundMissing, "mark_qsound_missing", "the QSound set %1 is missing"},
    {Text::MarkDeviceMissing, "mark_device_missing", "the device set %1 is missing"},
    {Text::MarkWrongLength, "mark_wrong_length", "%1 of the wrong length: %2"},
    {Text::MarkWrongChecksum, "mark_wrong_checksum", "%1 with the wrong checksum: %2"},
    {Text::MarkExpectedSize, "mark_expected_size", "%1 (%2 bytes expected, %3 found)"},
    {Text::MarkExpectedCrc, "mark_expected_crc", "%1 (CRC %2 expected, %3 found)"},
    {Text::MarkDamaged, "mark_damaged",
     "ROM set damaged: the game will start but will not play right (%1: %2)"},
    {Text::MarkGood, "mark_good", "ROM set good: %1"},
    {Text::MarkGoodBadDumps, "mark_good_bad_dumps",
     "ROM set good: %1; no good dump exists of %2 (%3)"},
    {Text::MarkMameName, "mark_mame_name", "%1, MAME's name for %2"},
    {Text::MarkUnchecked, "mark_unchecked",
     "ROM set archive found; its contents are not checked for this emulator (%1)"},
    {Text::OneFile, "one_file", "1 file"},
    {Text::Files, "files", "%1 files"},
    {Text::RunDidNotStart, "run_did_not_start", "%1 did not start: %2."},
    {Text::RunNotStarted, "run_not_started", "%1 did not start."},
    {Text::RunNoGameNotStarted, "run_no_game_not_started", "The emulator did not start."},
    {Text::RunEndedAfter, "run_ended_after", "%1 ended after %2 with an error."},
    {Text::RunEndedAtOnce, "run_ended_at_once", "%1 ended at once with an error."},
    {Text::RunEndedWithError, "run_ended_with_error", "%1 ended with an error."},
    {Text::RunNoGameEnded, "run_no_game_ended",
     "The emulator, started without a game, ended with an error."},
    {Text::OneSecond, "one_second", "1 second"},
    {Text::Seconds, "seconds", "%1 seconds"},
    {Text::OneMinute, "one_minute", "1 minute"},
    {Text::Minutes, "minutes", "%1 minutes"},
    {Text::ProgramThroughWine, "program_through_wine", "%1 (through Wine)"},
    {Text::StatusExit, "status_exit", "%1 ended with exit status %2."},
    {Text::StatusSignal, "status_signal", "%1 was stopped by signal %2."},
    {Text::StatusUnknown, "status_unknown", "%1 ended."},
    {Text::RunSaid, "run_said", "It said:"},
    {Text::RunSaidNothing, "run_said_nothing", "It wrote nothing that says why."},
    {Text::RunMoreLines, "run_more_lines", "... and %1 more lines like these"},
    {Text::RunLogWhere, "run_log_where", "All it wrote is in %1."},
    {Text::StartNotFound, "start_not_found", "No program \"%1\" was found (looked in %2): %3"},
    {Text::StartRefused, "start_refused", "%1 could not be started: %2"},
    {Text::StartNoWine, "start_no_wine",
     "%1 is a Windows program, and Wine is needed to run it, but no \"wine\" was found on PATH. "
     "On Debian, install it with:"},
    {Text::StartNoWine32, "start_no_wine32",
     "%1 is a 32-bit Windows program, and Wine needs its 32-bit part to run it, which is not "
     "installed. On Debian, install it with:"},
    {Text::StartTooMany, "start_too_many",
     "So many games started from Tarvenor are still running that it could not hear another one "
     "end. Close one of them, then press Run again."},
    {Text::NoticeRunOptions, "notice_run_options",
     "Your options for this game could not be saved: %1"},
    {Text::NoticeJoystick, "notice_joystick", "The joystick type could not be saved: %1"},
    {Text::NoticeLanguage, "notice_language", "The language could not be saved: %1"},
    {Text::NoticeChoice, "notice_choice", "Your choice could not be saved: %1"},
    {Text::ReasonNoPermission, "reason_no_permission",
     "Tarvenor keeps its settings in its own program folder, and you cannot write to that folder. "
     "Move the folder into your home folder, for example, to keep your settings."},
    {Text::ReasonDiskFull, "reason_disk_full",
     "The disk that holds the program folder is full. Free some space on it."},
    {Text::ReasonReadOnly, "reason_read_only", "The program folder is on a read-only medium."},
    {Text::ReasonBusy, "reason_busy",
     "Another Tarvenor was saving the same settings file and did not finish in time."},
    {Text::ReasonHeldByOther, "reason_held_by_other",
     "Another program keeps the settings file locked, so Tarvenor could not save it safely. "
     "Close the program that has it open."},
    {Text::NoticeUnlocked, "notice_unlocked",
     "Your settings were saved, but the file system that holds the program folder cannot lock "
     "files. If two Tarvenors save at the same moment, one of them may lose a change."},
    {Text::NextRun, "next_run",
     "Your options were used for this game, and the next Run writes them again."},
    {Text::NextChoice, "next_choice",
     "Your choice holds until Tarvenor is closed. To keep it, make it again once the folder can be "
     "written to."},
    {Text::ChooserNameNotStorable, "chooser_name_not_storable",
     "The name of this language file cannot be stored in the settings file, because it holds a "
     "line break. Rename the file and choose it again."},
    {Text::PlayedOnce, "played_once", "Played once, %1, on %2"},
    {Text::PlayedTimes, "played_times", "Played %1 times, %2 in all, last on %3"},
    {Text::PlayedSeconds, "played_seconds", "%1 s"},
    {Text::PlayedMinutes, "played_minutes", "%1 min"},
    {Text::PlayedHoursMinutes, "played_hours_minutes", "%1 h %2 min"},
    {Text::PreviewOwn, "preview_own", "The launcher's preview picture: %1"},
    {Text::PreviewSnapshot, "preview_snapshot", "Your snapshot: %1"},
    {Text::PreviewNone, "preview_none",
     "No picture of this game yet. Your own goes in %1: the game's name, one blank, then .gif."},
    {Text::PreviewNoneMame, "preview_none_mame",
     "Or press F12 while the game runs in MAME: MAME keeps the snapshot in %1, and it shows here."},
    {Text::PreviewNoneSnap, "preview_none_snap",
     "Or put a snapshot of the game, %1, in %2, and it shows here."},
    {Text::PreviewWithoutBlank, "preview_without_blank",
     "%1 is there, but without the blank before .gif it is no game's preview: rename it to %2."},
}};

Wording Wording::read(const LanguageFiles& files, std::string_view langfilename)
{
    Wording wording;
    for (const TextEntry& entry : kTextTable) {
        TextRead read = files.ReadLang(langfilename, kTextsSection, entry.key, kTextValueLimit);
        if (!read.failed)
            wording.m_texts[static_cast<std::size_t>(entry.id)] = std::move(read.value);
    }
    return wording;
}

std::string Wording::operator()(Text id, std::initializer_list<std::string_view> args) const
{
    const auto index = static_cast<std::size_t>(id);
    const std::string& own = m_texts[index];
    return fillIn(own.empty() ? kTextTable[index].english : std::string_view(own), args);
}

std::string Wording::files(std::size_t count) const
{
    return count == 1 ? (*this)(Text::OneFile) : (*this)(Text::Files, {std::to_string(count)});
}

std::string fillIn(std::string_view text, std::initializer_list<std::string_view> args)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const auto number = static_cast<std::size_t>(next - '0');
        if (text[i] == '%' && next >= '1' && next <= '9' && number <= args.size()) {
            out += *(args.begin() + (number - 1));
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace tarvenor
