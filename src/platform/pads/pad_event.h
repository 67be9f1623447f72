#pragma once

namespace tarvenor {

/// A game controller's buttons, in SDL's order, named for where they sit on the pad.
enum class PadButton : int {
    South,
    East,
    West,
    North,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight
};

/// A game controller's axes, in SDL's order.
enum class PadAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

/// Something a pad or a stick did. Game controllers (pads SDL has a mapping for) report named
/// buttons and axes; other joysticks, arcade encoders mostly, report numbered ones and hats.
struct PadEvent {
    enum class Kind : unsigned char {
        Opened,           ///< a device came and was opened
        Closed,           ///< it went away
        ControllerButton, ///< index: a PadButton; value: 1 held, 0 let go
        ControllerAxis,   ///< index: a PadAxis; value: -32768..32767
        JoystickButton,   ///< index: the button's number; value: 1 held, 0 let go
        JoystickAxis,     ///< index: the axis's number; value: -32768..32767
        JoystickHat,      ///< index: the hat's number; value: its direction bits (SDL_HAT_*)
    };
    Kind kind;
    int device; ///< SDL's instance id, never reused while the program runs
    int index = 0;
    int value = 0;
    /// Read as the device was opened, not a change: what was held before says nothing.
    bool initial = false;
};

} // namespace tarvenor
