// The combination that ends a game from a pad: how the settings file spells it, and when a hold
// counts.
#include "core/pads/quit_hold.h"

#include <gtest/gtest.h>

using namespace tarvenor;
using Kind = PadEvent::Kind;
using std::chrono::milliseconds;

namespace {

// Buttons are kept as plain ints so controller buttons and numbered joystick buttons share one
// field of Step.
constexpr int kStart = static_cast<int>(PadButton::Start);
constexpr int kBack = static_cast<int>(PadButton::Back);
constexpr int kSouth = static_cast<int>(PadButton::South);

// One scripted event at time at. Device 0 is not a pad: it turns watching on. For buttons held is
// 1 or 0; for axes and hats it is the position.
struct Step {
    int at;     ///< ms
    int device; ///< 0: the game starts (watching begins)
    int button = 0;
    int held = 0;
    // Marks a state reported as the pad was opened; such presses must never start a hold.
    bool initial = false;
    Kind kind = Kind::ControllerButton;
};

struct HoldCase {
    const char* name;
    std::vector<Step> steps;
    // The expected fire times use the same ms timeline as the steps.
    std::vector<int> fires; ///< the ms at which fire() comes true, at a 10 ms tick
};

} // namespace

// Default hold is 1500 ms, counted from the moment the last button of the combination went down,
// and firing needs both buttons fresh on one pad.
TEST(QuitHold, FiresOnlyForAFreshHoldOfTheWholeCombinationOnOnePad)
{
    // Worked times: Back down at 200 fires at 1700, and on the second pad at 300 it fires at 1800.
    // Held on, it fires once at 1600, then again only after a release and a new press at 4100, at
    // 5600. A pushed hat blocks a hold until it is let go at 1000, which fires at 2500. For
    // joysticks, buttons 0 to 5 are play buttons; any two from 6 up fire, but not three, and not
    // with a play button or pushed stick.
    const HoldCase cases[] = {
        {"both held for the hold time", {{0, 0}, {100, 1, kStart, 1}, {200, 1, kBack, 1}}, {1700}},
        {"let go just before",
         {{0, 0}, {100, 1, kStart, 1}, {200, 1, kBack, 1}, {1690, 1, kBack, 0}},
         {}},
        {"one button only", {{0, 0}, {100, 1, kStart, 1}}, {}},
        {"another button with one of them", {{0, 0}, {100, 1, kStart, 1}, {100, 1, kSouth, 1}}, {}},
        {"held from before the start; one let go and pressed again",
         {{100, 1, kStart, 1},
          {100, 1, kBack, 1},
          {500, 0},
          {2500, 1, kBack, 0},
          {2600, 1, kBack, 1}},
         {}},
        {"held from before the start; both let go and pressed again",
         {{100, 1, kStart, 1},
          {100, 1, kBack, 1},
          {500, 0},
          {2500, 1, kBack, 0},
          {2500, 1, kStart, 0},
          {2600, 1, kBack, 1},
          {2700, 1, kStart, 1}},
         {4200}},
        {"held as the pad was opened",
         {{0, 0}, {100, 1, kStart, 1, true}, {100, 1, kBack, 1, true}},
         {}},
        {"one on each of two pads", {{0, 0}, {100, 1, kStart, 1}, {100, 2, kBack, 1}}, {}},
        {"the second of two pads",
         {{0, 0}, {50, 1, kSouth, 1}, {100, 2, kStart, 1}, {300, 2, kBack, 1}},
         {1800}},
        {"held on after it fired, then let go and held again",
         {{0, 0},
          {100, 1, kStart, 1},
          {100, 1, kBack, 1},
          {4000, 1, kStart, 0},
          {4000, 1, kBack, 0},
          {4100, 1, kStart, 1},
          {4100, 1, kBack, 1}},
         {1600, 5600}},
        {"the pad went away while held",
         {{0, 0}, {100, 1, kStart, 1}, {100, 1, kBack, 1}, {900, 1, 0, 0, false, Kind::Closed}},
         {}},
        {"no game running", {{100, 1, kStart, 1}, {100, 1, kBack, 1}}, {}},
        {"a plain joystick's buttons of the same numbers",
         {{0, 0},
          {100, 1, kStart, 1, false, Kind::JoystickButton},
          {100, 1, kBack, 1, false, Kind::JoystickButton}},
         {}},
        // A stick SDL does not know: start and coin are numbered past its six play buttons.
        {"a plain joystick's coin and start",
         {{0, 0},
          {100, 1, 8, 1, false, Kind::JoystickButton},
          {200, 1, 9, 1, false, Kind::JoystickButton}},
         {1700}},
        {"any two of a plain joystick's buttons past its play buttons",
         {{0, 0},
          {100, 1, 6, 1, false, Kind::JoystickButton},
          {200, 1, 11, 1, false, Kind::JoystickButton}},
         {1700}},
        // A second player's play buttons on an encoder for two: what play does with them.
        {"three extra buttons, as a charge of three punches",
         {{0, 0},
          {100, 1, 6, 1, false, Kind::JoystickButton},
          {100, 1, 7, 1, false, Kind::JoystickButton},
          {100, 1, 8, 1, false, Kind::JoystickButton}},
         {}},
        {"two extra buttons with the stick pushed",
         {{0, 0},
          {50, 1, 1, 30000, false, Kind::JoystickAxis},
          {100, 1, 6, 1, false, Kind::JoystickButton},
          {100, 1, 7, 1, false, Kind::JoystickButton}},
         {}},
        {"two extra buttons with the hat pushed, then let go",
         {{0, 0},
          {50, 1, 0, 1, false, Kind::JoystickHat},
          {100, 1, 6, 1, false, Kind::JoystickButton},
          {100, 1, 7, 1, false, Kind::JoystickButton},
          {1000, 1, 0, 0, false, Kind::JoystickHat}},
         {2500}},
        {"two extra buttons with the other player's play button",
         {{0, 0},
          {100, 1, 2, 1, false, Kind::JoystickButton},
          {100, 1, 6, 1, false, Kind::JoystickButton},
          {100, 1, 7, 1, false, Kind::JoystickButton}},
         {}},
        {"a play button with an extra one",
         {{0, 0},
          {100, 1, 5, 1, false, Kind::JoystickButton},
          {200, 1, 9, 1, false, Kind::JoystickButton}},
         {}},
        {"play buttons only",
         {{0, 0},
          {100, 1, 0, 1, false, Kind::JoystickButton},
          {100, 1, 1, 1, false, Kind::JoystickButton},
          {100, 1, 2, 1, false, Kind::JoystickButton}},
         {}},
        {"the stick's start held from before the start, then its coin",
         {{100, 1, 9, 1, false, Kind::JoystickButton},
          {500, 0},
          {600, 1, 8, 1, false, Kind::JoystickButton}},
         {}},
        {"one extra button on each of two sticks",
         {{0, 0},
          {100, 1, 8, 1, false, Kind::JoystickButton},
          {100, 2, 9, 1, false, Kind::JoystickButton}},
         {}},
    };
    // Simulates a 10 ms tick from 0 to 8000, so fire times are multiples of 10 and a step at 1690
    // is seen at tick 1690.
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuitHold hold;
        std::vector<int> fires;
        std::size_t next = 0;
        for (int now = 0; now <= 8000; now += 10) {
            // Steps must be listed in time order. Every step due by now is applied before fire is
            // asked, in list order when several share a time.
            for (; next < c.steps.size() && c.steps[next].at <= now; ++next) {
                const Step& s = c.steps[next];
                if (s.device == 0)
                    hold.setWatching(true);
                else
                    hold.apply({s.kind, s.device, s.button, s.held, s.initial}, milliseconds(now));
            }
            // fire is asked on every tick, and must come true only once for each hold.
            if (hold.fire(milliseconds(now)))
                fires.push_back(now);
        }
        EXPECT_EQ(fires, c.fires);
    }
}

