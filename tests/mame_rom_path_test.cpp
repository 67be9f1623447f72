// Where MAME looks for ROM sets: the rompath a mame.ini sets, the folder beside the emulator in
// front, and the folders that come to, as the adapter gives them to MAME and the marks read them.
#include "platform/files/mame_rom_path.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarvenor;

// The quoted CRLF case expects both the quotes and the carriage return removed. A key with a
// longer name, a commented line and an empty text all expect an empty rompath.
TEST(MameRomPath, ReadsTheRompathOfAMameIni)
{
    struct Case {
        const char* name;
        const char* ini;
        const char* rompath;
    };
    const Case cases[] = {
        {"Debian's",
         "#\n# CORE SEARCH PATH OPTIONS\n#\nhomepath                  $HOME/.mame\n"
         "rompath                   $HOME/mame/roms;/usr/share/games/mame/roms\n",
         "$HOME/mame/roms;/usr/share/games/mame/roms"},
        {"quoted, CRLF", "rompath \"/my roms\"\r\n", "/my roms"},
        {"a tab after the key", "rompath\t/tabbed/roms\n", "/tabbed/roms"},
        {"the last one counts", "rompath a\nrompath b\n", "b"},
        {"a longer key is another option", "rompath_extra x\n", ""},
        {"a comment", "# rompath x\n", ""},
        {"none", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rompathInIni(c.ini), c.rompath);
    }
}

TEST(MameRomPath, TheRomsFolderBesideTheEmulatorComesFirst)
{
    struct Case {
        const char* configured;
        const char* rompath;
    };
    // "roms" is expected in front unless an entry already names it as "roms" or "./roms". An empty
    // setting gives "roms" alone.
    for (const Case& c : {Case{"$HOME/mame/roms;/usr/share/games/mame/roms",
                               "roms;$HOME/mame/roms;/usr/share/games/mame/roms"},
                          Case{"", "roms"}, Case{"/a;roms", "/a;roms"}, Case{"./roms", "./roms"},
                          Case{"myroms", "roms;myroms"}})
        EXPECT_EQ(rompathWithLocalRoms(c.configured), c.rompath) << c.configured;
}

TEST(MameRomPath, NamesTheFoldersMameLooksInInItsOrder)
{
    // std::less<> lets find take the const char* name directly. An unknown name gives nullptr, as
    // getenv does.
    const std::map<std::string, std::string, std::less<>> environment{{"HOME", "/home/ann"},
                                                                      {"GAMES", "/srv/games"}};
    const EnvironmentLookup lookup = [&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    };
    struct Case {
        const char* rompath;
        std::vector<std::filesystem::path> folders;
    };
    // Relative entries are joined to "/emu", and "./" is kept. An unset $NAME becomes empty, so
    // "$UNSET/roms" gives "/roms". An empty entry gives no folder, and a lone "$" or an unclosed
    // "${" stays as written.
    const Case cases[] = {
        {"roms;$HOME/mame/roms;/usr/share/games/mame/roms",
         {"/emu/roms", "/home/ann/mame/roms", "/usr/share/games/mame/roms"}},
        {"${GAMES}/cps2;./more", {"/srv/games/cps2", "/emu/./more"}},
        {"$UNSET/roms;;a$", {"/roms", "/emu/a$"}},
        {"${HOME", {"/emu/${HOME"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rompathFolders(c.rompath, "/emu", lookup), c.folders) << c.rompath;
}
