// cps2mame-mame: takes the command line that the launcher gives cps2mame.exe, translates it for
// Debian's MAME, tells the player on standard error what runs, and becomes mame.
#include "core/runs/adapter_messages.h"
#include "mame_adapter/mame_translation.h"
#include "platform/files/mame_rom_path.h"
#include "platform/processes/program_search.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

/// mame on PATH (absolute entries only, never the current folder), then where Debian puts it.
std::string findMame()
{
    std::vector<std::filesystem::path> places = tarvenor::pathSearchPlaces(std::getenv("PATH"));
    places.emplace_back("/usr/games");
    return tarvenor::findNativeProgram({"mame"}, places).string();
}

std::string shown(const std::vector<std::string>& words)
{
    std::string line = "mame";
    for (const std::string& word : words)
        line += " " + (word.find(' ') == std::string::npos ? word : "\"" + word + "\"");
    return line;
}

/// One line to the log, after the prefix that marks the adapter's lines.
void say(std::string_view prefix, std::string_view text)
{
    std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(),
                 static_cast<int>(text.size()), text.data());
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    tarvenor::mame::Translation translation = tarvenor::mame::translateForMame(words);
    if (!translation.hasGame) {
        // Without a game MAME would open its own menu of every system it knows.
        say(tarvenor::kAdapterPrefix, tarvenor::mame::kNoGameMessage);
        return 2;
    }
    const std::string mame = findMame();
    if (mame.empty()) {
        say(tarvenor::kAdapterPrefix, "mame is not installed (looked on PATH and in /usr/games). "
                                      "On Debian, install it with: apt install mame");
        return 127;
    }
    // The launcher starts the emulator in its own folder: its roms/ folder comes first.
    translation.arguments.emplace_back("-rompath");
    translation.arguments.push_back(tarvenor::adapterRompath(std::getenv("HOME")));

    for (const std::string& note : translation.notes)
        say(tarvenor::kAdapterNotePrefix, note);
    say(tarvenor::kAdapterRunningPrefix, shown(translation.arguments));
    std::fflush(stderr);

    std::vector<char*> mameArgv{const_cast<char*>("mame")};
    for (std::string& word : translation.arguments)
        mameArgv.push_back(word.data());
    mameArgv.push_back(nullptr);
    ::execv(mame.c_str(), mameArgv.data());
    say(tarvenor::kAdapterPrefix, "cannot start " + mame + ": " + std::strerror(errno));
    return 126;
}
