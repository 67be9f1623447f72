/*
 * Keeps each catalogue row's plays, the favourite marks and the game list's view in one
 * profile-style file. Single values go through the profile reads and writes, and readLibrary reads
 * everything in one pass over the file. A row's play value is "count seconds day" under a key
 * built from its romset and row number. add reads the row's record, adds one play and writes it
 * back. Each write hands its ProfileWrite back through stored, so a caller can learn why a save
 * failed.
 */
#include "core/runs/play_history.h"

#include "core/catalogue/catalogue.h"
#include "platform/saves/profile_file.h"
#include "platform/text/ascii.h"
#include "platform/text/ini_dialect.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace tarvenor {
namespace {

// Section and key names as written to the file; readLibrary matches them without regard to ASCII
// case.
constexpr std::string_view kSection = "Plays";
constexpr std::string_view kFavouritesSection = "Favourites";
constexpr std::string_view kViewSection = "List";
constexpr std::string_view kShowKey = "show";
constexpr std::string_view kOrderKey = "order";

// Indexes kCatalogue without a check, so row must already be a catalogue position; every caller
// checks isCataloguePosition first. A row 12 whose romset is "abc" gets the key "abc.12".
std::string keyOf(int row)
{
    // The token makes the file readable; the row keeps the rows of one token apart.
    return std::string(romsetOf(kCatalogue[static_cast<std::size_t>(row)].token)) + "."
           + std::to_string(row);
}

bool isDay(std::string_view day)
{
    // Only the YYYY-MM-DD shape is checked: ten characters, dashes at offsets 4 and 7, and a digit
    // at each other offset.
    if (day.size() != 10 || day[4] != '-' || day[7] != '-')
        return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (day[i] < '0' || day[i] > '9')
            return false;
    }
    return true;
}

// Needs two numbers, each followed by exactly one space, and then a day with nothing after it. "3
// 125 " followed by a day gives count 3 and 125 seconds. A count below 1, negative seconds or any
// trailing text makes the value count as not ours.
std::optional<PlayRecord> parse(std::string_view value)
{
    PlayRecord record;
    const char* p = value.data();
    const char* end = value.data() + value.size();
    // Reads a number of out's own type (int or long long) at p and moves p past the one space that
    // must follow. It fails on no digits, on an out-of-range value, or on the end of the text
    // coming right after the number.
    auto number = [&](auto& out) {
        const auto [next, ec] = std::from_chars(p, end, out);
        if (ec != std::errc() || next == end || *next != ' ')
            return false;
        p = next + 1;
        return true;
    };
    if (!number(record.count) || !number(record.seconds) || record.count < 1 || record.seconds < 0)
        return std::nullopt;
    record.lastDay = std::string(p, end);
    if (!isDay(record.lastDay))
        return std::nullopt;
    return record;
}

// The flag is taken before the write is moved into outcome, because the move would leave write
// unspecified.
bool stored(ProfileWrite write, ProfileWrite* outcome)
{
    const bool kept = write.stored;
    if (outcome)
        *outcome = std::move(write);
    return kept;
}

// 45 seconds gives the seconds text; 3725 seconds is 62 minutes, which gives 1 hour and 2 minutes.
std::string shortDuration(long long seconds, const Wording& say)
{
    if (seconds < 60)
        return say(Text::PlayedSeconds, {std::to_string(seconds)});
    const long long minutes = seconds / 60;
    if (minutes < 60)
        return say(Text::PlayedMinutes, {std::to_string(minutes)});
    return say(Text::PlayedHoursMinutes,
               {std::to_string(minutes / 60), std::to_string(minutes % 60)});
}

} // namespace

bool countsAsPlay(const FinishedRun& run)
{
    // runFailed is false for a negative (unknown) status, so a run whose status is unknown counts
    // as a play.
    if (!runFailed(run.status) || run.quitByPlayer)
        return true;
    // A failed run played if the game started: whatever its set, a game that ran a second did,
    // unless the list knew MAME would refuse it or MAME said it refused (through a slow Wine).
    return !didNotStartAsMarked(run) && run.seconds >= 1 && !mameRefusedToStart(run.output);
}

PlayHistory::PlayHistory(const std::filesystem::path& programDir)
    : m_path(programDir / kPlayHistoryFileName)
{}

std::optional<PlayRecord> PlayHistory::read(int row) const
{
    if (!isCataloguePosition(row))
        return std::nullopt;
    const ProfileRead value = readSavedProfileString(m_path, kSection, keyOf(row));
    // A count that is not above zero means the key was not found.
    if (value.count <= 0)
        return std::nullopt;
    return parse(value.value);
}

bool PlayHistory::add(int row, long long seconds, std::string_view day, ProfileWrite* outcome) const
{
    // Returns false before any write, so outcome is left untouched.
    if (!isCataloguePosition(row) || seconds < 0 || !isDay(day))
        return false;
    // A missing or unparsable value starts from zero. A record of 2 plays and 600 seconds, plus
    // 300 seconds, is written as "3 900 " followed by the new day.
    PlayRecord record = read(row).value_or(PlayRecord{});
    record.count += 1;
    record.seconds += seconds;
    record.lastDay = std::string(day);
    return stored(writeProfileString(m_path, kSection, keyOf(row),
                                     std::to_string(record.count) + " "
                                         + std::to_string(record.seconds) + " " + record.lastDay),
                  outcome);
}