TEST(QuitHold, ANumberedCombinationIsAJoysticksAndDueTellsWhenToLook)
{
    // "2" is a hold of two seconds. The numbered names make this a joystick combination, so
    // controller buttons would not match it.
    QuitHold hold(parseQuitCombination("Button8+Button9", "2"));
    hold.setWatching(true);
    hold.apply({Kind::JoystickButton, 3, 8, 1}, milliseconds(1000));
    // With one button of two down, nothing is due yet.
    EXPECT_FALSE(hold.due());
    hold.apply({Kind::JoystickButton, 3, 9, 1}, milliseconds(1200));
    // due is the time the hold completes: button 9 down at 1200 plus 2000 gives 3200.
    EXPECT_EQ(hold.due(), milliseconds(3200));
    EXPECT_FALSE(hold.fire(milliseconds(3199)));
    EXPECT_TRUE(hold.fire(milliseconds(3200)));
    // Once it has fired, nothing is due until a fresh hold begins.
    EXPECT_FALSE(hold.due());
    // With watching off, even a fresh press of the combination sets no due time.
    hold.setWatching(false);
    hold.apply({Kind::JoystickButton, 3, 9, 0}, milliseconds(4000));
    hold.apply({Kind::JoystickButton, 3, 9, 1}, milliseconds(4100));
    EXPECT_FALSE(hold.due()) << "no game runs";

    // A combination the settings file names is that one alone.
    QuitHold named(parseQuitCombination("Button8+Button9", ""));
    named.setWatching(true);
    named.apply({Kind::JoystickButton, 3, 6, 1}, milliseconds(0));
    named.apply({Kind::JoystickButton, 3, 7, 1}, milliseconds(0));
    // Only the default combination accepts any two extra stick buttons; a named one matches its
    // own buttons alone.
    EXPECT_FALSE(named.due()) << "not the default's other extra buttons";
    EXPECT_FALSE(parseQuitCombination("Start+Back", "").anyTwoExtraStickButtons);
    EXPECT_TRUE(parseQuitCombination("", "2").anyTwoExtraStickButtons);
}

