#pragma once

#include "platform/pads/pad_event.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tarvenor {

/// What a pad's or a stick's inputs stand for in the launcher's windows.
enum class PadControl : std::uint8_t {
    Up,
    Down,
    Left,
    Right,
    South,
    East,
    Start,
    PageUp,
    PageDown,
    Menu
};

/// What the windows do for a pad: each is an ordinary keyboard gesture or a button press.
enum class PadCommand : std::uint8_t {
    ListUp,          ///< the game list one row up (in a dialog: Up on the focused control)
    ListDown,        ///< one row down
    ListPageUp,      ///< a page up
    ListPageDown,    ///< a page down
    PreviousControl, ///< Shift+Tab
    NextControl,     ///< Tab
    Press,           ///< the focused control, as Space presses it; on the game list, Run
    Run,             ///< the main window's Run from anywhere in it; in a dialog, as Press
    Close,           ///< a dialog's close box; nothing on the main window
    Menu,            ///< the game list's menu, as the Menu key opens it
};

/// The command a control gives when pressed.
PadCommand commandFor(PadControl control);

/// Turns pad inputs into the windows' commands, as a keyboard turns keys into key presses: a
/// press gives its command once, and a held direction repeats after a delay. Only a press made
/// while the launcher is active counts; an input already held when it becomes active (the game
/// was played with it) does nothing until it is let go and pressed again.
///
/// Pads: the D-pad and the left stick move, South presses, Start runs, East closes, North opens
/// the game list's menu, the shoulders page. Other joysticks (arcade encoders): hats and the first
/// two axes move; button 0 presses, 1 closes, 4 and 5 page, and every other button acts as Start,
/// since a cabinet's buttons are numbered in no standard order. A stick holds a direction past
/// half-way and lets it go under a quarter, so one resting near the middle or crossing slowly does
/// not flutter.
class PadNavigation {
public:
    using Time = std::chrono::milliseconds;
    static constexpr Time kRepeatDelay{400};
    static constexpr Time kRepeatInterval{80};

    /// Takes in what a device did; the commands it gives are added to out. now: a steady clock.
    void apply(const PadEvent& event, Time now, std::vector<PadCommand>& out);

    /// The launcher became active or stopped being active.
    void setActive(bool active);
    bool active() const { return m_active; }

    /// Adds the repeats that fell due by now.
    void tick(Time now, std::vector<PadCommand>& out);

    /// When the next repeat falls due, if one is pending.
    std::optional<Time> nextRepeat() const;

private:
    /// One input of a device that can hold a control: a button, one side of an axis, one
    /// direction of a hat.
    using Input = std::uint32_t;
    void set(int device, Input input, PadControl control, bool held, bool initial, Time now,
             std::vector<PadCommand>& out);
    void setAxisSide(const PadEvent& event, bool negativeSide, PadControl control, Time now,
                     std::vector<PadCommand>& out);
    void forget(int device);
    void letGo(PadControl control);

    std::map<std::pair<int, Input>, PadControl> m_held;
    std::map<PadControl, int> m_holders;
    bool m_active = false;
    std::optional<PadControl> m_repeating;
    Time m_due{};
};

} // namespace tarvenor
