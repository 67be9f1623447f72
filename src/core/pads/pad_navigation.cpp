/*
 * Turns gamepad and joystick events into list commands. Each button, hat bit or stick side becomes
 * an input keyed by device, kind, index and part, and each input holds one PadControl. m_held
 * records which inputs are down and m_holders counts the inputs on each control, so a command
 * fires only when the first input takes a control, and repeats end only when the last input lets
 * go. The caller runs tick at nextRepeat for repeats, and setActive(false) silences both presses
 * and repeats.
 */
#include "core/pads/pad_navigation.h"

#include <array>

namespace tarvenor {
namespace {

struct ControlRow {
    PadControl control;
    PadCommand command;
    bool repeats; ///< held, it repeats as a key does
};

// rowOf indexes this table by the control's enum value, so its rows must stay in PadControl's
// declaration order.
constexpr std::array<ControlRow, 10> kControls{{
    {PadControl::Up, PadCommand::ListUp, true},
    {PadControl::Down, PadCommand::ListDown, true},
    {PadControl::Left, PadCommand::PreviousControl, true},
    {PadControl::Right, PadCommand::NextControl, true},
    {PadControl::South, PadCommand::Press, false},
    {PadControl::East, PadCommand::Close, false},
    {PadControl::Start, PadCommand::Run, false},
    {PadControl::PageUp, PadCommand::ListPageUp, true},
    {PadControl::PageDown, PadCommand::ListPageDown, true},
    {PadControl::Menu, PadCommand::Menu, false},
}};

const ControlRow& rowOf(PadControl control)
{
    return kControls[static_cast<std::size_t>(control)];
}

struct ButtonRow {
    PadButton button;
    PadControl control;
};

// Controller buttons missing from this table are ignored; North opens the menu.
constexpr std::array<ButtonRow, 10> kPadButtons{{
    {PadButton::South, PadControl::South},
    {PadButton::North, PadControl::Menu},
    {PadButton::East, PadControl::East},
    {PadButton::Start, PadControl::Start},
    {PadButton::LeftShoulder, PadControl::PageUp},
    {PadButton::RightShoulder, PadControl::PageDown},
    {PadButton::DpadUp, PadControl::Up},
    {PadButton::DpadDown, PadControl::Down},
    {PadButton::DpadLeft, PadControl::Left},
    {PadButton::DpadRight, PadControl::Right},
}};

std::optional<PadControl> padButtonControl(int button)
{
    for (const ButtonRow& row : kPadButtons) {
        if (static_cast<int>(row.button) == button)
            return row.control;
    }
    return std::nullopt;
}

// A plain joystick's buttons carry no names, so 0, 1, 4 and 5 get fixed meanings, and any other
// number, such as 3, acts as Start.
PadControl plainButtonControl(int button)
{
    switch (button) {
    case 0:
        return PadControl::South;
    case 1:
        return PadControl::East;
    case 4:
        return PadControl::PageUp;
    case 5:
        return PadControl::PageDown;
    default:
        return PadControl::Start;
    }
}

/// A hat's direction bits, as SDL gives them, and what each holds.
constexpr std::array<PadControl, 4> kHatBits{PadControl::Up, PadControl::Right, PadControl::Down,
                                             PadControl::Left};

// The two thresholds give a stick hysteresis: a side is held from half-way and let go only below a
// quarter, so a stick resting near half-way does not flicker. Example: toward 20000 presses, 10000
// still holds and 5000 lets go.
constexpr int kHoldFrom = 16384;  // half-way
constexpr int kLetGoBelow = 8192; // a quarter

// Kind sits from bit 24, the index in bits 4 to 19 (apply keeps it below 65536) and the part in
// the low four bits, so no two inputs share a key. Kind 2, index 1, part 1 gives 0x02000011.
std::uint32_t inputKey(PadEvent::Kind kind, int index, int part)
{
    return (static_cast<std::uint32_t>(kind) << 24) | (static_cast<std::uint32_t>(index) << 4)
           | static_cast<std::uint32_t>(part);
}

} // namespace

PadCommand commandFor(PadControl control)
{
    return rowOf(control).command;
}

void PadNavigation::apply(const PadEvent& event, Time now, std::vector<PadCommand>& out)
{
    // Numbers come from a device: anything out of range is not an input the launcher reads.
    if (event.index < 0 || event.index >= (1 << 16))
        return;
    const bool held = event.value != 0;
    const auto key = [&event](int part) { return inputKey(event.kind, event.index, part); };
    switch (event.kind) {
    case PadEvent::Kind::Opened:
        break;
    case PadEvent::Kind::Closed:
        forget(event.device);
        break;
    case PadEvent::Kind::ControllerButton:
        if (const auto control = padButtonControl(event.index))
            set(event.device, key(0), *control, held, event.initial, now, out);
        break;
    case PadEvent::Kind::JoystickButton:
        set(event.device, key(0), plainButtonControl(event.index), held, event.initial, now, out);
        break;
    case PadEvent::Kind::ControllerAxis:
    case PadEvent::Kind::JoystickAxis: {
        // The left stick of a pad; the first two axes of anything else.
        const bool pad = event.kind == PadEvent::Kind::ControllerAxis;
        // Each stick axis is two inputs: its negative side holds Left or Up and its positive side
        // holds Right or Down. Swinging the stick across the centre therefore lets one side go and
        // holds the other.
        const bool horizontal = event.index == (pad ? static_cast<int>(PadAxis::LeftX) : 0);
        const bool vertical = event.index == (pad ? static_cast<int>(PadAxis::LeftY) : 1);
        if (!horizontal && !vertical)
            break;
        setAxisSide(event, true, horizontal ? PadControl::Left : PadControl::Up, now, out);
        setAxisSide(event, false, horizontal ? PadControl::Right : PadControl::Down, now, out);
        break;
    }
    case PadEvent::Kind::JoystickHat:
        // Each of the four bits is its own input, so a value of 3 holds Up and Right at once.
        for (std::size_t bit = 0; bit < kHatBits.size(); ++bit)
            set(event.device, key(static_cast<int>(bit)), kHatBits[bit],
                (event.value & (1 << bit)) != 0, event.initial, now, out);
        break;
    }
}

void PadNavigation::setAxisSide(const PadEvent& event, bool negativeSide, PadControl control,
                                Time now, std::vector<PadCommand>& out)
{
    const Input input = inputKey(event.kind, event.index, negativeSide ? 0 : 1);
    const int toward = negativeSide ? -event.value : event.value;
    const bool wasHeld = m_held.contains(std::pair{event.device, input});
    const bool held = wasHeld ? toward >= kLetGoBelow : toward >= kHoldFrom;
    set(event.device, input, control, held, event.initial, now, out);
}

void PadNavigation::set(int device, Input input, PadControl control, bool held, bool initial,
                        Time now, std::vector<PadCommand>& out)
{
    const auto key = std::pair{device, input};
    if (!held) {
        if (const auto found = m_held.find(key); found != m_held.end()) {
            const PadControl was = found->second;
            m_held.erase(found);
            letGo(was);
        }
        return;
    }
    // An input that is already held, such as a stick moving within its held side, gives nothing
    // new.
    if (!m_held.emplace(key, control).second)
        return;
    // Another input already holds the control, as a second key of the same meaning would: no
    // second press. Held from before the device was opened, or pressed for another program:
    // no press at all.
    if (m_holders[control]++ > 0 || initial || !m_active)
        return;
    const ControlRow& row = rowOf(control);
    out.push_back(row.command);
    // Only the latest repeating press repeats, even while an earlier repeating control is still
    // held.
    if (row.repeats) {
        m_repeating = control;
        m_due = now + kRepeatDelay;
    }
}

void PadNavigation::forget(int device)
{
    // Keys sort by device first, so one device's inputs sit together, starting from input 0.
    for (auto it = m_held.lower_bound(std::pair{device, Input{0}});
         it != m_held.end() && it->first.first == device;) {
        const PadControl was = it->second;
        it = m_held.erase(it);
        letGo(was);
    }
}

void PadNavigation::letGo(PadControl control)
{
    if (--m_holders[control] > 0)
        return;
    m_holders.erase(control);
    // Letting go of an older control leaves a newer repeating one alone.
    if (m_repeating == control)
        m_repeating.reset();
}

void PadNavigation::setActive(bool active)
{
    m_active = active;
    // Whatever is held now was pressed for someone else: it repeats nothing, here or later.
    m_repeating.reset();
}

void PadNavigation::tick(Time now, std::vector<PadCommand>& out)
{
    if (!m_repeating || !m_active || now < m_due)
        return;
    out.push_back(rowOf(*m_repeating).command);
    // A late tick gives one repeat, not the missed ones in a burst.
    m_due += kRepeatInterval;
    // Example with an interval of 50: due at 100, a tick at 300 sends one command and moves due to
    // 150, which is already past, so due becomes 350.
    if (m_due <= now)
        m_due = now + kRepeatInterval;
}

std::optional<PadNavigation::Time> PadNavigation::nextRepeat() const
{
    if (!m_repeating || !m_active)
        return std::nullopt;
    return m_due;
}

} // namespace tarvenor
