// The play history's reads and saves, done in order on a thread of their own: none is lost, the
// last change stands, a history file of any content reads as its values one at a time read,
// and a save that fails says why.
#include "core/catalogue/catalogue.h"
#include "core/runs/history_notices.h"
#include "core/runs/play_history_keeper.h"
#include "core/texts/language_file.h"
#include "platform/saves/profile_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarvenor;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

using Job = PlayHistoryKeeper::Kept::Job;

/// What a keeper told, and on which threads.
struct Told {
    std::mutex mutex;
    std::vector<PlayHistoryKeeper::Kept> kept;
    std::vector<std::thread::id> threads;
    PlayHistoryKeeper::Listener listener()
    {
        return [this](const PlayHistoryKeeper::Kept& one) {
            const std::lock_guard lock(mutex);
            kept.push_back(one);
            threads.push_back(std::this_thread::get_id());
        };
    }
};

} // namespace

TEST(PlayHistoryKeeper, SavesInOrderOffTheCallersThreadAndFinishesEveryOneBeforeItGoes)
{
    TempDir dir;
    Told told;
    // The keeper waits after its first job until every job is asked for, however slowly this
    // thread asks: the two reads then wait at the end together, on any machine.
    std::promise<void> allAsked;
    const std::shared_future<void> asked = allAsked.get_future().share();
    {
        PlayHistoryKeeper keeper(dir.path());
        keeper.setListener([&told, asked, tell = told.listener()](const auto& one) {
            tell(one);
            asked.wait();
        });
        for (int play = 0; play < 20; ++play)
            keeper.addPlay(3, 60, "2026-12-14");
        // Marked, unmarked, marked again: the last change stands.
        keeper.setFavourite(5, true);
        keeper.setFavourite(5, false);
        keeper.setFavourite(5, true);
        keeper.setFavourite(6, true);
        keeper.setFavourite(6, false);
        keeper.setChoice({LibraryShow::Favourites, LibraryOrder::MostPlayed}, {});
        keeper.read();
        keeper.read(); // one read waiting at the end is enough
        allAsked.set_value();
        // Gone at once, with every save still to do: none is dropped.
    }
    const PlayHistory::Library kept = PlayHistory(dir.path()).readLibrary();
    ASSERT_TRUE(kept.plays[3].has_value());
    EXPECT_EQ(kept.plays[3]->count, 20);
    EXPECT_EQ(kept.plays[3]->seconds, 20 * 60);
    EXPECT_TRUE(kept.favourites[5]);
    EXPECT_FALSE(kept.favourites[6]);
    EXPECT_EQ(kept.choice, (LibraryChoice{LibraryShow::Favourites, LibraryOrder::MostPlayed}));

    ASSERT_EQ(told.kept.size(), 27u) << "each job told once, the second read joined the first";
    for (std::size_t i = 0; i < told.kept.size(); ++i) {
        const Job expected = i < 20    ? Job::Play
                             : i < 25  ? Job::Favourite
                             : i == 25 ? Job::Choice
                                       : Job::Read;
        EXPECT_EQ(told.kept[i].job, expected) << i;
        EXPECT_TRUE(told.kept[i].outcome.stored) << i;
        EXPECT_NE(told.threads[i], std::this_thread::get_id()) << "not on the caller's thread";
    }
    ASSERT_NE(told.kept.back().library, nullptr);
    EXPECT_EQ(told.kept.back().library->plays[3]->count, 20) << "read after the saves";
}

