#pragma once

#include "platform/pads/pad_event.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// Where the settings file keeps the combination that ends a game from a pad.
inline constexpr std::string_view kQuitSection = "QuitFromPad";
inline constexpr std::string_view kQuitButtonsKey = "Buttons";
inline constexpr std::string_view kQuitHoldKey = "HoldSeconds";

/// One button of the combination: a named button of a pad SDL has a mapping for, or a numbered
/// button of any other joystick (an arcade encoder SDL does not know).
struct QuitButton {
    bool named = true; ///< index is a PadButton; otherwise a joystick's button number
    int index = 0;
    auto operator<=>(const QuitButton&) const = default;
};

/// A joystick SDL has no mapping for numbers its buttons in no standard order, but a cabinet
/// wires its six play buttons first: from this number on are its start, coin and the like.
inline constexpr int kFirstExtraStickButton = 6;

/// The buttons that, held together on one pad for hold, end the games the launcher started.
struct QuitCombination {
    std::vector<QuitButton> buttons{{true, static_cast<int>(PadButton::Start)},
                                    {true, static_cast<int>(PadButton::Back)}};
    /// Also exactly two buttons from kFirstExtraStickButton on of a joystick SDL does not know
    /// (start and coin, wherever the encoder numbers them), with nothing else held on it and its
    /// stick at rest. An encoder for two players numbers the second player's play buttons there
    /// too, but play holds them with a direction, with a button of the other player, or three at
    /// a time (a charge), never two alone with the whole device still. Only the default has it;
    /// a combination the settings file names is that one alone.
    bool anyTwoExtraStickButtons = true;
    std::chrono::milliseconds hold{1500};
};

/// The combination as the settings file spells it. buttons: names joined by '+' ("Start+Back",
/// "Button8+Button9"), "None" for no combination at all; empty for the default. holdSeconds:
/// "1.5"; empty for the default. A value that is not understood gives the default for it, and
/// *problem says which and why.
QuitCombination parseQuitCombination(std::string_view buttons, std::string_view holdSeconds,
                                     std::string* problem = nullptr);

/// Hears the combination that ends a game. It counts only while a game runs, only when every
/// button of it is held on the same pad, and only from a press made while the game ran: buttons
/// held as the game started (the Start that ran it) count once let go and pressed again. After it
/// has ended a game, the buttons are let go before it can fire again.
class QuitHold {
public:
    using Time = std::chrono::milliseconds; ///< on a steady clock

    explicit QuitHold(QuitCombination combination = {}) : m_combination(std::move(combination)) {}

    void setCombination(QuitCombination combination);

    /// Takes in what a device did, whether or not a game runs, so that what is held is known.
    void apply(const PadEvent& event, Time now);

    /// A game started (true) or the last one ended (false).
    void setWatching(bool watching);
    bool watching() const { return m_watching; }

    /// True once the combination has been held for the hold time; then it waits for a let-go.
    bool fire(Time now);

    /// When fire() comes true if nothing changes; nothing while the combination is not held.
    std::optional<Time> due() const;

private:
    struct Device {
        std::set<QuitButton> held;
        std::set<QuitButton> stale; ///< held, but pressed before it could count
        std::set<int> moved;        ///< a plain joystick's axes and hats (as ~hat) not at rest
        std::optional<Time> since;  ///< when the whole combination came to be held
    };
    void update(Device& device, Time now) const;
    void makeHeldStale();

    QuitCombination m_combination;
    std::map<int, Device> m_devices;
    bool m_watching = false;
};

} // namespace tarvenor