PlayHistory::Library PlayHistory::readLibrary() const
{
    // One pass over the file, whatever it holds besides: each value is the first key of its name
    // in the first section of its name, as a read of that one value finds it (so nothing is read
    // from a later section of that name, even when the first holds no key).
    static const std::unordered_map<std::string, int> rowOfKey = [] {
        std::unordered_map<std::string, int> rows;
        for (const GameEntry& entry : kCatalogue)
            rows.emplace(asciiLower(keyOf(entry.position)), entry.position);
        return rows;
    }();
    constexpr std::array<std::string_view, 3> kSections{kSection, kFavouritesSection, kViewSection};
    auto sectionOf = [&](std::string_view name) {
        return std::find_if(kSections.begin(), kSections.end(),
                            [&](auto ours) { return equalIgnoringAsciiCase(name, ours); });
    };
    // For each of the three names, the address of its first header's text. Entries are matched to
    // that header by address, not by text, so entries under a repeated header are skipped.
    std::array<const char*, kSections.size()> firstSection{};
    // Marks the first key of each name, so a later duplicate never overrides it, even when the
    // first value did not parse. viewSeen[0] is for show and viewSeen[1] is for order.
    std::array<bool, kCatalogueSize> playSeen{};
    std::array<bool, kCatalogueSize> favouriteSeen{};
    std::array<bool, 2> viewSeen{};
    Library library;
    auto onSection = [&](std::string_view name) {
        const auto section = sectionOf(name);
        if (section == kSections.end())
            return;
        const char*& first = firstSection[static_cast<std::size_t>(section - kSections.begin())];
        if (first == nullptr)
            first = name.data();
    };
    auto onEntry = [&](const ini::Entry& entry) {
        const auto section = sectionOf(entry.section);
        if (section == kSections.end()
            || entry.section.data()
                   != firstSection[static_cast<std::size_t>(section - kSections.begin())])
            return;
        // Values are cut to the profile value limit before they are parsed.
        const std::string value = cutToCharacters(entry.value, kProfileValueLimit);
        if (*section == kViewSection) {
            if (equalIgnoringAsciiCase(entry.key, kShowKey) && !std::exchange(viewSeen[0], true)) {
                if (const auto show = showFromStored(value))
                    library.choice.show = *show;
            } else if (equalIgnoringAsciiCase(entry.key, kOrderKey)
                       && !std::exchange(viewSeen[1], true)) {
                if (const auto order = orderFromStored(value))
                    library.choice.order = *order;
            }
            return;
        }
        const auto found = rowOfKey.find(asciiLower(entry.key));
        if (found == rowOfKey.end())
            return;
        const auto row = static_cast<std::size_t>(found->second);
        if (*section == kSection) {
            if (!std::exchange(playSeen[row], true))
                library.plays[row] = parse(value);
        } else if (!std::exchange(favouriteSeen[row], true)) {
            // Only the exact value "1" marks a favourite; any other value reads as not one.
            library.favourites[row] = value == "1";
        }
    };
    const SavedProfile file(m_path);
    // On failure the plays, favourites and view stay at their defaults, and only the reasons are
    // filled in.
    if (file.failed()) {
        library.failure = file.failure();
        library.tooLarge = file.tooLarge();
        library.notAFile = file.notAFile();
        return library;
    }
    file.forEachEntry(onEntry, onSection);
    return library;
}

bool PlayHistory::setFavourite(int row, bool favourite, ProfileWrite* outcome) const
{
    if (!isCataloguePosition(row))
        return false;
    // Writes "1" or "0"; readLibrary reads any value other than "1" as no mark.
    return stored(writeProfileString(m_path, kFavouritesSection, keyOf(row), favourite ? "1" : "0"),
                  outcome);
}

// If the show fails to save, the order is not tried. When neither part changed, nothing is written
// and outcome is left untouched. Otherwise outcome holds the last write made.
bool PlayHistory::setChoice(const LibraryChoice& choice, const LibraryChoice& was,
                            ProfileWrite* outcome) const
{
    // One save for the one item the player picked.
    if (choice.show != was.show
        && !stored(writeProfileString(m_path, kViewSection, kShowKey, storedName(choice.show)),
                   outcome))
        return false;
    return choice.order == was.order
           || stored(writeProfileString(m_path, kViewSection, kOrderKey, storedName(choice.order)),
                     outcome);
}

std::string describePlays(const PlayRecord& record, const Wording& say)
{
    const std::string date = say.date(record.lastDay);
    const std::string time = shortDuration(record.seconds, say);
    // A single play takes its own wording with no count. Any other count puts the number first.
    if (record.count == 1)
        return say(Text::PlayedOnce, {time, date});
    return say(Text::PlayedTimes, {std::to_string(record.count), time, date});
}

} // namespace tarvenor
