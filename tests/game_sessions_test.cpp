// Games in progress: the launcher comes back when the last game ends, each play is kept, and a
// quit from the pad is no failure.
#include "core/catalogue/catalogue.h"
#include "core/catalogue/game_selection.h"
#include "core/runs/game_sessions.h"
#include "core/runs/play_history.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvenor;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

/// Waits, generously, until at least one game has been heard end.
GameSessions::Ended waitForEnd(GameSessions& sessions)
{
    GameSessions::Ended ended;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended.any && std::chrono::steady_clock::now() < deadline) {
        pollfd watch{GameSessions::notifier(), POLLIN, 0};
        ::poll(&watch, 1, 100);
        ended = sessions.takeEnded("2026-12-14");
    }
    return ended;
}

struct Program {
    Program(const std::string& script)
    {
        writeFile(dir / "cps2mame.exe", "#!/bin/sh\n" + script);
        ::chmod((dir / "cps2mame.exe").c_str(), 0755);
    }
    /// Runs the game of row as a press of Run does.
    std::optional<std::string> run(GameSessions& sessions, int row)
    {
        Declarations declarations;
        SelectGame(declarations, row);
        return sessions.start(declarations, LaunchControls{}, settings, starter);
    }
    TempDir dir;
    SettingsFile settings{dir.path()};
    DetachedProcessStarter starter{dir.path()};
};

} // namespace

TEST(GameSessions, TheLauncherComesBackWhenTheLastGameEndsAndEachPlayIsKept)
{
    // The first game (ssf2jr1) runs until it is let go; the second ends at once. Each is told
    // by its set: which of the two starts first is up to the system.
    Program program("if [ \"$1\" = ssf2jr1 ]; then\n"
                    "  while [ ! -e release ]; do sleep 0.05; done\nfi\nexit 0\n");
    GameSessions sessions(program.dir.path());
    EXPECT_FALSE(sessions.anyRunning());
    ASSERT_EQ(program.run(sessions, 3), std::nullopt);
    ASSERT_TRUE(sessions.anyRunning());
    ASSERT_EQ(program.run(sessions, 7), std::nullopt);

    GameSessions::Ended ended = waitForEnd(sessions);
    EXPECT_FALSE(ended.backToLauncher) << "a game the launcher started still runs";
    EXPECT_TRUE(sessions.anyRunning());
    EXPECT_EQ(ended.rowsPlayed, std::vector<int>{7});
    EXPECT_TRUE(ended.failures.empty());

    writeFile(program.dir / "release", "");
    ended = waitForEnd(sessions);
    EXPECT_TRUE(ended.backToLauncher);
    EXPECT_FALSE(sessions.anyRunning());
    EXPECT_EQ(ended.rowsPlayed, std::vector<int>{3});

    sessions.history().finish(); // the plays are saved off the caller's thread
    const PlayHistory history(program.dir.path());
    for (const int row : {3, 7}) {
        const std::optional<PlayRecord> played = history.read(row);
        ASSERT_TRUE(played.has_value()) << row;
        EXPECT_EQ(played->count, 1);
        EXPECT_EQ(played->lastDay, "2026-12-14");
    }
}

TEST(GameSessions, AGameEndedFromThePadIsNoFailureAndAGameThatFailedAtOnceIsNoPlay)
{
    {
        Program program("exec sleep 600\n");
        GameSessions sessions(program.dir.path());
        ASSERT_EQ(program.run(sessions, 5), std::nullopt);
        const std::vector<pid_t> groups = sessions.quit();
        ASSERT_EQ(groups.size(), 1u);
        const GameSessions::Ended ended = waitForEnd(sessions);
        EXPECT_TRUE(ended.backToLauncher);
        EXPECT_TRUE(ended.failures.empty()) << ended.failures.front();
        sessions.endWhatIsLeft(groups);
    }
    {
        Program program("echo 'no such ROM' >&2\nexit 3\n");
        GameSessions sessions(program.dir.path());
        ASSERT_EQ(program.run(sessions, 5), std::nullopt);
        const GameSessions::Ended ended = waitForEnd(sessions);
        EXPECT_TRUE(ended.backToLauncher);
        ASSERT_EQ(ended.failures.size(), 1u);
        EXPECT_TRUE(ended.rowsPlayed.empty());
        EXPECT_FALSE(PlayHistory(program.dir.path()).read(5).has_value());
    }
}

namespace {

bool running(pid_t pid)
{
    // A zombie has ended: only its parent's wait is missing.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

pid_t readPid(const std::filesystem::path& file)
{
    return static_cast<pid_t>(std::atol(readFile(file).c_str()));
}

/// Waits, generously, until every file of names is in folder.
void waitForFiles(const std::filesystem::path& folder, std::initializer_list<const char*> names)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto allThere = [&] {
        return std::all_of(names.begin(), names.end(), [&](const char* name) {
            return std::filesystem::exists(folder / name);
        });
    };
    while (!allThere() && std::chrono::steady_clock::now() < deadline)
        ::usleep(10000);
}

/// Waits while any of pids runs, for at most limit.
void waitWhileRunning(std::initializer_list<pid_t> pids,
                      std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::any_of(pids.begin(), pids.end(), running)
           && std::chrono::steady_clock::now() < deadline)
        ::usleep(20000);
}

} // namespace

