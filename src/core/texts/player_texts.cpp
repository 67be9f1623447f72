/*
 * Holds the launcher's own texts with their English words and the separate forms for one, and
 * turns them into display text in the player's language. Wording::read pulls each text out of the
 * file's Texts section from a single read of the file, leaving a slot empty where the file gives
 * nothing. operator() then picks the file's words or the English row and fills in %1 to %9 with
 * fillIn. counted and files choose between the forms for one and for more through countsAsOne,
 * which parses the language's own CountsAsOne text. date rewrites an ISO day through the
 * DateFormat and MonthNames texts, and describeSignal adds the signal words to a signal number.
 */
#include "core/texts/player_texts.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <vector>

namespace tarvenor {

// operator() takes a text's English words as kTextTable[index], where index is the Text value, so
// each row must sit at the position of its own Text; a row out of place would give another text's
// English.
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
    {Text::RunLogCut, "run_log_cut",
     "It wrote more than is kept: its start and its end are in %1, the middle was left out."},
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
    {Text::ReasonNoPermissionOwn, "reason_no_permission_own",
     "Tarvenor keeps your settings in your own Tarvenor folder, and you cannot write to that "
     "folder. Make it yours again (it may have been made by another user) to keep your "
     "settings."},
    {Text::ReasonDiskFull, "reason_disk_full",
     "The disk that holds the program folder is full. Free some space on it."},
    {Text::ReasonDiskFullOwn, "reason_disk_full_own",
     "The disk that holds your own Tarvenor folder is full. Free some space on it."},
    {Text::ReasonReadOnly, "reason_read_only", "The program folder is on a read-only medium."},
    {Text::ReasonReadOnlyOwn, "reason_read_only_own",
     "Your own Tarvenor folder is on a read-only medium."},
    {Text::ReasonBusy, "reason_busy",
     "Another Tarvenor was saving the same settings file and did not finish in time."},
    {Text::ReasonHeldByOther, "reason_held_by_other",
     "Another program keeps the settings file locked, so Tarvenor could not save it safely. "
     "Close the program that has it open."},
    {Text::NoticeUnlocked, "notice_unlocked",
     "Your settings were saved, but the file system that holds the program folder cannot lock "
     "files. If two Tarvenors save at the same moment, one of them may lose a change."},
    {Text::NoticeUnlockedOwn, "notice_unlocked_own",
     "Your settings were saved, but the file system that holds your own Tarvenor folder cannot "
     "lock files. If two Tarvenors save at the same moment, one of them may lose a change."},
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
    {Text::ListFavourite, "list_favourite", "Favourite"},
    {Text::ListShowAll, "list_show_all", "Show all games"},
    {Text::ListShowFavourites, "list_show_favourites", "Show favourites"},
    {Text::ListShowPlayable, "list_show_playable", "Show playable games"},
    {Text::ListAsCatalogued, "list_as_catalogued", "List as catalogued"},
    {Text::ListByTitle, "list_by_title", "List by title"},
    {Text::ListByLastPlayed, "list_by_last_played", "List by last played"},
    {Text::ListByMostPlayed, "list_by_most_played", "List by most played"},
    {Text::ListNoFavourites, "list_no_favourites",
     "No favourites yet: press the Menu key on a title to add one"},
    {Text::ListNonePlayable, "list_none_playable",
     "No title can be played with the ROM sets found"},
    {Text::ListCount, "list_count", "%1 of %2 titles can be played"},
    {Text::RowFavourite, "row_favourite", "Favourite"},
    {Text::ReasonNotAFile, "reason_not_a_file",
     "Something that is not a file, such as a folder, has the settings file's name in the program "
     "folder. Move it out of the way."},
    {Text::SignalEndRequested, "signal_end_requested", "asked to end"},
    {Text::SignalKilled, "signal_killed", "killed"},
    {Text::SignalCrashed, "signal_crashed", "crashed"},
    {Text::CountsAsOne, "counts_as_one", "1"},
    {Text::DateFormat, "date_format", "%Y-%m-%d"},
    {Text::MonthNames, "month_names",
     "January,February,March,April,May,June,July,August,September,October,November,December"},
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
    {Text::ReasonMayBeTorn, "reason_may_be_torn",
     "Another user's save of the settings file was cut short, and Tarvenor cannot check whether "
     "that user may write the file, so the file may be half written. Tarvenor leaves the file and "
     "that save's journal (a file whose name ends in .tarvenor-journal) as they are, so that "
     "nothing is lost. Ask whoever looks after this computer to check the file and then remove "
     "the journal."},
    {Text::NextChoiceLocked, "next_choice_locked",
     "Your choice holds until Tarvenor is closed. To keep it, make it again once the other "
     "program has let go of the settings file."},
    {Text::NextChoiceChecked, "next_choice_checked",
     "Your choice holds until Tarvenor is closed. To keep it, make it again once the settings "
     "file has been checked."},
    {Text::NextChoiceMoved, "next_choice_moved",
     "Your choice holds until Tarvenor is closed. To keep it, make it again once that is out of "
     "the way."},
    {Text::MarkLeftOut, "mark_left_out",
     "%1 was not checked: the ROM check ended twice while reading it. It is checked again once it "
     "changes."},
    {Text::PlayNotKept, "play_not_kept",
     "What you just played could not be added to your play history: %1"},
    {Text::ReasonHistoryBusy, "reason_history_busy",
     "Another Tarvenor, perhaps started by another user, was saving in the same folder and did "
     "not finish in time."},
    {Text::ReasonHistoryHeld, "reason_history_held",
     "Another program keeps the play history locked, so Tarvenor could not save it safely. Close "
     "the program that has it open."},
    {Text::ReasonHistoryNotAFile, "reason_history_not_a_file",
     "Something that is not a file, such as a folder, stands where Tarvenor keeps what you "
     "played. Move it out of the way."},
    {Text::NextPlay, "next_play",
     "The games you play next are counted again once the file can be written to."},
    {Text::HistoryNotRead, "history_not_read",
     "Your play history could not be read, so the list shows no plays or favourites from it: %1"},
    {Text::ReasonHistoryTooLarge, "reason_history_too_large",
     "The file has grown larger than Tarvenor can read, so nothing can be read from it or added "
     "to it."},
    {Text::NextHistoryTooLarge, "next_history_too_large",
     "Move the file out of the way or delete it: Tarvenor then starts a new play history, and "
     "what you play and choose from then on is kept."},
    {Text::NextHistoryRead, "next_history_read",
     "Your plays and favourites are shown again once the file can be read."},
}};

