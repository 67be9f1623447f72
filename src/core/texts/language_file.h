#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings_file.h"
#include "platform/saves/profile_file.h"

namespace tarvenor {

/// The message shown before the launcher ends because its language file cannot be read.
inline constexpr std::string_view kLanguageReadError = "Error in Language File";

/// The language file that speaks when the chosen one is missing.
inline constexpr std::string_view kEnglishFile = "english.dat";

/// The window a caption belongs to.
enum class CaptionWindow { MainWindow, LanguageChooser };

/// One caption that a language file sets.
struct CaptionEntry {
    std::string_view section;
    std::string_view key;
    CaptionWindow window;
    std::string_view control;
    std::string_view builtIn; ///< the caption in the window's design
};

inline constexpr std::size_t kCaptionCount = 20;

/// The captions in the order dolingua reads them.
inline constexpr std::array<CaptionEntry, kCaptionCount> kCaptionTable{{
    {"Main", "game_list", CaptionWindow::MainWindow, "Label1", "Drivers Found"},
    {"Main", "preview", CaptionWindow::MainWindow, "Label2", "Preview"},
    {"Main", "resolution", CaptionWindow::MainWindow, "Label3", "Resolution"},
    {"Main", "Sound", CaptionWindow::MainWindow, "Label4", "Sound"},
    {"Main", "run_this_game", CaptionWindow::MainWindow, "Command1", "Run This Game"},
    {"Main", "about", CaptionWindow::MainWindow, "Command4", "About"},
    {"Main", "select_sound_card", CaptionWindow::MainWindow, "Command2", "Select Soundcard"},
    {"Main", "select_sound_rate", CaptionWindow::MainWindow, "Command3", "Select Sound Rate"},
    {"Main", "select_joy", CaptionWindow::MainWindow, "Command6", "Select Joystick"},
    {"Main", "scanlines", CaptionWindow::MainWindow, "Check2", "Scanlines"},
    {"Main", "joystick", CaptionWindow::MainWindow, "Label6", "Joystick"},
    {"Main", "joy_enabled", CaptionWindow::MainWindow, "Check4", "Use Joystick"},
    {"Misc", "vsync", CaptionWindow::MainWindow, "Check1", "Direct Draw"},
    {"Misc", "sound_enabled", CaptionWindow::MainWindow, "Check3", "Enable Sound"},
    {"Main", "lang_button", CaptionWindow::MainWindow, "Command5", "Language"},
    {"Lang_Dialog", "lang_files", CaptionWindow::LanguageChooser, "Label1", "Language Files "},
    {"Lang_Dialog", "language", CaptionWindow::LanguageChooser, "Label2", "Language  "},
    {"Lang_Dialog", "author", CaptionWindow::LanguageChooser, "Label3", "Author  "},
    {"Main", "windowed", CaptionWindow::MainWindow, "Check5", "Windowed Mode"},
    {"Main", "hws", CaptionWindow::MainWindow, "Check6", "Hardware Stretch"},
}};

/// The twenty captions in table order, as UTF-8 display text.
using Captions = std::array<std::string, kCaptionCount>;

/// ReadLang over the language files in the lang directory of the program directory; for a
/// system install, over the player's own lang directory and the installed one beside it, where a
/// file of the player's wins over an installed file of the same name.
class LanguageFiles {
public:
    explicit LanguageFiles(std::filesystem::path programDir);
    /// The player's lang directory first, then the installed one (left out when the same).
    LanguageFiles(const std::filesystem::path& playerDir, const std::filesystem::path& programDir);

    /// The lang directory of the player's own files.
    const std::filesystem::path& directory() const { return m_dirs.front(); }

    /// The files that the chooser lists: those of every lang directory, each name once, sorted
    /// as listLanguageFiles sorts.
    std::vector<std::string> names() const;

    /// ReadLang: a value of the file named langfilename, as UTF-8 display text. A name with a
    /// directory part reads as a missing file: language files are only ever taken from lang/.
    TextRead ReadLang(std::string_view langfilename, std::string_view section, std::string_view key,
                      int limit = kProfileValueLimit) const;

    /// The reads of dolingua: all twenty captions, or the failure of the first unreadable read.
    /// A file that exists is read as it is, a missing key as an empty caption; for a file that
    /// does not exist, or no name, the captions of english.dat, or the windows' own.
    std::optional<Captions> readCaptions(std::string_view langfilename, std::string* failure) const;

    /// Whether langfilename names a file in lang/.
    bool exists(std::string_view langfilename) const;

    /// The bytes of the file named langfilename, read at once, for a reader that looks up many
    /// of its values; nullopt where ReadLang finds no file or fails (a name with a directory
    /// part, a missing file, a folder, one that cannot be read).
    std::optional<std::string> readWhole(std::string_view langfilename) const;

    /// A value of a file read by readWhole, as ReadLang reads it from the file.
    static std::string valueIn(std::string_view fileBytes, std::string_view section,
                               std::string_view key, int limit = kProfileValueLimit);

private:
    /// The file that langfilename names: the first lang directory that has it, or the first.
    std::filesystem::path fileOf(std::string_view langfilename) const;

    std::vector<std::filesystem::path> m_dirs;
};

/// The bare names of the language files in dir: regular files whose names end in ".dat" in any
/// letter case, sorted without regard to case. A missing directory gives an empty list.
std::vector<std::string> listLanguageFiles(const std::filesystem::path& dir);

/// Display text of 8-bit language text: UTF-8 when it is valid UTF-8, Windows-1252 otherwise.
std::string languageTextToUtf8(std::string_view bytes);

/// True for a bare file name that stays inside the directory it is joined to.
bool isBareFileName(std::string_view name);

} // namespace tarvenor
