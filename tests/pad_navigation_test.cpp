// Pad and stick input turned into the windows' commands: the mapping, key-like repeat, and the
// rule that only presses made while the launcher is active count.
#include "core/pads/pad_navigation.h"

#include <gtest/gtest.h>

using namespace tarvenor;
using Kind = PadEvent::Kind;
using Cmds = std::vector<PadCommand>;
using std::chrono::milliseconds;

namespace {

// Fixture holding one PadNavigation for the whole test. Its clock is `now` in milliseconds. Only
// tickAt moves the clock; send stamps each event with the current value of `now`.
class Pads : public ::testing::Test {
protected:
    // Starts active, because input that arrives while inactive gives no commands at all.
    Pads() { nav.setActive(true); }

    // Builds the event in the order kind, device, index, value, initial and returns only the
    // commands this one event produced. Device 1 is the usual pad; tests name another number only
    // to stand for a second pad or device.
    Cmds send(Kind kind, int index, int value, int device = 1, bool initial = false)
    {
        Cmds out;
        nav.apply({kind, device, index, value, initial}, milliseconds(now), out);
        return out;
    }
    // A held button is sent with value 1 and a release with value 0, as the button cases of the
    // mapping test expect.
    Cmds button(PadButton b, bool held, int device = 1)
    {
        return send(Kind::ControllerButton, static_cast<int>(b), held ? 1 : 0, device);
    }
    // Moves the clock before ticking, so every send made afterwards carries this same time until
    // the next tickAt or a direct change of `now`.
    Cmds tickAt(int ms)
    {
        now = ms;
        Cmds out;
        nav.tick(milliseconds(now), out);
        return out;
    }

    PadNavigation nav;
    int now = 0;
};

} // namespace

