#include "process_starter.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tarvenor;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

// A stand-in emulator: records its arguments NUL-separated, and its open descriptors, one file
// per run.
void installStandIn(const std::filesystem::path& dir, const std::filesystem::path& records)
{
    writeFile(dir / "cps2mame.exe", "#!/bin/sh\n"
                                    "/bin/ls -l /proc/$$/fd > '"
                                        + records.string()
                                        + "/fds.'$$\n"
                                          "printf '%s\\0' \"$@\" > '"
                                        + records.string()
                                        + "/tmp.'$$\n"
                                          "/bin/mv '"
                                        + records.string() + "/tmp.'$$ '" + records.string()
                                        + "/args.'$$\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
}

std::vector<std::string> waitForRuns(const std::filesystem::path& records, std::size_t count)
{
    std::vector<std::string> runs;
    for (int tries = 0; tries < 500; ++tries) {
        runs.clear();
        for (const auto& entry : std::filesystem::directory_iterator(records)) {
            if (entry.path().filename().string().starts_with("args."))
                runs.push_back(readFile(entry.path()));
        }
        if (runs.size() >= count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return runs;
}

std::string joinedWithNul(const std::vector<std::string>& words)
{
    std::string joined;
    for (const std::string& word : words)
        joined += word + '\0';
    return joined;
}

class EnvironmentPath {
public:
    explicit EnvironmentPath(const std::string& value)
    {
        if (const char* old = ::getenv("PATH"))
            m_old = old;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~EnvironmentPath() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

} // namespace

TEST(DetachedProcessStarter, PassesEveryWordAsPlainTextWithoutAShell)
{
    TempDir program;
    TempDir records;
    installStandIn(program.path(), records.path());
    const std::string marker = (records / "pwned").string();
    const Command command{"cps2mame.exe",
                          {"ssf2", "-joystick", "$(touch " + marker + ")", "1;touch", marker,
                           "`id`", "\xC3\xA9", "-max"}};
    // A descriptor left open by mistake must not reach the emulator.
    const int leaked = ::open((records / "leak-marker").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(leaked, 0);

    DetachedProcessStarter starter(program.path());
    const StartResult first = starter.start(command);
    const StartResult second = starter.start(command);
    ::close(leaked);
    ASSERT_TRUE(first.started) << first.failure;
    ASSERT_TRUE(second.started) << second.failure;

    const std::vector<std::string> runs = waitForRuns(records.path(), 2);
    ASSERT_EQ(runs.size(), 2u);
    for (const std::string& run : runs)
        EXPECT_EQ(run, joinedWithNul(command.arguments));
    EXPECT_FALSE(std::filesystem::exists(marker));
    for (const auto& entry : std::filesystem::directory_iterator(records.path())) {
        if (entry.path().filename().string().starts_with("fds.")) {
            EXPECT_EQ(readFile(entry.path()).find("leak-marker"), std::string::npos);
        }
    }
    // Started programs belong to init at once: the launcher has no child left to reap.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(DetachedProcessStarter, LooksInTheProgramDirectoryThenPathButNeverTheCurrentDirectory)
{
    TempDir program;
    TempDir onPath;
    TempDir current;
    TempDir records;
    installStandIn(onPath.path(), records.path());
    installStandIn(current.path(), records.path());
    const auto oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(current.path());

    {
        EnvironmentPath path(":.:relative:" + onPath.path().string());
        const StartResult viaPath =
            DetachedProcessStarter(program.path()).start({"cps2mame.exe", {"a"}});
        EXPECT_TRUE(viaPath.started) << viaPath.failure;
        EXPECT_EQ(waitForRuns(records.path(), 1).size(), 1u);
    }
    {
        EnvironmentPath path(":.");
        const StartResult notFound =
            DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}});
        EXPECT_FALSE(notFound.started);
        EXPECT_NE(notFound.failure.find("cps2mame.exe"), std::string::npos);
        EXPECT_NE(notFound.failure.find("not found"), std::string::npos);
        EXPECT_NE(notFound.failure.find(program.path().string()), std::string::npos);
    }
    std::filesystem::current_path(oldCwd);
}

TEST(DetachedProcessStarter, ExplainsFilesThatCannotBeRun)
{
    TempDir program;
    EnvironmentPath path("");
    struct Case {
        const char* name;
        std::string content;
        mode_t mode;
        const char* reason;
    };
    for (const Case& c : {Case{"no execute bit", "#!/bin/sh\n", 0644, "not executable"},
                          Case{"not a program", "\x01\x02garbage", 0755, "refused"},
                          Case{"missing interpreter", "#!/nonexistent/sh\n", 0755, "refused"}}) {
        writeFile(program / "cps2mame.exe", c.content);
        ::chmod((program / "cps2mame.exe").c_str(), c.mode);
        const StartResult result =
            DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}});
        EXPECT_FALSE(result.started) << c.name;
        EXPECT_NE(result.failure.find(c.reason), std::string::npos)
            << c.name << ": " << result.failure;
    }
}

TEST(ProgramSearchPlaces, SkipsEntriesThatMeanTheCurrentDirectory)
{
    const auto places = programSearchPlaces("/prog", "/usr/bin::.:bin:/opt/x/");
    const std::vector<std::filesystem::path> expected{"/prog", "/usr/bin", "/opt/x/"};
    EXPECT_EQ(places, expected);
    EXPECT_EQ(programSearchPlaces("/prog", nullptr), std::vector<std::filesystem::path>{"/prog"});
}
