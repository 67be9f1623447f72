// What was played: kept per catalogue row beside the settings, and told in the player's words.
#include "core/catalogue/catalogue.h"
#include "core/runs/emulator_runs.h"
#include "core/runs/play_history.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <sys/stat.h>

using namespace tarvenor;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

/// Two catalogue rows that share a romset token.
std::pair<int, int> rowsSharingAToken()
{
    // The double loop tries every pair of catalogue rows and returns the first pair with equal
    // tokens; requiring a.position < b.position keeps a row from pairing with itself and puts the
    // lower position first.
    for (const GameEntry& a : kCatalogue) {
        for (const GameEntry& b : kCatalogue) {
            if (a.position < b.position && a.token == b.token)
                return {a.position, b.position};
        }
    }
    // {-1, -1} stands for no two rows sharing a token, which the caller's ASSERT_GE on the first
    // value turns into a failed test.
    return {-1, -1};
}

} // namespace

TEST(PlayHistory, CountsEachRowApartBesideTheSettingsWhichStayAsTheyWere)
{
    TempDir dir;
    const std::string settings = "[General]\r\nlanguage=english.dat\r\n";
    // The settings are written into "program" before any play is added, so their exact bytes can
    // be compared after the adds.
    writeFile(dir / "program" / "tarvenor.cfg", settings);
    const auto [first, twin] = rowsSharingAToken();
    ASSERT_GE(first, 0) << "the catalogue has rows that share a token";
    {
        const PlayHistory history(dir / "program");
        EXPECT_FALSE(history.read(first).has_value());
        ASSERT_TRUE(history.add(first, 2, "2026-12-13"));
        // Two adds of 2 and 7198 seconds give a count of 2 and 2 + 7198 = 7200 seconds, with the
        // last day taken from the later add.
        ASSERT_TRUE(history.add(first, 7198, "2026-12-14"));
        const std::optional<PlayRecord> played = history.read(first);
        ASSERT_TRUE(played.has_value());
        EXPECT_EQ(played->count, 2);
        EXPECT_EQ(played->seconds, 7200);
        EXPECT_EQ(played->lastDay, "2026-12-14");
        // twin has the same token but its own position, so first's adds leave its record empty.
        EXPECT_FALSE(history.read(twin).has_value()) << "a row that shares the token stays apart";
        EXPECT_FALSE(history.add(first, 5, "yesterday")) << "a day is a date";
    }
    EXPECT_EQ(readFile(dir / "program" / "tarvenor.cfg"), settings) << "the settings untouched";

    // The program folder moved: the history goes with it.
    std::filesystem::rename(dir / "program", dir / "moved");
    // The history is looked up through the folder it is given, so a new PlayHistory on the renamed
    // folder still reads the count of 2.
    EXPECT_EQ(PlayHistory(dir / "moved").read(first)->count, 2);

    // A value that is not one of ours is no record, and the next play starts it afresh.
    for (const char* damaged :
         {"abc", "3 20", "0 5 2026-12-13", "3 -4 2026-12-13", "3 4 13.12.2026"}) {
        SCOPED_TRACE(damaged);
        // Each pass overwrites the whole file with one Plays key for row 0 (its romset, then
        // ".0"). The values are not a number, two fields instead of three, a count of zero,
        // negative seconds, and a day not written year-month-day.
        writeFile(dir / "moved" / "tarvenor-plays.cfg",
                  "[Plays]\r\n" + std::string(romsetOf(kCatalogue[0].token)) + ".0=" + damaged
                      + "\r\n");
        EXPECT_FALSE(PlayHistory(dir / "moved").read(0).has_value());
    }
}

TEST(PlayHistory, IsToldInThePlayersWords)
{
    struct Case {
        const char* name;
        PlayRecord record;
        const char* says;
    };
    const Case cases[] = {
        {"once, for seconds", {1, 2, "2026-12-13"}, "Played once, 2 s, on 2026-12-13"},
        {"twelve times",
         {12, 12000, "2026-12-13"},
         "Played 12 times, 3 h 20 min in all, last on 2026-12-13"},
        {"minutes", {3, 125, "2026-12-13"}, "Played 3 times, 2 min in all, last on 2026-12-13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A default Wording gives the built-in English. 12000 seconds is 3 * 3600 + 20 * 60, so "3
        // h 20 min", while 125 seconds shows only as "2 min".
        EXPECT_EQ(describePlays(c.record, Wording()), c.says) << "ISO, where no language says";
    }
}

TEST(PlayHistory, OnlyARunThatStartedTheGameIsAPlay)
{
    struct Case {
        const char* name;
        int status;
        double seconds;
        const char* knownMissing;
        bool play;
        const char* output = "";
    };
    // Statuses use the wait-status layout: an exit code shifted left by 8 (3 << 8 is exit code 3),
    // while a bare 9 is death by signal 9. In these cases a failed exit after a few seconds is no
    // play, a failure after 95 seconds is, and emulator output saying files are missing also makes
    // a run no play.
    const Case cases[] = {
        {"ended well at once", 0, 0.2, "", true},
        {"failed at once", 3 << 8, 0.5, "", false},
        {"failed during play", 3 << 8, 95, "", true},
        {"a set the list knew was incomplete", 2 << 8, 4, "ssfe.03", false},
        {"a game with a damaged set that ran, then was killed", 9, 29, "", true},
        {"a set put in after the list's marks were made, played, then killed", 9, 600, "ssfe.03",
         true},
        {"MAME refused the set after a slow Wine start", 2 << 8, 3, "", false,
         "Required files are missing, the machine cannot be run.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FinishedRun run;
        run.status = c.status;
        run.seconds = c.seconds;
        run.knownMissing = c.knownMissing;
        run.output = c.output;
        EXPECT_EQ(countsAsPlay(run), c.play);
    }
}

// A game that runs two seconds is one play of two seconds, for the row that was run.
TEST(PlayHistory, ARunIsMeasuredFromItsStartToItsEnd)
{
    TempDir program;
    // A shell script under the emulator's file name sleeps 2 seconds and exits, giving a run of
    // known length.
    writeFile(program / "cps2mame.exe", "#!/bin/sh\nsleep 2\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    EmulatorRuns runs;
    // The last argument, 60, is the row the run belongs to; it comes back as the first member of
    // the ended play.
    ASSERT_TRUE(runs.add(DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}}),
                         "avsp ", "Alien Vs. Predator", "", 60));
    EmulatorRuns::Ended ended;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The notifier is polled 100 ms at a time and ended runs are taken until one arrives or 30
    // seconds pass, so a run that never ends fails the assert rather than hanging the test.
    while (!ended.any && std::chrono::steady_clock::now() < deadline) {
        pollfd watch{EmulatorRuns::notifier(), POLLIN, 0};
        ::poll(&watch, 1, 100);
        ended = runs.takeEnded();
    }
    ASSERT_EQ(ended.plays.size(), 1u);
    EXPECT_EQ(ended.plays[0].first, 60);
    // The script sleeps 2 seconds, so the measured time may be longer but never shorter.
    EXPECT_GE(ended.plays[0].second, 2);
    EXPECT_TRUE(ended.failures.empty());
}
