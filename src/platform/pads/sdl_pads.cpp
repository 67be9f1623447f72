/*
 * Loads SDL2 at run time with dlopen and turns its joystick and game-controller events into
 * PadEvents. start() fills a table of function pointers and sets hints before the subsystem
 * starts. read() pumps SDL's queue, opens each added device, closes each removed one, and passes
 * on only the input of devices held in m_devices. open(), close() and the destructor share
 * m_devices, keyed by SDL instance id, which holds exactly one SDL handle per device.
 * devicePaths() reports each open device's node so callers can choose between watching a
 * descriptor and polling on a timer.
 */
#include "platform/pads/sdl_pads.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <dlfcn.h>

namespace tarvenor {

// read() and open() put SDL's button and axis numbers straight into PadEvent::index, so the enums
// must keep SDL's numbering; the first, a middle and the last entries are checked here at compile
// time.
static_assert(static_cast<int>(PadButton::South) == SDL_CONTROLLER_BUTTON_A);
static_assert(static_cast<int>(PadButton::Start) == SDL_CONTROLLER_BUTTON_START);
static_assert(static_cast<int>(PadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(static_cast<int>(PadAxis::LeftY) == SDL_CONTROLLER_AXIS_LEFTY);
static_assert(static_cast<int>(PadAxis::RightTrigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

// The SDL functions the launcher uses, looked up in the library once it is loaded.
#define TARVENOR_SDL_FUNCTIONS(X)                                                                  \
    X(SDL_GetVersion)                                                                              \
    X(SDL_SetHint)                                                                                 \
    X(SDL_InitSubSystem)                                                                           \
    X(SDL_QuitSubSystem)                                                                           \
    X(SDL_GetError)                                                                                \
    X(SDL_PumpEvents)                                                                              \
    X(SDL_PeepEvents)                                                                              \
    X(SDL_NumJoysticks)                                                                            \
    X(SDL_IsGameController)                                                                        \
    X(SDL_GameControllerOpen)                                                                      \
    X(SDL_GameControllerClose)                                                                     \
    X(SDL_GameControllerGetJoystick)                                                               \
    X(SDL_GameControllerGetButton)                                                                 \
    X(SDL_GameControllerGetAxis)                                                                   \
    X(SDL_JoystickOpen)                                                                            \
    X(SDL_JoystickClose)                                                                           \
    X(SDL_JoystickInstanceID)                                                                      \
    X(SDL_JoystickNumButtons)                                                                      \
    X(SDL_JoystickNumAxes)                                                                         \
    X(SDL_JoystickNumHats)                                                                         \
    X(SDL_JoystickGetButton)                                                                       \
    X(SDL_JoystickGetAxis)                                                                         \
    X(SDL_JoystickGetHat)

// One pointer per name in TARVENOR_SDL_FUNCTIONS, typed with decltype so each call keeps the
// header's exact signature; handle is the dlopen handle they were resolved from.
struct SdlPads::Library {
    void* handle = nullptr;
    // Since SDL 2.24; without it every device is read on a timer.
    const char* (*SDL_JoystickPath)(SDL_Joystick*) = nullptr;
// SDL_JoystickPath is kept out of the list because start() fails on any listed name that is
// missing, and this one is optional.
#define TARVENOR_SDL_POINTER(name) decltype(&::name) name = nullptr;
    TARVENOR_SDL_FUNCTIONS(TARVENOR_SDL_POINTER)
#undef TARVENOR_SDL_POINTER
};

// controller being non-null is how read()'s filter and close() tell a mapped pad from a plain
// joystick; joystick is what SDL_JoystickPath and the joystick getters are called on.
struct SdlPads::Device {
    SDL_GameController* controller = nullptr; ///< set for a pad SDL has a mapping for
    SDL_Joystick* joystick = nullptr;         ///< its joystick, or the plain joystick
};

namespace {

// Numbered buttons, axes and hats beyond these are not read: no encoder has more, and a device
// that claims thousands is not asked about each one.
constexpr int kMostButtons = 64;
constexpr int kMostAxes = 8;
constexpr int kMostHats = 4;

} // namespace

SdlPads::SdlPads() = default;

// Nothing was opened if start() never succeeded. Each close() erases one map entry, so the loop
// ends once every device is closed; the Closed events it produces are discarded.
SdlPads::~SdlPads()
{
    if (!m_sdl)
        return;
    std::vector<PadEvent> ignored;
    while (!m_devices.empty())
        close(m_devices.begin()->first, ignored);
    m_sdl->SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    // The library stays loaded: the libraries it brought in may have registered exit handlers.
}

// A second call after success returns at once. m_sdl is set only at the end, so a start that fails
// leaves the object unloaded and start() may be called again.
bool SdlPads::start(std::string* failure)
{
    if (m_sdl)
        return true;
    // failure may be null; the reason is then dropped and only false is returned.
    auto fail = [failure](std::string reason) {
        if (failure)
            *failure = std::move(reason);
        return false;
    };
    auto sdl = std::make_unique<Library>();
    // RTLD_NOW resolves every symbol at load, so a broken install fails here rather than on a
    // later call; RTLD_LOCAL keeps SDL's symbols out of the global lookup scope.
    sdl->handle = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (sdl->handle == nullptr) {
        const char* reason = ::dlerror();
        return fail(std::string("SDL2 could not be loaded: ") + (reason ? reason : "unknown"));
    }
#define TARVENOR_SDL_LOOKUP(name)                                                                  \
    sdl->name = reinterpret_cast<decltype(&::name)>(::dlsym(sdl->handle, #name));                  \
    if (sdl->name == nullptr)                                                                      \
        return fail("SDL2 has no " #name);
    // Expands to one dlsym per listed name; the first name that is missing ends start() with its
    // name in the reason.
    TARVENOR_SDL_FUNCTIONS(TARVENOR_SDL_LOOKUP)
#undef TARVENOR_SDL_LOOKUP
    sdl->SDL_JoystickPath =
        reinterpret_cast<const char* (*)(SDL_Joystick*)>(::dlsym(sdl->handle, "SDL_JoystickPath"));
    // SIGINT and SIGTERM stay the launcher's: SDL would otherwise turn them into quit events
    // that nobody reads.
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Pads are read through the kernel's event devices only, never through SDL's own USB drivers
    // (HIDAPI): those set up the pad (lights, modes) as the emulator's SDL does too, and report
    // hundreds of times a second, where event devices report changes alone.
    sdl->SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    // There is no SDL window whose focus could gate the input; the launcher decides that itself.
    sdl->SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The hints above are set first because SDL reads them when the subsystem starts.
    if (sdl->SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return fail(std::string("SDL2 did not start its game controllers: ") + sdl->SDL_GetError());
    m_sdl = std::move(sdl);
    return true;
}

// SDL_GetVersion reports the library actually loaded, not the headers compiled against: major 2,
// minor 26, patch 5 gives "2.26.5".
std::string SdlPads::version() const
{
    if (!m_sdl)
        return {};
    SDL_version linked{};
    m_sdl->SDL_GetVersion(&linked);
    return std::to_string(linked.major) + '.' + std::to_string(linked.minor) + '.'
           + std::to_string(linked.patch);
}

bool SdlPads::anyOpen() const
{
    return !m_devices.empty();
}

// One entry per open device, in instance-id order. "" is used both when SDL_JoystickPath is absent
// and when it returns null for a device.
std::vector<std::string> SdlPads::devicePaths() const
{
    std::vector<std::string> paths;
    for (const auto& [id, device] : m_devices) {
        const char* path =
            m_sdl->SDL_JoystickPath ? m_sdl->SDL_JoystickPath(device->joystick) : nullptr;
        paths.emplace_back(path ? path : "");
    }
    return paths;
}

// deviceIndex is SDL's device index from the added event, not an instance id; the instance id is
// read once the device is open. When either open call fails, nothing is stored and no event is
// reported.
void SdlPads::open(int deviceIndex, std::vector<PadEvent>& events)
{
    auto device = std::make_unique<Device>();
    if (m_sdl->SDL_IsGameController(deviceIndex)) {
        device->controller = m_sdl->SDL_GameControllerOpen(deviceIndex);
        if (device->controller == nullptr)
            return;
        device->joystick = m_sdl->SDL_GameControllerGetJoystick(device->controller);
    } else {
        device->joystick = m_sdl->SDL_JoystickOpen(deviceIndex);
        if (device->joystick == nullptr)
            return;
    }
    const int id = m_sdl->SDL_JoystickInstanceID(device->joystick);
    // The handle just obtained is closed again, so the map keeps its first Device and no second
    // Opened event is sent.
    if (m_devices.contains(id)) {
        // Already open (an added event for a device opened at start): one handle is enough.
        if (device->controller)
            m_sdl->SDL_GameControllerClose(device->controller);
        else
            m_sdl->SDL_JoystickClose(device->joystick);
        return;
    }
    events.push_back({PadEvent::Kind::Opened, id});
    // Only nonzero values are reported: released buttons, centred hats and axes at 0 are skipped.
    // A stick held fully left (LeftX -32768) gives one initial ControllerAxis event; a trigger at
    // rest gives none.
    auto initial = [&](PadEvent::Kind kind, int index, int value) {
        if (value != 0)
            events.push_back({kind, id, index, value, true});
    };
    if (device->controller) {
        for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button)
            initial(PadEvent::Kind::ControllerButton, button,
                    m_sdl->SDL_GameControllerGetButton(
                        device->controller, static_cast<SDL_GameControllerButton>(button)));
        for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
            initial(PadEvent::Kind::ControllerAxis, axis,
                    m_sdl->SDL_GameControllerGetAxis(device->controller,
                                                     static_cast<SDL_GameControllerAxis>(axis)));
    } else {
        SDL_Joystick* joystick = device->joystick;
        // The same kMost* limits that read() applies to live events, so a device's initial state
        // and its later changes cover the same indexes.
        for (int button = 0;
             button < std::min(kMostButtons, m_sdl->SDL_JoystickNumButtons(joystick)); ++button)
            initial(PadEvent::Kind::JoystickButton, button,
                    m_sdl->SDL_JoystickGetButton(joystick, button));
        for (int axis = 0; axis < std::min(kMostAxes, m_sdl->SDL_JoystickNumAxes(joystick)); ++axis)
            initial(PadEvent::Kind::JoystickAxis, axis, m_sdl->SDL_JoystickGetAxis(joystick, axis));
        for (int hat = 0; hat < std::min(kMostHats, m_sdl->SDL_JoystickNumHats(joystick)); ++hat)
            initial(PadEvent::Kind::JoystickHat, hat, m_sdl->SDL_JoystickGetHat(joystick, hat));
    }
    m_devices.emplace(id, std::move(device));
}

// An id that is not open (for example a device whose open failed) is ignored, and no Closed event
// is reported for it.
void SdlPads::close(int device, std::vector<PadEvent>& events)
{
    const auto found = m_devices.find(device);
    if (found == m_devices.end())
        return;
    if (found->second->controller)
        m_sdl->SDL_GameControllerClose(found->second->controller);
    else
        m_sdl->SDL_JoystickClose(found->second->joystick);
    m_devices.erase(found);
    events.push_back({PadEvent::Kind::Closed, device});
}

// Returns empty before a successful start(). Events are taken off SDL's queue as they are read, so
// each is reported once.
std::vector<PadEvent> SdlPads::read()
{
    std::vector<PadEvent> events;
    if (!m_sdl)
        return events;
    m_sdl->SDL_PumpEvents();
    std::array<SDL_Event, 64> batch{};
    // The loop repeats while a batch comes back full. 130 queued events are taken as 64, 64 and 2.
    // Exactly 64 take one more call that returns 0. An error count of -1 adds nothing and also
    // ends the loop.
    for (;;) {
        const int count = m_sdl->SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()),
                                                SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (int i = 0; i < count; ++i) {
            const SDL_Event& event = batch[static_cast<std::size_t>(i)];
            // Which device an event is about, and whether it is the kind that device reports:
            // a pad's own joystick events would count every press twice.
            auto from = [this](SDL_JoystickID which, bool controllerEvent) {
                const auto found = m_devices.find(which);
                return found != m_devices.end()
                       && (found->second->controller != nullptr) == controllerEvent;
            };
            switch (event.type) {
            case SDL_JOYDEVICEADDED:
                open(event.jdevice.which, events);
                break;
            case SDL_JOYDEVICEREMOVED:
                close(event.jdevice.which, events);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (from(event.cbutton.which, true))
                    events.push_back({PadEvent::Kind::ControllerButton, event.cbutton.which,
                                      event.cbutton.button, event.cbutton.state});
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (from(event.caxis.which, true))
                    events.push_back({PadEvent::Kind::ControllerAxis, event.caxis.which,
                                      event.caxis.axis, event.caxis.value});
                break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                // Indexes beyond the kMost* limits are dropped, matching what open() scanned.
                if (from(event.jbutton.which, false) && event.jbutton.button < kMostButtons)
                    events.push_back({PadEvent::Kind::JoystickButton, event.jbutton.which,
                                      event.jbutton.button, event.jbutton.state});
                break;
            case SDL_JOYAXISMOTION:
                if (from(event.jaxis.which, false) && event.jaxis.axis < kMostAxes)
                    events.push_back({PadEvent::Kind::JoystickAxis, event.jaxis.which,
                                      event.jaxis.axis, event.jaxis.value});
                break;
            case SDL_JOYHATMOTION:
                if (from(event.jhat.which, false) && event.jhat.hat < kMostHats)
                    events.push_back({PadEvent::Kind::JoystickHat, event.jhat.which, event.jhat.hat,
                                      event.jhat.value});
                break;
            default:
                break;
            }
        }
        if (count < static_cast<int>(batch.size()))
            break;
    }
    return events;
}

} // namespace tarvenor