// A play that cannot be stored is told with its cause, whatever stands in the file's place; a
// FIFO there hangs nothing.
TEST(PlayHistoryKeeper, TellsWhyAPlayWasNotStored)
{
    struct Case {
        const char* name;
        std::function<int(const std::filesystem::path& dir)> spoil; ///< a descriptor to close
        SaveProblem problem;
        Text reason;
    };
    const Case cases[] = {
        {"a directory in its place",
         [](const std::filesystem::path& dir) {
             std::filesystem::create_directory(dir / kPlayHistoryFileName);
             return -1;
         },
         SaveProblem::NotAFile, Text::ReasonHistoryNotAFile},
        {"a FIFO in its place",
         [](const std::filesystem::path& dir) {
             ::mkfifo((dir / kPlayHistoryFileName).c_str(), 0644);
             return -1;
         },
         SaveProblem::NotAFile, Text::ReasonHistoryNotAFile},
        {"another user holding the folder's lock while the file is made",
         [](const std::filesystem::path& dir) {
             const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             ::flock(fd, LOCK_EX);
             return fd;
         },
         SaveProblem::Busy, Text::ReasonHistoryBusy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const int held = c.spoil(dir.path());
        Told told;
        {
            PlayHistoryKeeper keeper(dir.path());
            keeper.setListener(told.listener());
            keeper.addPlay(3, 60, "2026-12-14");
            keeper.finish();
        }
        if (held >= 0)
            ::close(held);
        ASSERT_EQ(told.kept.size(), 1u);
        const WriteOutcome& outcome = told.kept[0].outcome;
        EXPECT_FALSE(outcome.stored);
        EXPECT_EQ(outcome.problem, c.problem) << outcome.failure;
        EXPECT_EQ(outcome.file, (dir / kPlayHistoryFileName).string());

        HistoryNotices notices;
        const std::optional<std::string> notice = notices.onKept(told.kept[0]);
        ASSERT_TRUE(notice.has_value());
        const Wording english;
        EXPECT_EQ(*notice, english(Text::PlayNotKept, {outcome.file}) + "\n\n" + english(c.reason)
                               + "\n\n" + english(Text::NextPlay));
        EXPECT_FALSE(notices.onKept(told.kept[0]).has_value()) << "the same failure again";
    }
}

// A history file larger than a read takes in is told in the player's own words, once for the
// reads and once for the plays, with a step that mends it: the file can be written to already.
TEST(PlayHistoryKeeper, TellsOfAFileTooLargeToReadInThePlayersWords)
{
    TempDir dir;
    const std::filesystem::path file = dir / kPlayHistoryFileName;
    writeFile(file, "[Plays]\r\nsfa=1,60,2026-12-14\r\n[Favourites]\r\nsfa=1\r\n");
    // Sparse: past the 64 MB a read takes in, at no cost on disk.
    ASSERT_EQ(::truncate(file.c_str(), off_t{64} * 1024 * 1024 + 1), 0);
    const std::string before = readFile(file).substr(0, 64);
    Told told;
    {
        PlayHistoryKeeper keeper(dir.path());
        keeper.setListener(told.listener());
        keeper.read();
        keeper.finish();
        keeper.addPlay(3, 60, "2026-12-14");
        keeper.read();
        keeper.finish();
    }
    ASSERT_EQ(told.kept.size(), 3u);
    EXPECT_EQ(readFile(file).substr(0, 64), before) << "the file stays as it was";
    for (const PlayHistoryKeeper::Kept& kept : told.kept) {
        EXPECT_FALSE(kept.outcome.stored);
        EXPECT_EQ(kept.outcome.problem, SaveProblem::TooLarge) << kept.outcome.failure;
        EXPECT_EQ(kept.outcome.file, file.string());
    }
    ASSERT_TRUE(told.kept[0].library);
    EXPECT_FALSE(told.kept[0].library->failure.empty());

    const LanguageFiles languages(TARVENOR_SOURCE_DIR);
    for (const char* language :
         {"english.dat", "deutsch.dat", "francais.dat", "espanol.dat", "nihongo.dat"}) {
        SCOPED_TRACE(language);
        const Wording say = Wording::read(languages, language);
        const auto wording = [&say] { return say; };
        HistoryNotices notices;
        const std::optional<std::string> unread = notices.onKept(told.kept[0], wording);
        ASSERT_TRUE(unread.has_value());
        EXPECT_EQ(*unread, say(Text::HistoryNotRead, {file.string()}) + "\n\n"
                               + say(Text::ReasonHistoryTooLarge) + "\n\n"
                               + say(Text::NextHistoryTooLarge));
        const std::optional<std::string> lost = notices.onKept(told.kept[1], wording);
        ASSERT_TRUE(lost.has_value());
        EXPECT_EQ(*lost, say(Text::PlayNotKept, {file.string()}) + "\n\n"
                             + say(Text::ReasonHistoryTooLarge) + "\n\n"
                             + say(Text::NextHistoryTooLarge));
        for (const std::string& notice : {*unread, *lost}) {
            EXPECT_EQ(notice.find("too large"), std::string::npos) << notice;
            EXPECT_EQ(notice.find("written to"), std::string::npos) << notice;
        }
        EXPECT_FALSE(notices.onKept(told.kept[2], wording).has_value()) << "read again";
    }
}

// A read that fails is told once while it fails for the same reason, again after one that read;
// a reason the launcher has no words for is the system's own.
TEST(HistoryNotices, TellAFailedReadOnce)
{
    auto read = [](SaveProblem problem) {
        PlayHistoryKeeper::Kept one;
        one.outcome.stored = problem == SaveProblem::None;
        one.outcome.problem = problem;
        if (!one.outcome.stored) {
            one.outcome.failure = "/p/tarvenor-plays.cfg: Permission denied";
            one.outcome.file = "/p/tarvenor-plays.cfg";
        }
        return one;
    };
    const Wording english;
    const std::string unreadable =
        english(Text::HistoryNotRead, {"/p/tarvenor-plays.cfg: Permission denied"}) + "\n\n"
        + english(Text::NextHistoryRead);
    const std::pair<PlayHistoryKeeper::Kept, std::optional<std::string>> steps[] = {
        {read(SaveProblem::None), std::nullopt},
        {read(SaveProblem::Other), unreadable},
        {read(SaveProblem::Other), std::nullopt},
        {read(SaveProblem::None), std::nullopt},
        {read(SaveProblem::Other), unreadable},
        // Something in the file's place is never read: the step is to move it, not to wait.
        {read(SaveProblem::NotAFile), english(Text::HistoryNotRead, {"/p/tarvenor-plays.cfg"})
                                          + "\n\n" + english(Text::ReasonHistoryNotAFile) + "\n\n"
                                          + english(Text::NextHistoryTooLarge)},
    };
    HistoryNotices notices;
    int number = 0;
    for (const auto& [kept, notice] : steps) {
        SCOPED_TRACE(number++);
        EXPECT_EQ(notices.onKept(kept), notice);
    }
}

// A failure is told once while it repeats, again after a save that wrote the file or for another
// cause; a choice that was not kept says it holds until the launcher closes.
TEST(HistoryNotices, TellTheFirstFailureAndAgainOnceItChanged)
{
    auto kept = [](Job job, SaveProblem problem, bool unchanged = false) {
        PlayHistoryKeeper::Kept one;
        one.job = job;
        one.outcome.stored = problem == SaveProblem::None;
        one.outcome.problem = problem;
        one.outcome.unchanged = unchanged;
        one.outcome.failure = "/p/tarvenor-plays.cfg: Permission denied";
        if (!one.outcome.stored)
            one.outcome.file = "/p/tarvenor-plays.cfg";
        return one;
    };
    const Wording english;
    struct Step {
        PlayHistoryKeeper::Kept kept;
        std::optional<std::string> notice;
    };
    const std::string noPermission = english(Text::PlayNotKept, {"/p/tarvenor-plays.cfg"}) + "\n\n"
                                     + english(Text::ReasonNoPermission) + "\n\n"
                                     + english(Text::NextPlay);
    const Step steps[] = {
        {kept(Job::Read, SaveProblem::None), std::nullopt},
        {kept(Job::Play, SaveProblem::NoPermission), noPermission},
        {kept(Job::Play, SaveProblem::NoPermission), std::nullopt},
        {kept(Job::Favourite, SaveProblem::None, true), std::nullopt},
        {kept(Job::Play, SaveProblem::NoPermission), std::nullopt},
        {kept(Job::Favourite, SaveProblem::NoPermission),
         english(Text::NoticeChoice, {"/p/tarvenor-plays.cfg"}) + "\n\n"
             + english(Text::ReasonNoPermission) + "\n\n" + english(Text::NextChoice)},
        // Plays and choices that take turns failing alike are each told once.
        {kept(Job::Play, SaveProblem::NoPermission), std::nullopt},
        {kept(Job::Favourite, SaveProblem::NoPermission), std::nullopt},
        {kept(Job::Play, SaveProblem::None), std::nullopt},
        {kept(Job::Play, SaveProblem::NoPermission), noPermission},
        {kept(Job::Play, SaveProblem::Other),
         english(Text::PlayNotKept, {"/p/tarvenor-plays.cfg: Permission denied"}) + "\n\n"
             + english(Text::NextPlay)},
    };
    HistoryNotices notices;
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(number++);
        EXPECT_EQ(notices.onKept(step.kept), step.notice);
    }
}