TEST(QuitHold, TheSettingsSpellingGivesTheCombinationOrTheDefaultWithAReason)
{
    const QuitButton start{true, kStart};
    const QuitButton back{true, kBack};
    struct Case {
        const char* buttons;
        const char* hold;
        std::vector<QuitButton> expected;
        int ms;
        bool problem;
    };
    const Case cases[] = {
        {"", "", {start, back}, 1500, false},
        {" start + select ", " 2.25 ", {start, back}, 2250, false},
        {"Coin+Start", "", {back, start}, 1500, false},
        {"Button8+Button9", "", {{false, 8}, {false, 9}}, 1500, false},
        {"Y", "0.5", {{true, static_cast<int>(PadButton::North)}}, 500, false},
        {"None", "", {}, 1500, false},
        {"Start+Start", "", {start, back}, 1500, true},
        {"Start+", "", {start, back}, 1500, true},
        {"Button128", "", {start, back}, 1500, true},
        {"Button-1", "", {start, back}, 1500, true},
        {"A+B+X+Y+Start", "", {start, back}, 1500, true},
        {"Turbo", "", {start, back}, 1500, true},
        {"", "0.4", {start, back}, 1500, true},
        {"", "10.5", {start, back}, 1500, true},
        {"", "1e3", {start, back}, 1500, true},
        {"", "nan", {start, back}, 1500, true},
        {"", "1,5", {start, back}, 1500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.buttons) + " / " + c.hold);
        std::string problem;
        // problem is filled only when the spelling is refused; the result then falls back to
        // Start+Back held for 1500 ms.
        const QuitCombination got = parseQuitCombination(c.buttons, c.hold, &problem);
        EXPECT_EQ(got.buttons, c.expected);
        EXPECT_EQ(got.hold, milliseconds(c.ms));
        // Spaces are trimmed, names ignore case, and "select" and "coin" both mean Back, with
        // order kept. Hold is in seconds, so "2.25" gives 2250 ms and "0.5" gives 500. "0.4",
        // "10.5", an exponent, "nan" and a comma are refused. So are a repeat, a trailing "+", a
        // number outside 0 to 127, five buttons and an unknown name. "None" is an empty
        // combination and is not a problem.
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
    }
}