// Rows are found by id with a linear search in counted, and m_ones holds each row's form for one
// at the same position as the row. The English form for one is the same as the form for more for
// some rows and differs for others, such as "them" against "it" and "line" against "lines".
const std::array<CountedEntry, kCountedCount> kCountedTable{{
    {Text::MarkMissing, "mark_missing_one", "%1 missing (%2)"},
    {Text::MarkParentWouldHold, "mark_parent_would_hold_one",
     "%1 missing (%2); its parent set %3 would hold it"},
    {Text::MarkWrongLength, "mark_wrong_length_one", "%1 of the wrong length: %2"},
    {Text::MarkWrongChecksum, "mark_wrong_checksum_one", "%1 with the wrong checksum: %2"},
    {Text::MarkGoodBadDumps, "mark_good_bad_dumps_one",
     "ROM set good: %1; no good dump exists of %2 (%3)"},
    {Text::RunMoreLines, "run_more_lines_one", "... and %1 more line like these"},
}};

// A Wording left at its default has every slot empty, so any failure here yields plain English
// rather than an error.
Wording Wording::read(const LanguageFiles& files, std::string_view langfilename)
{
    // The file is read once: a language's texts are a hundred and more values.
    Wording wording;
    const std::optional<std::string> bytes = files.readWhole(langfilename);
    // readWhole gives nullopt for a name with a directory part, a missing file, a folder or a file
    // that cannot be read; all of these mean English throughout.
    if (!bytes)
        return wording;
    // The slot is chosen by entry.id, not by the row's place in the table. A value that comes back
    // empty, for a key that is missing or left empty, leaves the slot empty, and operator() shows
    // English for it.
    for (const TextEntry& entry : kTextTable)
        wording.m_texts[static_cast<std::size_t>(entry.id)] =
            LanguageFiles::valueIn(*bytes, kTextsSection, entry.key, kTextValueLimit);
    // Values are capped at kTextValueLimit instead of the profile default, because some texts,
    // such as the reasons for a failed save, run to several sentences.
    for (std::size_t i = 0; i < kCountedCount; ++i)
        wording.m_ones[i] =
            LanguageFiles::valueIn(*bytes, kTextsSection, kCountedTable[i].oneKey, kTextValueLimit);
    return wording;
}

