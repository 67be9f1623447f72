#include "platform/pads/pad_input.h"

#include "platform/pads/joystick_presence.h"

#include <algorithm>
#include <cstdio>

namespace tarvenor {
namespace {

// A pad without a device node to watch is read this often, so that a press reaches the window
// well within one 60 Hz frame.
constexpr PadInput::Time kPadInterval{8};
// While a game is in front only a hold of a second or more counts.
constexpr PadInput::Time kHoldInterval{50};
// A device node appeared: udev needs a moment before SDL may open it.
constexpr PadInput::Time kLookInterval{100};
constexpr PadInput::Time kLookFor{3000};

} // namespace

PadInput::PadInput(std::string inputFolder, bool withoutDevices)
    : m_inputFolder(inputFolder), m_withoutDevices(withoutDevices),
      m_devices(std::move(inputFolder))
{}

bool PadInput::start(std::string* failure)
{
    if ((m_withoutDevices || joystickPresent(m_inputFolder)) && !loadSdl(failure))
        return false;
    m_started = true;
    return true;
}

bool PadInput::loadSdl(std::string* failure)
{
    if (m_sdlLoaded || m_sdlFailed)
        return m_sdlLoaded;
    std::string reason;
    m_sdlLoaded = m_sdl.start(&reason);
    m_sdlFailed = !m_sdlLoaded;
    if (m_sdlFailed && failure)
        *failure = reason;
    return m_sdlLoaded;
}

int PadInput::descriptor() const
{
    return m_started ? m_devices.descriptor() : -1;
}

std::vector<PadEvent> PadInput::read(Time now)
{
    if (!m_started)
        return {};
    if (m_devices.drain().devicesChanged)
        m_lookForDevicesUntil = now + kLookFor;
    if (!m_sdlLoaded) {
        // A device came: udev may still be naming it, so it is looked at for a while.
        if (m_sdlFailed || now >= m_lookForDevicesUntil || !joystickPresent(m_inputFolder))
            return {};
        std::string failure;
        if (!loadSdl(&failure)) {
            std::fprintf(stderr, "tarvenor: a pad is plugged in, but %s\n", failure.c_str());
            return {};
        }
    }
    std::vector<PadEvent> events = m_sdl.read();
    const bool devicesChanged = std::any_of(events.begin(), events.end(), [](const PadEvent& e) {
        return e.kind == PadEvent::Kind::Opened || e.kind == PadEvent::Kind::Closed;
    });
    if (devicesChanged)
        watchDevices();
    return events;
}

void PadInput::watchDevices()
{
    std::vector<std::string> nodes;
    m_unwatchedPad = false;
    for (const std::string& path : m_sdl.devicePaths()) {
        if (path.empty() && !m_nodeForPadsWithoutOne.empty()) {
            if (std::find(nodes.begin(), nodes.end(), m_nodeForPadsWithoutOne) == nodes.end())
                nodes.push_back(m_nodeForPadsWithoutOne);
            continue;
        }
        // Event nodes report only changes. Other nodes (hidraw) may report hundreds of times a
        // second whether anything changed or not: a timer costs less there.
        if (path.starts_with("/dev/input/event"))
            nodes.push_back(path);
        else
            m_unwatchedPad = true;
    }
    if (m_devices.watchNodes(nodes) > 0)
        m_unwatchedPad = true;
}

std::optional<PadInput::Time> PadInput::nextLook(Time now) const
{
    std::optional<Time> wait;
    if (m_sdlLoaded && m_unwatchedPad && m_listening != Listening::No)
        wait = m_listening == Listening::Closely ? kPadInterval : kHoldInterval;
    if (m_started && now < m_lookForDevicesUntil)
        wait = wait ? std::min(*wait, kLookInterval) : kLookInterval;
    return wait;
}

void PadInput::setListening(Listening how)
{
    m_listening = how;
    m_devices.setNodesEnabled(how != Listening::No);
}

} // namespace tarvenor
