// From the start of cps2mame-mame until MAME's main() runs, against starting mame directly: the
// adapter's own cost on every Run. A stand-in mame that stamps the clock on entry is put first on
// PATH; both start it the same way, interleaved in one run.
// Usage: adapter_bench [ROUNDS]   (reads ~/.mame/mame.ini and /etc/mame/mame.ini as a Run does)
#include "bench_timing.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using tarvenor::bench::median;
using tarvenor::bench::nowNs;

/// Starts program with words in folder and waits; the time from the start to the stamp.
double startToMainMs(const std::string& program, std::vector<std::string> words,
                     const std::filesystem::path& folder)
{
    std::filesystem::remove(folder / "stamp");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 01, 0);
    pid_t pid = -1;
    const long long started = nowNs();
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&actions);
    ::waitpid(pid, nullptr, 0);
    long long stamped = 0;
    std::ifstream(folder / "stamp") >> stamped;
    return stamped > 0 ? static_cast<double>(stamped - started) / 1e6 : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    const auto work = std::filesystem::temp_directory_path() / "tarvenor-adapter-bench";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "bin");
    std::filesystem::copy_file(TARVENOR_STAMP_EMULATOR, work / "bin" / "mame");
    const std::string path = (work / "bin").string() + ":" + std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
    const std::vector<std::string> launcherWords{"cps2mame-mame", "ssf2",   "-resolution",
                                                 "640x400",       "-ddraw", "-noscanlines",
                                                 "-nowindow",     "-hws",   "-max"};
    std::vector<double> direct;
    std::vector<double> adapter;
    for (int round = 0; round < rounds; ++round) {
        direct.push_back(startToMainMs((work / "bin" / "mame").string(),
                                       {"mame", "ssf2", "-nowindow", "-max"}, work));
        adapter.push_back(startToMainMs(TARVENOR_ADAPTER, launcherWords, work));
    }
    std::filesystem::remove_all(work);
    const double floor = median(direct);
    const double through = median(adapter);
    std::printf("rounds %d\nmame directly   %.3f ms (median)\nthrough adapter %.3f ms (median)\n"
                "adapter adds    %.3f ms\n",
                rounds, floor, through, through - floor);
    return 0;
}
