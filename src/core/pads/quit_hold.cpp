/*
 * Turns the settings file's quit-combination text into a QuitCombination, and tells when a pad has
 * held that combination long enough. Each device keeps the buttons it holds, the ones held that do
 * not count yet (stale), and a plain joystick's axes and hats off rest. apply() updates these sets
 * and then update() decides whether the whole combination is held, starting or clearing that
 * device's timer. due() gives the earliest time a timer runs out while a game is watched, and
 * fire() reports it, then makes everything held stale so that the buttons must be let go first.
 */
#include "core/pads/quit_hold.h"

#include "platform/text/ascii.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tarvenor {
namespace {

// A spelling, already lower-case because lookups compare against folded text, and the pad button
// it names.
struct NameRow {
    std::string_view name;
    PadButton button;
};

// SDL's names, the letters printed on most pads, and what a cabinet calls its Back.
constexpr std::array<NameRow, 21> kNames{{
    {"a", PadButton::South},
    {"south", PadButton::South},
    {"b", PadButton::East},
    {"east", PadButton::East},
    {"x", PadButton::West},
    {"west", PadButton::West},
    {"y", PadButton::North},
    {"north", PadButton::North},
    {"back", PadButton::Back},
    {"select", PadButton::Back},
    {"coin", PadButton::Back},
    {"guide", PadButton::Guide},
    {"start", PadButton::Start},
    {"leftstick", PadButton::LeftStick},
    {"rightstick", PadButton::RightStick},
    {"leftshoulder", PadButton::LeftShoulder},
    {"rightshoulder", PadButton::RightShoulder},
    {"dpadup", PadButton::DpadUp},
    {"dpaddown", PadButton::DpadDown},
    {"dpadleft", PadButton::DpadLeft},
    {"dpadright", PadButton::DpadRight},
}};

// parseButtons refuses a fifth button.
constexpr std::size_t kMostButtons = 4;
// "button" followed by 0 to 127; with at most three digits after "button", nothing larger can be
// written anyway.
constexpr int kMostButtonNumber = 127;
// Bounds in milliseconds on a parsed HoldSeconds, 0.5 s to 10 s; a value outside them is refused,
// not clamped.
constexpr QuitHold::Time kShortestHold{500}; // a tap never ends a game
constexpr QuitHold::Time kLongestHold{10000};

// Drops every space and tab, wherever it is, and lowers ASCII letters, so "Start + Back" becomes
// "start+back". All matching below is therefore blind to case and blanks.
std::string folded(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c != ' ' && c != '\t')
            out += asciiLower(c);
    }
    return out;
}

// Tries the named spellings first. Otherwise the name must be "button" and a decimal number, for
// example "button8" gives the unnamed button 8. An empty piece, left by "start++back" or a
// trailing '+', matches nothing here.
std::optional<QuitButton> buttonNamed(std::string_view name)
{
    for (const NameRow& row : kNames) {
        if (row.name == name)
            return QuitButton{true, static_cast<int>(row.button)};
    }
    constexpr std::string_view kNumbered = "button";
    // Refuses "button" with no number, and anything with more than three characters after it.
    if (!name.starts_with(kNumbered) || name.size() == kNumbered.size()
        || name.size() > kNumbered.size() + 3)
        return std::nullopt;
    int number = -1;
    const char* first = name.data() + kNumbered.size();
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    // end != last refuses trailing text such as "button8x"; from_chars takes a leading '-', so the
    // sign check refuses "button-1".
    if (ec != std::errc() || end != last || number < 0 || number > kMostButtonNumber)
        return std::nullopt;
    return QuitButton{false, number};
}

// "none" gives an empty list, meaning no combination at all. That differs from nullopt, which
// means the text was not understood.
std::optional<std::vector<QuitButton>> parseButtons(std::string_view text)
{
    const std::string spelt = folded(text);
    if (spelt == "none")
        return std::vector<QuitButton>{};
    std::vector<QuitButton> buttons;
    std::size_t from = 0;
    for (;;) {
        const std::size_t plus = spelt.find('+', from);
        const auto button = buttonNamed(std::string_view(spelt).substr(
            from, plus == std::string::npos ? std::string::npos : plus - from));
        // Duplicates are compared after mapping, so "a+south" is refused because both name South.
        // The size check comes before the push, so the fifth button fails.
        if (!button || std::find(buttons.begin(), buttons.end(), *button) != buttons.end()
            || buttons.size() == kMostButtons)
            return std::nullopt;
        buttons.push_back(*button);
        if (plus == std::string::npos)
            return buttons;
        from = plus + 1;
    }
}

// Fixed notation only, so "1e3" stops at "1" and fails the end check. isfinite refuses "inf" and
// "nan". For example, "1.5" gives 1500 ms.
std::optional<QuitHold::Time> parseHold(std::string_view text)
{
    const std::string spelt = folded(text);
    double seconds = 0;
    const auto [end, ec] = std::from_chars(spelt.data(), spelt.data() + spelt.size(), seconds,
                                           std::chars_format::fixed);
    if (ec != std::errc() || end != spelt.data() + spelt.size() || !std::isfinite(seconds))
        return std::nullopt;
    // Rounds to the nearest millisecond: "0.4996" gives 499.6, which rounds to 500 and is
    // accepted.
    const QuitHold::Time hold{std::llround(seconds * 1000)};
    if (hold < kShortestHold || hold > kLongestHold)
        return std::nullopt;
    return hold;
}

} // namespace