// Falls back to English text by text, so a partial language file still shows every text. For
// example, with no "files" key and args {"3"}, Files gives "%1 files" filled in as "3 files".
std::string Wording::operator()(Text id, std::initializer_list<std::string_view> args) const
{
    const auto index = static_cast<std::size_t>(id);
    const std::string& own = m_texts[index];
    return fillIn(own.empty() ? kTextTable[index].english : std::string_view(own), args);
}

// The words for one are taken, in order, from the file's form for one, then the file's form for
// more, then the English form for one. For example, a file that gives "mark_missing" but not
// "mark_missing_one", with a count of 1, shows the file's own words for more.
std::string Wording::counted(Text id, std::size_t count,
                             std::initializer_list<std::string_view> args) const
{
    const auto row = std::find_if(kCountedTable.begin(), kCountedTable.end(),
                                  [id](const CountedEntry& e) { return e.id == id; });
    // A text without a row in kCountedTable has only one form, so it goes through operator()
    // whatever the count.
    if (row == kCountedTable.end() || !countsAsOne(count))
        return (*this)(id, args);
    const std::string& one = m_ones[static_cast<std::size_t>(row - kCountedTable.begin())];
    // The form for one gets the same args as the form for more, so it may hold %1 for languages
    // where counts other than 1 take this form.
    if (!one.empty())
        return fillIn(one, args);
    // A file that words the text for more but not for one: its own words beat English ones.
    if (!m_texts[static_cast<std::size_t>(id)].empty())
        return (*this)(id, args);
    return fillIn(row->englishOne, args);
}

// The rule comes from operator(), so it is English "1" unless the file gives CountsAsOne. A rule
// with no digits at all, such as "none", makes every count take the form for more.
bool Wording::countsAsOne(std::size_t count) const
{
    // A list of numbers joined by commas; anything else in it is passed over.
    const std::string rule = (*this)(Text::CountsAsOne);
    std::size_t number = 0;
    bool digits = false;
    // The appended comma closes the last number, so "0,1" checks 1 as well as 0. Tracing count 0
    // through "0,1": '0' sets number to 0 with digits true, then the comma matches.
    for (const char c : rule + ",") {
        // Once number reaches a million, further digits are dropped and the number stays as it is,
        // which keeps the multiplication from overflowing. Such a number simply stops matching
        // real counts.
        if (c >= '0' && c <= '9' && number < 1000000) {
            number = number * 10 + static_cast<std::size_t>(c - '0');
            digits = true;
        } else if (c == ',') {
            if (digits && number == count)
                return true;
            number = 0;
            digits = false;
        }
    }
    return false;
}

// The count is always passed as %1; English "1 file" has no %1 and ignores it, while a language
// may use it in its form for one.
std::string Wording::files(std::size_t count) const
{
    // The form for one may hold the count too, where the language counts more than 1 as one.
    return (*this)(countsAsOne(count) ? Text::OneFile : Text::Files, {std::to_string(count)});
}

