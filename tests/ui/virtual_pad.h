/*
 * Wraps one SDL virtual joystick for a test. The private constructor attaches and opens the
 * device, and the two factories pick its type and its counts of axes, buttons and hats. The button
 * and axis setters then drive its state. unplug closes the handle and detaches the device whose
 * instance ID matches; the destructor also calls it. A move hands the handle over, so only one
 * object ever unplugs a given device.
 */
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>

namespace tarvenor::test {

/// A pad or a stick plugged in for the test, unplugged at its end.
class VirtualPad {
public:
    // Typed as a game controller, with six axes, fifteen buttons and no hats.
    static VirtualPad gamepad() { return VirtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0); }
    /// An arcade encoder as SDL sees one: no mapping, its stick as two axes, ten buttons.
    static VirtualPad arcadeStick() { return VirtualPad(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 10, 0); }

    // The source's handle is set to null, so its destructor's unplug returns at once. The ID is
    // only copied.
    VirtualPad(VirtualPad&& other) noexcept
        : m_joystick(std::exchange(other.m_joystick, nullptr)), m_id(other.m_id)
    {}
    ~VirtualPad() { unplug(); }

    void button(int number, bool held) { SDL_JoystickSetVirtualButton(m_joystick, number, held); }
    // The controller button's enum value is used as the raw button number.
    void button(SDL_GameControllerButton b, bool held) { button(static_cast<int>(b), held); }
    void axis(int number, int value)
    {
        // The value is cast to Sint16, not clamped, so callers should keep it within
        // -32768..32767.
        SDL_JoystickSetVirtualAxis(m_joystick, number, static_cast<Sint16>(value));
    }
    void unplug()
    {
        if (m_joystick == nullptr)
            return;
        SDL_JoystickClose(std::exchange(m_joystick, nullptr));
        // Detaching takes a device index, but only the instance ID is kept, so every device is
        // scanned for that ID after the handle is closed.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == m_id)
                SDL_JoystickDetachVirtual(i);
        }
    }

private:
    VirtualPad(SDL_JoystickType type, int axes, int buttons, int hats)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = "Tarvenor test pad";
        // A failed attach is recorded as a test failure with SDL's error text, but construction
        // carries on.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        m_joystick = SDL_JoystickOpen(index);
        // The instance ID stays fixed while device indices shift as other devices come and go,
        // which is why unplug matches on it.
        m_id = SDL_JoystickInstanceID(m_joystick);
    }

    SDL_Joystick* m_joystick = nullptr;
    SDL_JoystickID m_id = -1;
};

} // namespace tarvenor::test
