#pragma once

#include <string>

namespace tarvenor {

/// True when a joystick or gamepad is plugged in: a joystick node (js0...) or a by-id link udev
/// names "...-joystick" in inputFolder, or an event node that udev's database (udevData) marks
/// as a joystick. A few directory reads and no device opened, so that a machine without a pad
/// never loads SDL.
bool joystickPresent(const std::string& inputFolder,
                     const std::string& udevData = "/run/udev/data");

} // namespace tarvenor
