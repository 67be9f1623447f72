#pragma once

#include "platform/pads/pad_event.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarvenor {

/// Pads and sticks through SDL2. The library is loaded when start() is first called, not when
/// the program is, so the launcher's start pays nothing for it; without it there are no pads.
class SdlPads {
public:
    SdlPads();
    ~SdlPads();
    SdlPads(const SdlPads&) = delete;
    SdlPads& operator=(const SdlPads&) = delete;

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