// The full mapping, one case each: buttons, controller axes past or short of the threshold, raw
// joystick axes, hat bits and joystick button numbers. Any input with no meaning gives an empty
// list.
TEST_F(Pads, EachInputGivesItsCommand)
{
    struct Case {
        const char* name;
        Kind kind;
        int index;
        int value;
        Cmds expected;
    };
    const auto pad = [](PadButton b) { return static_cast<int>(b); };
    const auto axis = [](PadAxis a) { return static_cast<int>(a); };
    const Case cases[] = {
        {"A", Kind::ControllerButton, pad(PadButton::South), 1, {PadCommand::Press}},
        {"Start", Kind::ControllerButton, pad(PadButton::Start), 1, {PadCommand::Run}},
        {"B", Kind::ControllerButton, pad(PadButton::East), 1, {PadCommand::Close}},
        {"left shoulder",
         Kind::ControllerButton,
         pad(PadButton::LeftShoulder),
         1,
         {PadCommand::ListPageUp}},
        {"right shoulder",
         Kind::ControllerButton,
         pad(PadButton::RightShoulder),
         1,
         {PadCommand::ListPageDown}},
        {"D-pad up", Kind::ControllerButton, pad(PadButton::DpadUp), 1, {PadCommand::ListUp}},
        {"D-pad left",
         Kind::ControllerButton,
         pad(PadButton::DpadLeft),
         1,
         {PadCommand::PreviousControl}},
        {"Y opens the menu", Kind::ControllerButton, pad(PadButton::North), 1, {PadCommand::Menu}},
        {"X does nothing", Kind::ControllerButton, pad(PadButton::West), 1, {}},
        {"Guide does nothing", Kind::ControllerButton, pad(PadButton::Guide), 1, {}},
        {"left stick up", Kind::ControllerAxis, axis(PadAxis::LeftY), -20000, {PadCommand::ListUp}},
        {"left stick right",
         Kind::ControllerAxis,
         axis(PadAxis::LeftX),
         32767,
         {PadCommand::NextControl}},
        {"left stick barely moved", Kind::ControllerAxis, axis(PadAxis::LeftY), 12000, {}},
        {"right stick does nothing", Kind::ControllerAxis, axis(PadAxis::RightY), 32767, {}},
        {"trigger does nothing", Kind::ControllerAxis, axis(PadAxis::RightTrigger), 32767, {}},
        {"stick axis 1 down", Kind::JoystickAxis, 1, 32767, {PadCommand::ListDown}},
        {"stick axis 0 left", Kind::JoystickAxis, 0, -32768, {PadCommand::PreviousControl}},
        {"stick axis 2 does nothing", Kind::JoystickAxis, 2, 32767, {}},
        {"hat up", Kind::JoystickHat, 0, 1, {PadCommand::ListUp}},
        {"hat left", Kind::JoystickHat, 0, 8, {PadCommand::PreviousControl}},
        {"stick button 0", Kind::JoystickButton, 0, 1, {PadCommand::Press}},
        {"stick button 1", Kind::JoystickButton, 1, 1, {PadCommand::Close}},
        {"stick button 4 pages, never starts a game",
         Kind::JoystickButton,
         4,
         1,
         {PadCommand::ListPageUp}},
        {"stick button 5", Kind::JoystickButton, 5, 1, {PadCommand::ListPageDown}},
        {"stick button 9, a cabinet's start", Kind::JoystickButton, 9, 1, {PadCommand::Run}},
        {"a number no device has", Kind::JoystickButton, -3, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh navigator. On the fixture's navigator an input held from an
        // earlier case would still hold its meaning, and a second holder of that meaning gives no
        // command.
        PadNavigation fresh;
        fresh.setActive(true);
        Cmds out;
        // The event's initial field is left out here, so it is value-initialized to false and
        // every case counts as a real press.
        fresh.apply({c.kind, 1, c.index, c.value}, milliseconds(0), out);
        EXPECT_EQ(out, c.expected);
    }
}

// Repeat timing traced: press at 0, first repeat due at 400, then one every 80 (480, then 560).
// After the late tick at 2000 the next repeat is timed from that tick, so a tick at 2001 gives
// nothing.
TEST_F(Pads, AHeldDirectionRepeatsLikeAKey)
{
    EXPECT_EQ(button(PadButton::DpadDown, true), Cmds{PadCommand::ListDown});
    EXPECT_EQ(tickAt(399), Cmds{});
    EXPECT_EQ(tickAt(400), Cmds{PadCommand::ListDown});
    EXPECT_EQ(tickAt(479), Cmds{});
    EXPECT_EQ(tickAt(480), Cmds{PadCommand::ListDown});
    EXPECT_EQ(nav.nextRepeat(), milliseconds(560));
    // A late tick gives one repeat, not a burst of the missed ones.
    EXPECT_EQ(tickAt(2000), Cmds{PadCommand::ListDown});
    EXPECT_EQ(tickAt(2001), Cmds{});
    EXPECT_EQ(button(PadButton::DpadDown, false), Cmds{});
    EXPECT_EQ(tickAt(5000), Cmds{});
    EXPECT_EQ(nav.nextRepeat(), std::nullopt);
    // Buttons never repeat.
    EXPECT_EQ(button(PadButton::South, true), Cmds{PadCommand::Press});
    EXPECT_EQ(tickAt(6000), Cmds{});
}

// Down is pressed at 0 and page-down at 300. Page-down then owns the repeat, due at 300+400=700,
// so Down's repeat at 400 is dropped. The next repeat comes 80 later, at 780.
TEST_F(Pads, TheLastDirectionPressedIsTheOneThatRepeats)
{
    button(PadButton::DpadDown, true);
    now = 300;
    EXPECT_EQ(button(PadButton::RightShoulder, true), Cmds{PadCommand::ListPageDown});
    EXPECT_EQ(tickAt(400), Cmds{});
    EXPECT_EQ(tickAt(700), Cmds{PadCommand::ListPageDown});
    // Letting go of the earlier one leaves the later one repeating.
    button(PadButton::DpadDown, false);
    EXPECT_EQ(tickAt(780), Cmds{PadCommand::ListPageDown});
}

// Feeds a wavering stick. After the press at 17000, the values 15000, 9000, 8500 and 16000 keep it
// held. 7000 lets go. 15000 is not enough to press again, while 16500 is.
TEST_F(Pads, AStickNearTheThresholdDoesNotFlutter)
{
    const int y = static_cast<int>(PadAxis::LeftY);
    int presses = 0;
    // Summing sizes works because send returns only the commands of the event it sent.
    for (const int value : {17000, 15000, 9000, 17000, 8500, 16000, 7000, 15000, 16500, 0})
        presses += static_cast<int>(send(Kind::ControllerAxis, y, value).size());
    // Down at 17000; let go only under a quarter (7000); down again at 16500.
    EXPECT_EQ(presses, 2);
}

// Presses made while inactive stay unanswered even after activation, through their release. Only a
// fresh press counts.
TEST_F(Pads, OnlyPressesMadeWhileActiveCount)
{
    nav.setActive(false);
    EXPECT_EQ(button(PadButton::South, true), Cmds{}) << "the game has the pad";
    EXPECT_EQ(button(PadButton::DpadDown, true), Cmds{});
    nav.setActive(true);
    // The D-pad has been held since the inactive time, so it has no repeat scheduled.
    EXPECT_EQ(tickAt(1000), Cmds{}) << "a direction held from the game does not repeat";
    EXPECT_EQ(button(PadButton::South, false), Cmds{});
    EXPECT_EQ(button(PadButton::South, true), Cmds{PadCommand::Press}) << "pressed again";
    EXPECT_EQ(button(PadButton::DpadDown, false), Cmds{});
    EXPECT_EQ(button(PadButton::DpadDown, true), Cmds{PadCommand::ListDown});

    // Leaving while a direction repeats stops it, also once the launcher is active again.
    nav.setActive(false);
    // Going inactive during a repeat cancels it at once.
    EXPECT_EQ(tickAt(3000), Cmds{});
    nav.setActive(true);
    // Becoming active again does not bring the repeat back, although Down is still held.
    EXPECT_EQ(tickAt(4000), Cmds{});
}

// Events flagged initial describe what device 7 held when it opened. The same press reported again
// without the flag is also ignored, until a release clears it.
TEST_F(Pads, WhatIsHeldWhenADeviceOpensGivesNothingUntilPressedAgain)
{
    EXPECT_EQ(send(Kind::JoystickButton, 0, 1, 7, true), Cmds{});
    EXPECT_EQ(send(Kind::JoystickHat, 0, 4, 7, true), Cmds{});
    EXPECT_EQ(send(Kind::JoystickButton, 0, 1, 7), Cmds{}) << "the same press, reported again";
    EXPECT_EQ(tickAt(1000), Cmds{});
    // This release clears the remembered press, so the press that follows counts.
    send(Kind::JoystickButton, 0, 0, 7);
    EXPECT_EQ(send(Kind::JoystickButton, 0, 1, 7), Cmds{PadCommand::Press});
}

TEST_F(Pads, DevicesAndInputsOfOneMeaningShareIt)
{
    // The D-pad and the stick of one pad, and a second pad: one press while any holds Down.
    EXPECT_EQ(button(PadButton::DpadDown, true), Cmds{PadCommand::ListDown});
    // The stick on the same pad already means Down, so it adds no command.
    EXPECT_EQ(send(Kind::ControllerAxis, static_cast<int>(PadAxis::LeftY), 32767), Cmds{});
    // The second pad's D-pad adds the same meaning and again gives nothing.
    EXPECT_EQ(button(PadButton::DpadDown, true, 2), Cmds{});
    button(PadButton::DpadDown, false);
    send(Kind::ControllerAxis, static_cast<int>(PadAxis::LeftY), 0);
    // Two of the three holders are released, yet Down still repeats at 400 because the second pad
    // holds it.
    EXPECT_EQ(tickAt(400), Cmds{PadCommand::ListDown}) << "the second pad still holds it";
    // Unplugged while holding: let go, with nothing given for it.
    EXPECT_EQ(send(Kind::Closed, 0, 0, 2), Cmds{});
    // No holder of Down is left, so no repeat comes.
    EXPECT_EQ(tickAt(2000), Cmds{});
    EXPECT_EQ(button(PadButton::DpadDown, true), Cmds{PadCommand::ListDown});
}

// Hat bits as the mapping shows: 1 is up, 2 is right (NextControl), 8 is left. Going from 1 to 1|2
// adds only right, so only NextControl is given. Dropping bits gives nothing, and up pressed again
// counts anew.
TEST_F(Pads, AHatTurningACornerPressesOnlyTheNewDirection)
{
    EXPECT_EQ(send(Kind::JoystickHat, 0, 1), Cmds{PadCommand::ListUp});
    EXPECT_EQ(send(Kind::JoystickHat, 0, 1 | 2), Cmds{PadCommand::NextControl});
    EXPECT_EQ(send(Kind::JoystickHat, 0, 2), Cmds{});
    EXPECT_EQ(send(Kind::JoystickHat, 0, 0), Cmds{});
    EXPECT_EQ(send(Kind::JoystickHat, 0, 1), Cmds{PadCommand::ListUp});
}