// The firm end after a quit belongs to the runs, not to a window's timer: a game that ignores
// the request, or what a game that ended left behind, end after the grace time even when the
// launcher has closed at once.
TEST(GameSessions, TheFirmEndOfAQuitIsDoneAfterTheLauncherHasClosed)
{
    struct Case {
        const char* name;
        const char* script;
    };
    for (const Case& c : {
             Case{"the game ignores the request",
                  "trap '' TERM\nsleep 600 &\necho $! > child.pid\n"
                  "echo $$ > game.tmp\nmv game.tmp game.pid\nwait\nwait\n"},
             Case{"the game ends, what it started ignores the request",
                  "(trap '' TERM; sleep 600) &\necho $! > child.pid\n"
                  "echo $$ > game.tmp\nmv game.tmp game.pid\nwait\nwait\n"},
             Case{"what the game started in a session of its own ignores the request",
                  "setsid -f sh -c \"trap '' TERM; echo \\$\\$ > child.tmp; "
                  "mv child.tmp child.pid; exec sleep 600\"\n"
                  "while [ ! -e child.pid ]; do sleep 0.01; done\n"
                  "echo $$ > game.tmp\nmv game.tmp game.pid\nexec sleep 600\n"},
         }) {
        SCOPED_TRACE(c.name);
        Program program(c.script);
        std::filesystem::copy_file(TARVENOR_LOG_KEEPER, program.dir / kLogKeeperName);
        pid_t game = -1;
        pid_t child = -1;
        {
            GameSessions sessions(program.dir.path());
            ASSERT_EQ(program.run(sessions, 5), std::nullopt);
            waitForFiles(program.dir.path(), {"game.pid"});
            game = readPid(program.dir / "game.pid");
            child = readPid(program.dir / "child.pid");
            ASSERT_GT(game, 1);
            ASSERT_GT(child, 1);
            EXPECT_TRUE(sessions.quit().empty()) << "the keeper took the firm end";
        } // the launcher closes within the grace time
        waitWhileRunning({game, child});
        EXPECT_FALSE(running(game)) << "the game was ended";
        EXPECT_FALSE(running(child)) << "and what it started with it";
        ::kill(-game, SIGKILL);
    }
}

// Whatever a game started, even in a session of its own, ends with the game when the game ends by
// itself, also when the launcher has closed: the log keeper beside the game sees to it, and
// without one, the launcher asks it to end. Wine's shared server, which serves other Wine
// programs too, is left to end by itself.
TEST(GameSessions, WhatAGameStartedEndsWithItButWinesServer)
{
    // Both stand-ins leave the game's group and session; the server is named as Wine's is.
    const std::string script =
        "cp \"$(command -v sleep)\" wineserver\n"
        "setsid -f sh -c 'echo $$ > away.tmp; mv away.tmp away.pid; "
        "exec sleep 600'\n"
        "setsid -f sh -c 'echo $$ > server.tmp; mv server.tmp server.pid; "
        "exec ./wineserver 600'\n"
        "while [ ! -e away.pid ] || [ ! -e server.pid ]; do sleep 0.01; done\n"
        "while [ \"$(cat /proc/$(cat server.pid)/comm)\" != wineserver ]; do sleep 0.01; done\n"
        "while [ ! -e go ]; do sleep 0.01; done\nexit 0\n";
    for (const bool keeper : {true, false}) {
        SCOPED_TRACE(keeper ? "with the log keeper, the launcher closed" : "without a log keeper");
        Program program(script);
        if (keeper)
            std::filesystem::copy_file(TARVENOR_LOG_KEEPER, program.dir / kLogKeeperName);
        pid_t away = -1;
        pid_t server = -1;
        {
            GameSessions sessions(program.dir.path());
            ASSERT_EQ(program.run(sessions, 5), std::nullopt);
            waitForFiles(program.dir.path(), {"away.pid", "server.pid"});
            away = readPid(program.dir / "away.pid");
            server = readPid(program.dir / "server.pid");
            ASSERT_GT(away, 1);
            ASSERT_GT(server, 1);
            writeFile(program.dir / "go", "");
            if (!keeper) {
                const GameSessions::Ended ended = waitForEnd(sessions);
                EXPECT_TRUE(ended.backToLauncher);
            }
        } // with a keeper, the launcher closes before the game ends
        waitWhileRunning({away});
        EXPECT_FALSE(running(away)) << "what the game started ended with it";
        // Had the server been asked along with the other, it would be gone in a moment; a slow
        // machine can only hide such a fault, never fail a sound build.
        waitWhileRunning({server}, std::chrono::seconds(1));
        EXPECT_TRUE(running(server)) << "Wine's server ends by itself";
        ::kill(away, SIGKILL);
        ::kill(server, SIGKILL);
    }
}
