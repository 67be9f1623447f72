// The windows driven from a pad or an arcade stick, through SDL's virtual joysticks: no device
// is needed. Each test reads the pads at once where the launcher's timer would a moment later.
#include "launcher_fixture.h"
#include "ui/device_dialog.h"
#include "ui/pad_key_events.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include <SDL.h>

#include <chrono>

using namespace tarvenor;
using namespace tarvenor::test;

namespace {

/// A pad or a stick plugged in for the test, unplugged at its end.
class VirtualPad {
public:
    static VirtualPad gamepad() { return VirtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0); }
    /// An arcade encoder as SDL sees one: no mapping, its stick as two axes, ten buttons.
    static VirtualPad arcadeStick() { return VirtualPad(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 10, 0); }

    VirtualPad(VirtualPad&& other) noexcept
        : m_joystick(std::exchange(other.m_joystick, nullptr)), m_id(other.m_id)
    {}
    ~VirtualPad() { unplug(); }

    void button(int number, bool held) { SDL_JoystickSetVirtualButton(m_joystick, number, held); }
    void button(SDL_GameControllerButton b, bool held) { button(static_cast<int>(b), held); }
    void axis(int number, int value)
    {
        SDL_JoystickSetVirtualAxis(m_joystick, number, static_cast<Sint16>(value));
    }
    void unplug()
    {
        if (m_joystick == nullptr)
            return;
        SDL_JoystickClose(std::exchange(m_joystick, nullptr));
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
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        m_joystick = SDL_JoystickOpen(index);
        m_id = SDL_JoystickInstanceID(m_joystick);
    }

    SDL_Joystick* m_joystick = nullptr;
    SDL_JoystickID m_id = -1;
};

class PadDriving : public LauncherFixture {
protected:
    /// The launcher on screen and active, its pads listened to.
    ui::PadKeyEvents& startWithPads()
    {
        start();
        // SDL's virtual pads have no device node to find.
        form->context().padsWithoutDevices = true;
        activate(form.get());
        for (int waits = 0; waits < 200 && form->padKeyEvents() == nullptr; ++waits)
            QTest::qWait(5);
        EXPECT_NE(form->padKeyEvents(), nullptr) << "the pads start after the first frame";
        games = control<QListWidget>(form.get(), "File1");
        return *form->padKeyEvents();
    }
    static void activate(QWidget* window)
    {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        // The navigator hears of it through a queued call.
        QCoreApplication::processEvents();
    }
    /// A press and a release, each read as the launcher's timer would.
    template <class Input> void tap(VirtualPad& pad, Input input)
    {
        pad.button(input, true);
        form->padKeyEvents()->poll();
        pad.button(input, false);
        form->padKeyEvents()->poll();
    }

    QListWidget* games = nullptr;
};

} // namespace

TEST_F(PadDriving, TheListMovesWithRepeatWhereverTheFocusIsAndStartRuns)
{
    ui::PadKeyEvents& pads = startWithPads();
    VirtualPad pad = VirtualPad::gamepad();
    pads.poll();
    control<QWidget>(form.get(), "Command6")->setFocus();

    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(games->currentRow(), 0) << "the first title, from none";
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(games->currentRow(), 1);
    EXPECT_EQ(form->context().run.romname, "ssf2a ") << "chosen as a click chooses";
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "Command6") << "the focus stays";

    // Held: one move at once, the next after about 400 ms, then about every 80 ms.
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    const auto held = std::chrono::steady_clock::now();
    pads.poll();
    EXPECT_EQ(games->currentRow(), 2);
    QTest::qWait(300);
    // A loaded machine may wake the test late; the check only means something before 400 ms.
    if (std::chrono::steady_clock::now() - held < std::chrono::milliseconds(380)) {
        EXPECT_EQ(games->currentRow(), 2) << "no repeat before the delay";
    }
    QTest::qWait(400);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    pads.poll();
    EXPECT_GE(games->currentRow(), 3) << "repeats after the delay";
    const int row = games->currentRow();
    QTest::qWait(200);
    EXPECT_EQ(games->currentRow(), row) << "let go, it stops";

    tap(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_GT(games->currentRow(), row + 5) << "a page down";

    // Start runs from anywhere in the window; A runs from the game list.
    tap(pad, SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(recorder.commands.size(), 1u);
    EXPECT_EQ(form->joystickDialog(), nullptr) << "Start pressed no focused button";
    games->setFocus();
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(recorder.commands.size(), 2u);
    EXPECT_EQ(recorder.commands[0].arguments, recorder.commands[1].arguments);
    EXPECT_NE(form->context().run.cmdline.find(form->context().run.romname), std::string::npos);

    // Left and right move the focus as Shift+Tab and Tab do.
    control<QWidget>(form.get(), "Command1")->setFocus();
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "Command4");
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "Command1");
}

