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
/// look. SDL is loaded only once a joystick is plugged in (see joystickPresent): until then only
/// the input folder is watched. A pad with an event node wakes the event loop through
/// descriptor() only when it is used; a pad without one, and a device that has just come, are
/// looked at on the timer that nextLook() gives. Nothing else runs while no pad is used.
class PadInput {
public:
    using Time = std::chrono::milliseconds; ///< on a steady clock

    /// inputFolder: where device nodes appear ("/dev/input"). withoutDevices: SDL is loaded at
    /// start whatever is plugged in (its virtual pads have no device node).
    explicit PadInput(std::string inputFolder = "/dev/input", bool withoutDevices = false);

    /// Starts watching for pads, and loads SDL and opens every device when a joystick is there.
    /// False, with the reason, when there can be no pads.
    bool start(std::string* failure = nullptr);

    /// Whether SDL is loaded.
    bool sdlLoaded() const { return m_sdlLoaded; }

    /// Readable when a pad has input or a device came or went; -1 before start.
    int descriptor() const;

    /// Everything the pads did since the last call; reads away what made descriptor() readable.
    std::vector<PadEvent> read(Time now);

    /// How long after now read() is due though nothing wakes the loop; nothing while no pad
    /// needs looking at.
    std::optional<Time> nextLook(Time now) const;

    /// How closely the pads are listened to.
    enum class Listening {
        No,      ///< pads' input does not wake the launcher; pads without a node are not read
        ForHold, ///< a game is in front: only a held combination counts, so a slower look will do
        Closely, ///< a launcher window is in front
    };
    void setListening(Listening how);

    /// For tests: a pad without a device node of its own (SDL's virtual ones) is watched through
    /// node instead, as if it were its event node.
    void watchPadsWithoutNodeThrough(std::string node)
    {
        m_nodeForPadsWithoutOne = std::move(node);
    }

    /// The version of the SDL library in use; empty before start.
    std::string sdlVersion() const { return m_sdl.version(); }

private:
    void watchDevices();
    bool loadSdl(std::string* failure);

    std::string m_inputFolder;
    bool m_withoutDevices;
    SdlPads m_sdl;
    PadDeviceWatch m_devices;
    bool m_started = false;
    bool m_sdlLoaded = false;
    bool m_sdlFailed = false;
    Listening m_listening = Listening::Closely;
    bool m_unwatchedPad = false; ///< a pad whose input only a timer can see
    Time m_lookForDevicesUntil{};
    std::string m_nodeForPadsWithoutOne;
};

} // namespace tarvenor
