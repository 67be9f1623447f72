#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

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

/// Pads and sticks through SDL2. The library is loaded when start() is first called, not when
/// the program is, so the launcher's start pays nothing for it; without it there are no pads.
class GamePads {
public:
    GamePads();
    ~GamePads();
    GamePads(const GamePads&) = delete;
    GamePads& operator=(const GamePads&) = delete;

    /// Loads SDL and opens its game-controller subsystem. False, with the reason, when SDL is
    /// not installed or does not start. Calling it again after success does nothing.
    bool start(std::string* failure = nullptr);

    /// Everything the devices did since the last call, plugging and unplugging included. A device
    /// that comes is opened, and its held buttons, axes and hats are reported as initial.
    std::vector<PadEvent> read();

    /// Whether a device is open.
    bool anyOpen() const;

    /// The device node of each open device ("/dev/input/event7"), or "" where SDL does not tell
    /// (a virtual device, or an SDL older than 2.24).
    std::vector<std::string> devicePaths() const;

    /// The version of the SDL library in use, "2.26.5"; empty before start.
    std::string version() const;

private:
    struct Library;
    struct Device;
    void open(int deviceIndex, std::vector<PadEvent>& events);
    void close(int device, std::vector<PadEvent>& events);

    std::unique_ptr<Library> m_sdl;
    std::map<int, std::unique_ptr<Device>> m_devices; ///< by instance id
};

} // namespace tarvenor