// A player with a pad alone reaches every control of the main window: right moves the focus on,
// and A presses what has it, as Space does.
TEST_F(PadDriving, APadAloneTicksWindowedModeAndOpensSelectJoystick)
{
    ui::PadKeyEvents& pads = startWithPads();
    VirtualPad pad = VirtualPad::gamepad();
    pads.poll();
    games->setFocus();
    auto focusOn = [&](const char* name) {
        for (int taps = 0; taps < 30 && QApplication::focusWidget()->objectName() != name; ++taps)
            tap(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        return QApplication::focusWidget()->objectName() == name;
    };
    auto* windowed = control<QAbstractButton>(form.get(), "Check5");
    const bool before = windowed->isChecked();
    ASSERT_TRUE(focusOn("Check5")) << "Windowed Mode is reached";
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_NE(windowed->isChecked(), before) << "A ticks it";
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(windowed->isChecked(), before) << "and clears it again";

    ASSERT_TRUE(focusOn("Command6")) << "Select Joystick is reached";
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_NE(form->joystickDialog(), nullptr);
    EXPECT_TRUE(form->joystickDialog()->isVisible()) << "A opens it";
    EXPECT_TRUE(recorder.commands.empty()) << "and runs nothing";
}

TEST_F(PadDriving, OnADialogAPressesTheFocusedButtonAndBClosesIt)
{
    ui::PadKeyEvents& pads = startWithPads();
    VirtualPad pad = VirtualPad::gamepad();
    pads.poll();

    tap(pad, SDL_CONTROLLER_BUTTON_B);
    EXPECT_TRUE(form->isVisible()) << "B never closes the main window";

    click(form.get(), "Command6");
    ui::DeviceDialog* joystick = form->joystickDialog();
    activate(joystick);
    control<QWidget>(joystick, "Option1")->setFocus();
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_TRUE(control<QRadioButton>(joystick, "Option2")->isChecked())
        << "Down moves in the option group";
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "Command1");
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(joystick->isVisible()) << "OK pressed";
    EXPECT_FALSE(joystick->unloaded());
    EXPECT_EQ(form->context().run.joytype, "standart") << "and its choice stored";

    // The main window is active again once the dialog is put away, as a window manager makes it.
    activate(form.get());
    click(form.get(), "Command6");
    activate(joystick);
    tap(pad, SDL_CONTROLLER_BUTTON_B);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->joystickDialog(), nullptr) << "closed as its close box closes it";
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(recorder.commands.empty());
}

TEST_F(PadDriving, NothingReachesTheLauncherWhileAnotherWindowIsActive)
{
    ui::PadKeyEvents& pads = startWithPads();
    VirtualPad pad = VirtualPad::gamepad();
    pads.poll();
    // The emulator's window in front.
    QWindow game;
    game.resize(320, 240);
    game.show();
    game.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&game));
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    tap(pad, SDL_CONTROLLER_BUTTON_A);
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_TRUE(recorder.commands.empty());
    EXPECT_EQ(games->currentRow(), -1);

    // Still held as the game ends and the launcher comes back: nothing, until pressed anew.
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    pads.poll();
    game.hide();
    activate(form.get());
    pads.poll();
    QTest::qWait(600);
    EXPECT_TRUE(recorder.commands.empty());
    EXPECT_EQ(games->currentRow(), -1) << "a held direction does not repeat either";
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    pads.poll();
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(games->currentRow(), 0);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    pads.poll();
    games->setFocus();
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(recorder.commands.size(), 1u);
}

TEST_F(PadDriving, APadPluggedInWorksAtOnceAndUnpluggingChangesNothingElse)
{
    ui::PadKeyEvents& pads = startWithPads();
    pads.poll();
    {
        VirtualPad pad = VirtualPad::gamepad();
        pads.poll();
        tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        EXPECT_EQ(games->currentRow(), 0) << "plugged in while the launcher runs";
        // Unplugged while holding a direction: no move and no repeat come of it.
        pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
        pads.poll();
        EXPECT_EQ(games->currentRow(), 1);
        pad.unplug();
        pads.poll();
    }
    QTest::qWait(600);
    EXPECT_EQ(games->currentRow(), 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), form.get());
    EXPECT_TRUE(recorder.commands.empty());

    VirtualPad again = VirtualPad::gamepad();
    pads.poll();
    tap(again, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(games->currentRow(), 2) << "plugged in again";
}

TEST_F(PadDriving, AnArcadeStickThatReportsItsDirectionsAsAxes)
{
    ui::PadKeyEvents& pads = startWithPads();
    VirtualPad stick = VirtualPad::arcadeStick();
    pads.poll();
    auto push = [&](int axis, int value) {
        stick.axis(axis, value);
        pads.poll();
        stick.axis(axis, 0);
        pads.poll();
    };
    push(1, 32767);
    push(1, 32767);
    push(1, -32768);
    EXPECT_EQ(games->currentRow(), 0);
    control<QWidget>(form.get(), "Command1")->setFocus();
    push(0, 32767);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "Command4");
    // The cabinet's start button, wherever the encoder numbers it.
    tap(stick, 9);
    EXPECT_EQ(recorder.commands.size(), 1u);
    EXPECT_EQ(form->context().run.romname, "ssf2 ");
}
