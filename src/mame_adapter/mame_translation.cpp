#include "mame_adapter/mame_translation.h"

#include "core/roms/romset_renames.h"

#include <algorithm>
#include <array>

namespace tarvenor::mame {
namespace {

enum class Action {
    Keep,          ///< the same word in MAME
    KeepWithValue, ///< the same word, and the value after it
    Replace,       ///< another word of the same meaning
    Drop,          ///< MAME has nothing like it
    SoundCard,     ///< "-soundcard N": only card 0, silence, has a MAME word
    SampleRate,    ///< "-sr N": kept with a number, dropped without one
    Joystick,      ///< "-joystick TYPE": MAME has a switch, and reads the pad's type itself
};

struct WordRule {
    std::string_view word;
    Action action;
    std::string_view replacement;
    std::string_view why; ///< told to the player when the word is dropped
};

// Every word of the launcher's command line, and what it becomes for MAME 0.251.
constexpr std::array<WordRule, 12> kWordRules{{
    // MAME takes a preferred resolution in the same form, WxH.
    {"-resolution", Action::KeepWithValue, "", ""},
    // Windowed and full-screen mode are the same switches in MAME.
    {"-window", Action::Keep, "", ""},
    {"-nowindow", Action::Keep, "", ""},
    // MAME reads -max as -maximize: a maximized window, as the launcher asks for.
    {"-max", Action::Keep, "", ""},
    // Hardware stretch smooths the scaled picture; MAME's bilinear filter does that.
    {"-hws", Action::Replace, "-filter", ""},
    {"-nohws", Action::Replace, "-nofilter", ""},
    // MAME 0.251 draws scanlines only with artwork or shader set-ups that it does not ship.
    {"-scanlines", Action::Drop, "", "MAME has no scanline switch of its own"},
    {"-noscanlines", Action::Drop, "", "MAME draws no scanlines anyway"},
    // DirectDraw is a Windows drawing interface; MAME picks its own video output.
    {"-ddraw", Action::Drop, "", "DirectDraw is Windows-only; MAME picks its own video output"},
    // Card numbers name Windows sound devices; MAME plays through the system's own output.
    {"-soundcard", Action::SoundCard, "", ""},
    // MAME reads -sr as -samplerate.
    {"-sr", Action::SampleRate, "", ""},
    // MAME switches joysticks on and reads each pad's buttons itself.
    {"-joystick", Action::Joystick, "", ""},
}};

bool isOption(std::string_view word)
{
    return word.size() > 1 && word.front() == '-';
}

/// A MAME system name: lower-case letters, digits and underscores, as in every set list.
bool isSystemName(std::string_view word)
{
    return !word.empty() && word.size() <= 32 && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool isNumber(std::string_view word)
{
    return !word.empty()
           && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const WordRule* ruleFor(std::string_view word)
{
    for (const WordRule& rule : kWordRules) {
        if (rule.word == word)
            return &rule;
    }
    return nullptr;
}

} // namespace

Translation translateForMame(const std::vector<std::string>& words)
{
    Translation out;
    auto note = [&](const std::string& text) { out.notes.push_back(text); };
    std::size_t i = 0;
    // The romset comes first; without one, MAME would open its own list of systems.
    if (!words.empty() && !isOption(words[0])) {
        if (isSystemName(words[0])) {
            out.arguments.emplace_back(mameSetName(words[0]));
            out.hasGame = true;
        } else {
            note("dropped \"" + words[0] + "\": not the name of a game");
        }
        i = 1;
    }
    auto valueAfter = [&](std::size_t at) -> const std::string* {
        return at + 1 < words.size() && !isOption(words[at + 1]) ? &words[at + 1] : nullptr;
    };
    for (; i < words.size(); ++i) {
        const std::string& word = words[i];
        const WordRule* rule = ruleFor(word);
        if (rule == nullptr) {
            note(isNumber(word) ? "dropped \"" + word + "\": a number without its option"
                                : "dropped \"" + word + "\": not a word the launcher sends");
            continue;
        }
        const std::string* value = valueAfter(i);
        switch (rule->action) {
        case Action::Keep:
            out.arguments.push_back(word);
            break;
        case Action::KeepWithValue:
            out.arguments.push_back(word);
            if (value) {
                out.arguments.push_back(*value);
                ++i;
            }
            break;
        case Action::Replace:
            out.arguments.emplace_back(rule->replacement);
            break;
        case Action::Drop:
            note("dropped " + word + ": " + std::string(rule->why));
            break;
        case Action::SoundCard:
            if (value && *value == "0") {
                out.arguments.emplace_back("-sound");
                out.arguments.emplace_back("none");
            } else if (value) {
                note("dropped " + word + " " + *value
                     + ": MAME plays through the system's "
                       "sound output");
            } else {
                note("dropped " + word + ": no card number follows it");
            }
            i += value ? 1 : 0;
            break;
        case Action::SampleRate:
            if (value && isNumber(*value)) {
                out.arguments.push_back(word);
                out.arguments.push_back(*value);
            } else {
                note("dropped " + word + (value ? " " + *value : "")
                     + ": a sample rate must be a number");
            }
            i += value ? 1 : 0;
            break;
        case Action::Joystick:
            out.arguments.push_back(word);
            if (value) {
                note("dropped joystick type " + *value + ": MAME reads the pad's buttons itself");
                ++i;
            } else {
                note("-joystick came without a type; MAME needs none");
            }
            break;
        }
    }
    out.arguments.emplace_back("-skip_gameinfo");
    return out;
}

} // namespace tarvenor::mame
