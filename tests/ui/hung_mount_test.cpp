// A ROM folder or a snapshot folder on a mount that never answers: the launcher's window closes
// and the program ends, whatever the scan or the snapshot search in that folder is doing.
#include "platform/processes/process_starter.h"
#include "temp_dir.h"
#include "ui/launcher_run.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tarvenor;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

bool isMounted(const std::filesystem::path& where)
{
    std::ifstream mounts("/proc/self/mounts");
    std::string device;
    std::string point;
    std::string rest;
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        if (point == where.string())
            return true;
    }
    return false;
}

/// Waits for pid to end, up to limit; its wait status, or nothing.
std::optional<int> endOf(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

} // namespace

// The launcher as the program runs it, in a process of its own: its window closes once the scan
// or the snapshot search is stuck in the mount.
TEST(HungMountLauncher, DISABLED_ClosesWhenTheScanIsStuck)
{
    const char* program = std::getenv("TARVENOR_TEST_PROGRAM");
    const char* asked = std::getenv("TARVENOR_TEST_ASKED_FD");
    ASSERT_TRUE(program && asked);
    // A game is chosen once the window is up, as a player would: its snapshot is looked for.
    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* list = window->findChild<QListWidget*>(QStringLiteral("File1")))
                list->setCurrentRow(0);
        }
    });
    QSocketNotifier stuck(std::atoi(asked), QSocketNotifier::Read);
    QObject::connect(&stuck, &QSocketNotifier::activated, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("Form1"))
                window->close();
        }
    });
    DetachedProcessStarter starter(program);
    const int status = ui::runLauncher(std::filesystem::path(program), starter);
    std::fflush(nullptr);
    ::_exit(status == 0 ? 0 : 3);
}

// Which folder beside the stand-in emulator hangs: its ROM sets, or its snapshots.
class HungMount : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Folders, HungMount, testing::Values("roms", "snap"),
                         [](const testing::TestParamInfo<const char*>& folder) {
                             return std::string(folder.param);
                         });

TEST_P(HungMount, TheProgramEndsAsItsWindowClosesWhateverItsHelpersAreDoing)
{
#ifndef TARVENOR_HUNG_MOUNT
    GTEST_SKIP() << "built without libfuse3";
#else
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "needs root and /dev/fuse to mount a file system";
    TempDir program;
    std::filesystem::copy_file(TARVENOR_ROM_SCANNER, program / "tarvenor-rom-scan");
    std::filesystem::copy_file(TARVENOR_SNAPSHOT_READER, program / "tarvenor-snapshot-reader");
    writeFile(program / "cps2mame.exe", "#!/bin/sh\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    std::filesystem::create_directory(program / "roms");
    std::filesystem::create_directory(program / "snap");
    const auto hung = program / GetParam();

    int asked[2];
    ASSERT_EQ(::pipe2(asked, O_CLOEXEC), 0);
    const pid_t mount = ::fork();
    ASSERT_GE(mount, 0);
    if (mount == 0) {
        ::dup2(asked[1], STDOUT_FILENO);
        ::execl(TARVENOR_HUNG_MOUNT, TARVENOR_HUNG_MOUNT, hung.c_str(), nullptr);
        _exit(127);
    }
    ::close(asked[1]);
    const auto unmount = [&] {
        ::kill(mount, SIGKILL);
        ::waitpid(mount, nullptr, 0);
        ::umount2(hung.c_str(), MNT_DETACH);
    };
    for (int look = 0; look < 500 && !isMounted(hung); ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!isMounted(hung)) {
        unmount();
        GTEST_SKIP() << "the file system could not be mounted here";
    }

    const pid_t launcher = ::fork();
    ASSERT_GE(launcher, 0);
    if (launcher == 0) {
        ::fcntl(asked[0], F_SETFD, 0);
        ::setenv("TARVENOR_TEST_PROGRAM", program.path().c_str(), 1);
        ::setenv("TARVENOR_TEST_ASKED_FD", std::to_string(asked[0]).c_str(), 1);
        ::execl("/proc/self/exe", "ui_tests",
                "--gtest_filter=HungMountLauncher.DISABLED_ClosesWhenTheScanIsStuck",
                "--gtest_also_run_disabled_tests", nullptr);
        _exit(127);
    }
    // Far longer than an end takes; a launcher that waits for the scan never ends.
    const std::optional<int> ended = endOf(launcher, std::chrono::seconds(60));
    if (!ended)
        ::kill(launcher, SIGKILL);
    unmount();
    if (!ended)
        ::waitpid(launcher, nullptr, 0);
    ::close(asked[0]);
    ASSERT_TRUE(ended.has_value()) << "the launcher waited for the hung mount";
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << "status " << *ended;
#endif
}