// The list's whole history read in one pass gives what reading each value alone gives, whatever
// junk, repeats, cases and byte-order marks the file holds around the launcher's own lines.
TEST(PlayHistory, ReadAtOnceAsEachValueReadsAlone)
{
    const std::string junk(300000, 'x');
    const std::string cases[] = {
        "[Plays]\r\nssf2.0=2 120 2026-12-01\r\n" + junk + "\r\n[Favourites]\r\nddtod.5=1\r\n",
        junk + "\r\n[Plays]\r\n" + junk
            + "=1\r\nSSF2.0=3 30 2026-12-02\r\nssf2.0=9 9 2026-12-09\r\n",
        "[plays]\r\nssf2.0=1 5 2026-12-03\r\n[Plays]\r\nddtod.5=4 5 2026-12-04\r\n[list]\r\n"
        "ORDER=most played\r\nshow=favourites\r\nshow=all\r\n",
        "\xEF\xBB\xBF[Plays]\r\nssf2.0=\"1 5 2026-12-05\"\r\nddtod.5=1 5 2026-12-05 junk\r\n"
        "[Favourites]\r\nssf2.0=1\r\nssf2.0=0\r\nddtod.5="
            + std::string(200, '1') + "\r\n",
        "[Plays]\r\n[Favourites]\r\n[List]\r\n; all three left empty\r\n[Plays]\r\n"
        "ssf2.0=2 120 2026-12-01\r\n[Favourites]\r\nddtod.5=1\r\n[List]\r\nshow=favourites\r\n",
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(content.substr(0, 80));
        TempDir dir;
        writeFile(dir / kPlayHistoryFileName, content);
        const PlayHistory history(dir.path());
        const PlayHistory::Library library = history.readLibrary();
        for (const GameEntry& entry : kCatalogue) {
            const auto row = static_cast<std::size_t>(entry.position);
            const std::optional<PlayRecord> alone = history.read(entry.position);
            EXPECT_EQ(library.plays[row].has_value(), alone.has_value()) << row;
            if (alone && library.plays[row]) {
                EXPECT_EQ(library.plays[row]->count, alone->count) << row;
                EXPECT_EQ(library.plays[row]->lastDay, alone->lastDay) << row;
            }
            const std::string key =
                std::string(romsetOf(entry.token)) + "." + std::to_string(entry.position);
            EXPECT_EQ(library.favourites[row],
                      readSavedProfileString(dir / kPlayHistoryFileName, "Favourites", key).value
                          == "1")
                << row;
        }
        const LibraryChoice alone{
            showFromStored(readSavedProfileString(dir / kPlayHistoryFileName, "List", "show").value)
                .value_or(LibraryChoice{}.show),
            orderFromStored(
                readSavedProfileString(dir / kPlayHistoryFileName, "List", "order").value)
                .value_or(LibraryChoice{}.order)};
        EXPECT_EQ(library.choice, alone);
    }
}