// Starts from the default and replaces only the parts whose text is not blank. A part that is not
// understood keeps its default and adds its reason to why, and the reasons are joined by "; ".
QuitCombination parseQuitCombination(std::string_view buttons, std::string_view holdSeconds,
                                     std::string* problem)
{
    QuitCombination combination;
    std::string why;
    if (!folded(buttons).empty()) {
        if (const auto parsed = parseButtons(buttons)) {
            combination.buttons = *parsed;
            // A named combination, even "None", turns off the encoder rule. With "None" no device
            // can ever hold the whole combination.
            combination.anyTwoExtraStickButtons = false;
        } else
            why = "Buttons=" + std::string(buttons)
                  + " names up to four different buttons joined by +, such as Start+Back or "
                    "Button8+Button9, or None";
    }
    if (!folded(holdSeconds).empty()) {
        if (const auto parsed = parseHold(holdSeconds)) {
            combination.hold = *parsed;
        } else {
            why += why.empty() ? "" : "; ";
            why += "HoldSeconds=" + std::string(holdSeconds)
                   + " is a number of seconds from 0.5 to 10, such as 1.5";
        }
    }
    // Written even when empty, so a message from an earlier call is cleared.
    if (problem)
        *problem = why;
    return combination;
}

// Each timer is cleared, but held and stale are kept. A device that already holds the new
// combination is not timed until its next event, since only apply() calls update().
void QuitHold::setCombination(QuitCombination combination)
{
    m_combination = std::move(combination);
    for (auto& [id, device] : m_devices)
        device.since.reset();
}

// Closed drops all of the device's state. Axis and hat events change only moved, button events
// change held and stale, and every other kind is ignored.
void QuitHold::apply(const PadEvent& event, Time now)
{
    if (event.kind == PadEvent::Kind::Closed) {
        m_devices.erase(event.device);
        return;
    }
    if (event.kind == PadEvent::Kind::JoystickAxis || event.kind == PadEvent::Kind::JoystickHat) {
        // operator[] creates the state of a device not seen before.
        Device& device = m_devices[event.device];
        // A hat is stored as ~index, so hat 0 becomes -1 and cannot collide with axis 0.
        const int key = event.kind == PadEvent::Kind::JoystickHat ? ~event.index : event.index;
        // Past half-way is a direction, as the game list's navigation takes it.
        const bool atRest = event.kind == PadEvent::Kind::JoystickHat
                                ? event.value == 0
                                : event.value > -16384 && event.value < 16384;
        // An axis is at rest only strictly between -16384 and 16384, and a hat only at 0.
        if (atRest)
            device.moved.erase(key);
        else
            device.moved.insert(key);
        update(device, now);
        return;
    }
    if (event.kind != PadEvent::Kind::ControllerButton
        && event.kind != PadEvent::Kind::JoystickButton)
        return;
    Device& device = m_devices[event.device];
    const QuitButton button{event.kind == PadEvent::Kind::ControllerButton, event.index};
    // A press made while no game is watched, or reported as already held when the device opened,
    // is stale. It only counts after a release and a new press, and a release clears both sets.
    if (event.value != 0) {
        device.held.insert(button);
        // Held as the device was opened: pressed for something before.
        if (event.initial || !m_watching)
            device.stale.insert(button);
    } else {
        device.held.erase(button);
        device.stale.erase(button);
    }
    update(device, now);
}

// A configured button counts only when held and not stale. Other buttons held alongside do not
// stop the combination. The encoder rule needs exactly two held buttons, both unnamed, numbered 6
// or more, not stale, and no axis or hat moved. For example, 8 and 9 held with the stick centred
// starts the timer, and adding button 2 clears it. since keeps the first moment the combination
// became whole.
void QuitHold::update(Device& device, Time now) const
{
    const auto counts = [&device](const QuitButton& b) {
        return device.held.contains(b) && !device.stale.contains(b);
    };
    const auto extra = [&counts](const QuitButton& b) {
        return !b.named && b.index >= kFirstExtraStickButton && counts(b);
    };
    const bool whole =
        (!m_combination.buttons.empty()
         && std::all_of(m_combination.buttons.begin(), m_combination.buttons.end(), counts))
        || (m_combination.anyTwoExtraStickButtons && device.held.size() == 2
            && std::all_of(device.held.begin(), device.held.end(), extra) && device.moved.empty());
    if (!whole)
        device.since.reset();
    else if (!device.since)
        device.since = now;
}

// Replacing stale with held marks every button now held and stops every timer, so nothing held at
// this point can complete the combination.
void QuitHold::makeHeldStale()
{
    for (auto& [id, device] : m_devices) {
        device.stale = device.held;
        device.since.reset();
    }
}

// Only the change from not watching to watching makes held buttons stale, so the Start that ran
// the game does not count.
void QuitHold::setWatching(bool watching)
{
    if (watching && !m_watching)
        makeHeldStale();
    m_watching = watching;
}

// Once the combination fires, every timer is cleared and everything held is stale, so due() gives
// nothing until the buttons are pressed again.
bool QuitHold::fire(Time now)
{
    const std::optional<Time> when = due();
    if (!when || now < *when)
        return false;
    makeHeldStale();
    return true;
}

// The earliest since + hold over all devices: a timer started at 1000 ms with a hold of 1500 ms is
// due at 2500 ms. Nothing is due while no game is watched.
std::optional<QuitHold::Time> QuitHold::due() const
{
    if (!m_watching)
        return std::nullopt;
    std::optional<Time> first;
    for (const auto& [id, device] : m_devices) {
        if (device.since && (!first || *device.since + m_combination.hold < *first))
            first = *device.since + m_combination.hold;
    }
    return first;
}

} // namespace tarvenor
