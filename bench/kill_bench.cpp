// Kills saves of a 3 MB settings file at random moments and counts what the next read finds:
// the old content, the new one, or a broken mix. Run as root, so that the saves that must go
// in place (a folder the saver cannot write, an owner it cannot keep) can be made, and the
// next access can be another member of the group that shares the file.
// build/bench/kill_bench [KILLS_PER_PATH]   (1000 by default)
#include "platform/saves/profile_file.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvenor;

namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 1234;

constexpr gid_t kNogroup = 65534;
constexpr uid_t kSync = 4; // Debian's sync account: another member of nogroup

struct Path {
    const char* name;
    mode_t folderMode;
    bool hardLink;
    uid_t owner;
    bool asNobody;
    bool groupShared = false;      ///< file and folder shared by nogroup; the next access is sync's
    bool throughOtherLink = false; ///< the next access is through a link in another folder
};

const Path kPaths[] = {
    {"rename", 0777, false, 0, false},
    {"in place: hard link", 0777, true, 0, false},
    {"in place: folder not writable", 0755, false, kOtherUser, true},
    {"in place: owner cannot be kept", 0777, false, kOtherUser, true},
    {"group-shared: another member", 02775, false, 0, true, true},
    {"hard link in two folders", 0777, true, 0, false, false, true},
};

std::string bigValue(std::size_t length)
{
    return std::string(length, static_cast<char>('a' + length % 26));
}

std::string settingsWith(std::size_t valueLength)
{
    std::string text = "[General]\r\nlanguage=english.dat\r\n[Big]\r\n";
    text += "value=" + bigValue(valueLength) + "\r\n";
    for (int k = 0; k < 8; ++k)
        text += "key" + std::to_string(k) + "=value " + std::to_string(k) + "\r\n";
    return text;
}

void writeWhole(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Lays out the file as path p wants it, with the old content.
void prepare(const std::filesystem::path& dir, const Path& p, const std::string& old)
{
    const auto folder = dir / "program";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(folder);
    ::chmod(dir.c_str(), 0777);
    writeWhole(folder / "tarvenor.cfg", old);
    const gid_t group = p.groupShared ? kNogroup : p.owner == 0 ? 0 : kOtherUser;
    ::chmod((folder / "tarvenor.cfg").c_str(), p.groupShared ? 0664 : 0666);
    ::chown((folder / "tarvenor.cfg").c_str(), p.owner, group);
    ::chown(folder.c_str(), 0, p.groupShared ? kNogroup : 0);
    ::chmod(folder.c_str(), p.folderMode);
    if (p.hardLink) {
        std::filesystem::create_directories(dir / "other");
        std::filesystem::create_hard_link(folder / "tarvenor.cfg",
                                          p.throughOtherLink ? dir / "other" / "tarvenor.cfg"
                                                             : dir / "twin.cfg");
    }
}

pid_t startSave(const std::filesystem::path& file, const Path& p, std::size_t newLength)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (p.asNobody
            && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            _exit(2);
        _exit(writeProfileString(file, "Big", "value", bigValue(newLength)).stored ? 0 : 1);
    }
    return child;
}

} // namespace

int main(int argc, char** argv)
{
    const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (::geteuid() != 0) {
        std::fprintf(stderr, "kill_bench: run as root\n");
        return 2;
    }
    const auto dir = std::filesystem::current_path() / "kill-bench-files";
    const auto state = std::filesystem::current_path() / "kill-bench-state";
    std::filesystem::create_directories(state);
    ::chmod(state.c_str(), 0777);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::mt19937 rng(20261213);
    constexpr std::size_t kMB = 1024 * 1024;
    std::printf("%-32s %6s %6s %6s %6s %10s\n", "path", "kills", "old", "new", "broken", "save ms");
    int totalBroken = 0;
    for (const Path& p : kPaths) {
        const auto file = dir / "program" / "tarvenor.cfg";
        // How long one whole save takes, so that the kills fall across all of it.
        double saveMs = 0;
        for (int i = 0; i < 3; ++i) {
            prepare(dir, p, settingsWith(3 * kMB));
            const auto begin = std::chrono::steady_clock::now();
            const pid_t child = startSave(file, p, 3 * kMB + kMB / 2);
            int status = 0;
            ::waitpid(child, &status, 0);
            saveMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count()
                / 3;
        }
        std::uniform_real_distribution<double> delay(0, saveMs * 1.1);
        int old = 0, fresh = 0, broken = 0;
        for (int k = 0; k < kills; ++k) {
            // Half the rounds grow the value, half shrink it.
            const bool grow = k % 2 == 0;
            const std::size_t from = grow ? 3 * kMB : 3 * kMB + kMB / 2;
            const std::size_t to = grow ? 3 * kMB + kMB / 2 : 3 * kMB;
            const std::string before = settingsWith(from);
            const std::string after = settingsWith(to);
            prepare(dir, p, before);
            const pid_t child = startSave(file, p, to);
            ::usleep(static_cast<useconds_t>(delay(rng) * 1000));
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            // The next access: by the saver's fellow group member, through the other link, or
            // by the same user through the same path.
            const auto next = p.throughOtherLink ? dir / "other" / "tarvenor.cfg" : file;
            if (p.groupShared) {
                const pid_t reader = ::fork();
                if (reader == 0) {
                    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0
                        || ::setuid(kSync) != 0)
                        _exit(2);
                    readSavedProfileString(next, "General", "language");
                    _exit(0);
                }
                ::waitpid(reader, nullptr, 0);
            } else {
                readSavedProfileString(next, "General", "language");
            }
            const std::string now = readWhole(file);
            if (now == before)
                ++old;
            else if (now == after)
                ++fresh;
            else
                ++broken;
        }
        totalBroken += broken;
        std::printf("%-32s %6d %6d %6d %6d %10.1f\n", p.name, kills, old, fresh, broken, saveMs);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(state);
    return totalBroken == 0 ? 0 : 1;
}
