#pragma once

#include "platform/pads/pad_device_watch.h"
#include "platform/pads/pad_event.h"
#include "platform/pads/sdl_pads.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvenor {

/// Where the launcher's pads come from: SDL's events, the devices that come and go, and when to
/// look. A pad with an event node wakes the event loop through descriptor() only when it is
/// used; a pad without one, and a device that has just come, are looked at on the timer that
/// nextLook() gives. Nothing else runs while no pad is used.
class PadInput {
public:
    using Time = std::chrono::milliseconds; ///< on a steady clock

    /// inputFolder: where device nodes appear ("/dev/input").
    explicit PadInput(std::string inputFolder = "/dev/input");

    /// Loads SDL and opens every device. False, with the reason, when there can be no pads.
    bool start(std::string* failure = nullptr);

    /// Readable when a pad has input or a device came or went; -1 before start.
    int descriptor() const;

    /// Everything the pads did since the last call; reads away what made descriptor() readable.
    std::vector<PadEvent> read(Time now);

    /// How long after now read() is due though nothing wakes the loop; nothing while no pad
    /// needs looking at.
    std::optional<Time> nextLook(Time now) const;

    /// While not listening (another program's window is in front), pads' input does not wake
    /// the launcher and pads without a node are not looked at.
    void setListening(bool listening);

    /// The version of the SDL library in use; empty before start.
    std::string sdlVersion() const { return m_sdl.version(); }

private:
    void watchDevices();

    SdlPads m_sdl;
    PadDeviceWatch m_devices;
    bool m_started = false;
    bool m_listening = true;
    bool m_unwatchedPad = false; ///< a pad whose input only a timer can see
    Time m_lookForDevicesUntil{};
};

} // namespace tarvenor