// A string that is not shaped as a day comes back unchanged, and so does a month outside 1 to 12
// or a day outside 1 to 31. Any day up to 31 is accepted for any month. For example, "2026-12-14"
// with pattern "%e %B %Y" gives "14 December 2026"; with the English "%Y-%m-%d" it gives the input
// back.
std::string Wording::date(std::string_view isoDay) const
{
    int year = 0;
    int month = 0;
    int day = 0;
    // The size, the dashes at 4 and 7, and the digits-or-dash test are all checked before any
    // character is turned into a number.
    const bool shaped = isoDay.size() == 10 && isoDay[4] == '-' && isoDay[7] == '-'
                        && std::all_of(isoDay.begin(), isoDay.end(),
                                       [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    if (shaped) {
        const auto number = [isoDay](std::size_t from, std::size_t length) {
            int n = 0;
            for (std::size_t i = from; i < from + length; ++i)
                n = n * 10 + (isoDay[i] - '0');
            return n;
        };
        year = number(0, 4);
        month = number(5, 2);
        day = number(8, 2);
    }
    if (!shaped || month < 1 || month > 12 || day < 1 || day > 31)
        return std::string(isoDay);
    // Splits the names at each comma, keeping empty names between adjacent commas. On the last
    // name find gives npos, and substr with that length takes the rest of the string.
    std::vector<std::string> months;
    const std::string names = (*this)(Text::MonthNames);
    for (std::size_t from = 0;;) {
        const std::size_t comma = names.find(',', from);
        months.push_back(names.substr(from, comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    // Pads to two digits for %m and %d; for example, month 3 gives "03", while %n gives "3".
    const auto twoDigits = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    const std::string pattern = (*this)(Text::DateFormat);
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // Only %Y, %m, %d, %e, %n, %B and %% are replaced. Any other letter after %, and a % that
        // ends the pattern, are copied as they stand, so "%q" stays "%q".
        if (pattern[i] != '%' || std::string_view("YmdenB%").find(next) == std::string_view::npos
            || next == '\0') {
            out += pattern[i];
            continue;
        }
        // Skips the letter after %, so it is not copied again on the next pass.
        ++i;
        switch (next) {
        case 'Y':
            out += std::to_string(year);
            break;
        case 'm':
            out += twoDigits(month);
            break;
        case 'd':
            out += twoDigits(day);
            break;
        case 'e':
            out += std::to_string(day);
            break;
        case 'n':
            out += std::to_string(month);
            break;
        case 'B':
            // A file that gives fewer than twelve month names shows later months as numbers. For
            // example, with eleven names December shows as "12".
            out += static_cast<std::size_t>(month) <= months.size()
                       ? months[static_cast<std::size_t>(month - 1)]
                       : std::to_string(month);
            break;
        // Only "%%" reaches here, since the check above lets no other letter through; it writes a
        // single %.
        default:
            out += '%';
            break;
        }
    }
    return out;
}

// sigabbrev_np gives the name without the "SIG" prefix, or null for a number it does not know,
// which then shows as the bare number. For example, 11 gives "11 (SIGSEGV: crashed)", and a signal
// without words of its own, such as SIGUSR1, gives "10 (SIGUSR1)".
std::string describeSignal(int signal, const Wording& say)
{
    std::string text = std::to_string(signal);
    const char* name = ::sigabbrev_np(signal);
    if (name == nullptr)
        return text;
    text += " (SIG" + std::string(name);
    // The three texts sort signals into a request to end, a kill, and the signals a program gets
    // when it faults or aborts itself.
    switch (signal) {
    case SIGTERM:
    case SIGINT:
    case SIGHUP:
        text += ": " + say(Text::SignalEndRequested);
        break;
    case SIGKILL:
        text += ": " + say(Text::SignalKilled);
        break;
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
        text += ": " + say(Text::SignalCrashed);
        break;
    default:
        break;
    }
    return text + ")";
}

// Only a single digit follows %, so "%10" becomes the first argument followed by "0". %0, and a
// number above args.size(), stay as written. For example, "%1 of %2 titles" with args {"3"} gives
// "3 of %2 titles".
std::string fillIn(std::string_view text, std::initializer_list<std::string_view> args)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // This may wrap around for a character that is not a digit, but it is only used after the
        // test has confirmed a digit from 1 to 9.
        const auto number = static_cast<std::size_t>(next - '0');
        if (text[i] == '%' && next >= '1' && next <= '9' && number <= args.size()) {
            out += *(args.begin() + (number - 1));
            // Skips the digit just used, so it is not copied as text.
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace tarvenor
