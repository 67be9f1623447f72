// The windows driven from a pad or an arcade stick, through SDL's virtual joysticks: no device
// is needed. Each test reads the pads at once where the launcher's timer would a moment later.
#include "core/pads/pad_navigation.h"
#include "launcher_fixture.h"
#include "platform/processes/process_starter.h"
#include "ui/device_dialog.h"
#include "ui/pad_key_events.h"
#include "virtual_pad.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <array>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvenor;
using namespace tarvenor::test;

namespace {

class PadDriving : public LauncherFixture {
protected:
    /// The launcher on screen and active, its pads listened to.
    ui::PadKeyEvents& startWithPads(ProcessStarter* starter = nullptr)
    {
        start(starter);
        // SDL's virtual pads have no device node to find.
        form->context().padsWithoutDevices = true;
        activate(form.get());
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->padKeyEvents() != nullptr; }, 10000));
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
    /// The pads' own timer runs until it has nothing left to do, or until a held control's
    /// first repeat and one more would have been due and the timer has fired `times` times
    /// since: whatever a held control would bring has come by then, however slowly the machine
    /// runs, and nothing is left to come when it is idle.
    static void runPadTimer(ui::PadKeyEvents& pads, int times = 3)
    {
        QTimer* timer = pads.findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
        int fired = 0;
        const QMetaObject::Connection counting =
            QObject::connect(timer, &QTimer::timeout, [&] { ++fired; });
        const auto due = std::chrono::steady_clock::now() + PadNavigation::kRepeatDelay
                         + 2 * PadNavigation::kRepeatInterval;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !timer->isActive()
                       || (fired >= times && std::chrono::steady_clock::now() >= due);
            },
            10000));
        QObject::disconnect(counting);
        QCoreApplication::processEvents();
    }
    static PadNavigation::Time steadyNow()
    {
        return std::chrono::duration_cast<PadNavigation::Time>(
            std::chrono::steady_clock::now().time_since_epoch());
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

    // Held: one move at once, the next after the repeat delay, then one every interval. The pads
    // go by the test's clock here, so that what comes before the delay does not depend on how
    // soon a loaded machine wakes the test.
    PadNavigation::Time clock = steadyNow();
    pads.setClock([&] { return clock; });
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    pads.poll();
    EXPECT_EQ(games->currentRow(), 2);
    clock += PadNavigation::kRepeatDelay - PadNavigation::Time{1};
    pads.poll();
    EXPECT_EQ(games->currentRow(), 2) << "no repeat before the delay";
    clock += PadNavigation::Time{1};
    pads.poll();
    EXPECT_EQ(games->currentRow(), 3) << "repeats after the delay";
    clock += PadNavigation::kRepeatInterval;
    pads.poll();
    EXPECT_EQ(games->currentRow(), 4) << "then after each interval";
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    pads.poll();
    clock += 10 * PadNavigation::kRepeatDelay;
    pads.poll();
    EXPECT_EQ(games->currentRow(), 4) << "let go, it stops";

    // On the steady clock, however busy the machine, the launcher's own timer brings the repeat.
    pads.setClock({});
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    pads.poll();
    EXPECT_EQ(games->currentRow(), 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return games->currentRow() >= 6; }, 10000))
        << "repeats after the delay";
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    pads.poll();
    const int row = games->currentRow();
    runPadTimer(pads);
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

// Y opens the game list's menu wherever the focus is; up and down move in it, A picks an item,
// and B closes it without a change.
TEST_F(PadDriving, YOpensTheListMenuAndThePadChoosesInIt)
{
    startWithPads();
    VirtualPad pad = VirtualPad::gamepad();
    form->padKeyEvents()->poll();
    control<QWidget>(form.get(), "Command1")->setFocus();
    auto* menu = form->findChild<QMenu*>(QStringLiteral("File1Menu"));
    ASSERT_NE(menu, nullptr);

    tap(pad, SDL_CONTROLLER_BUTTON_Y);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    tap(pad, SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(games->count(), 101);

    // No title chosen, so "Favourite" is passed over: down twice is "Show favourites".
    tap(pad, SDL_CONTROLLER_BUTTON_Y);
    ASSERT_TRUE(menu->isVisible());
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_EQ(menu->activeAction()->text(), "Show favourites");
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(games->count(), 0) << "no favourites yet";
    EXPECT_TRUE(recorder.commands.empty()) << "A in the menu ran nothing";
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
    runPadTimer(*form->padKeyEvents());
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
    runPadTimer(pads);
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

namespace {

/// What one pad command did on the main window.
enum class Outcome {
    Nothing,    ///< no run, no press, the focus and the list as they were
    Runs,       ///< Run This Game, and nothing pressed besides
    MovesList,  ///< the game list's row changed, the focus stayed
    MovesFocus, ///< the focus went to another control
    Presses,    ///< the focused control pressed as Space presses it, nothing run
};

/// One input on each kind of device: a pad's named button, and a stick's numbered button or
/// its lever (axis, value).
struct StickInput {
    int button = -1;
    int axis = -1;
    int value = 0;
};

struct CommandRow {
    const char* command;
    SDL_GameControllerButton padButton;
    StickInput stick;
    /// On the game list, Run This Game, Select Joystick, a check box, an option button.
    std::array<Outcome, 5> outcomes;
};

constexpr std::array<const char*, 5> kControlKinds{"File1", "Command1", "Command6", "Check5",
                                                   "Option2"};

using enum Outcome;
const CommandRow kCommandRows[] = {
    {"ListUp",
     SDL_CONTROLLER_BUTTON_DPAD_UP,
     {-1, 1, -32768},
     {MovesList, MovesList, MovesList, MovesList, MovesList}},
    {"ListDown",
     SDL_CONTROLLER_BUTTON_DPAD_DOWN,
     {-1, 1, 32767},
     {MovesList, MovesList, MovesList, MovesList, MovesList}},
    {"ListPageUp",
     SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
     {4},
     {MovesList, MovesList, MovesList, MovesList, MovesList}},
    {"ListPageDown",
     SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
     {5},
     {MovesList, MovesList, MovesList, MovesList, MovesList}},
    {"PreviousControl",
     SDL_CONTROLLER_BUTTON_DPAD_LEFT,
     {-1, 0, -32768},
     {MovesFocus, MovesFocus, MovesFocus, MovesFocus, MovesFocus}},
    {"NextControl",
     SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
     {-1, 0, 32767},
     {MovesFocus, MovesFocus, MovesFocus, MovesFocus, MovesFocus}},
    // A presses what has the focus; on the game list, as on the Run button, that is a run.
    {"Press", SDL_CONTROLLER_BUTTON_A, {0}, {Runs, Runs, Presses, Presses, Presses}},
    {"Run", SDL_CONTROLLER_BUTTON_START, {9}, {Runs, Runs, Runs, Runs, Runs}},
    // B backs out: on the main window it does nothing at all, on the game list least of all.
    {"Close", SDL_CONTROLLER_BUTTON_B, {1}, {Nothing, Nothing, Nothing, Nothing, Nothing}},
};

} // namespace

TEST_F(PadDriving, EveryCommandOnEveryKindOfControlFromAPadAndFromAStick)
{
    ui::PadKeyEvents& pads = startWithPads();
    VirtualPad pad = VirtualPad::gamepad();
    VirtualPad stick = VirtualPad::arcadeStick();
    pads.poll();
    auto* windowed = control<QAbstractButton>(form.get(), "Check5");
    auto* optimal = control<QAbstractButton>(form.get(), "Option1");
    auto* option2 = control<QAbstractButton>(form.get(), "Option2");

    for (const CommandRow& row : kCommandRows) {
        for (std::size_t kind = 0; kind < kControlKinds.size(); ++kind) {
            for (const bool onStick : {false, true}) {
                const char* focused = kControlKinds[kind];
                SCOPED_TRACE(std::string(row.command) + " on " + focused
                             + (onStick ? " from a stick" : " from a pad"));
                if (form->joystickDialog() != nullptr)
                    closeWithCloseBox(form->joystickDialog());
                activate(form.get());
                games->setCurrentRow(20);
                optimal->setChecked(true);
                control<QWidget>(form.get(), focused)->setFocus();
                const std::size_t runs = recorder.commands.size();
                const bool ticked = windowed->isChecked();

                if (!onStick) {
                    tap(pad, row.padButton);
                } else if (row.stick.button >= 0) {
                    tap(stick, row.stick.button);
                } else {
                    stick.axis(row.stick.axis, row.stick.value);
                    pads.poll();
                    stick.axis(row.stick.axis, 0);
                    pads.poll();
                }

                const Outcome expected = row.outcomes[kind];
                const bool pressed = windowed->isChecked() != ticked || option2->isChecked()
                                     || form->joystickDialog() != nullptr;
                EXPECT_EQ(recorder.commands.size() - runs, expected == Runs ? 1u : 0u);
                EXPECT_EQ(pressed, expected == Presses);
                EXPECT_EQ(games->currentRow() != 20, expected == MovesList);
                EXPECT_EQ(QApplication::focusWidget() != control<QWidget>(form.get(), focused),
                          expected == MovesFocus);
            }
        }
    }
    EXPECT_TRUE(form->isVisible()) << "no pad command closes the main window";
}

namespace {

/// A pad's move while a game runs: a button held or let go on one of two pads, then a wait.
struct PadMove {
    int pad; ///< 0 or 1
    SDL_GameControllerButton button;
    bool held;
    int waitMs;
};

struct QuitCase {
    const char* name;
    bool runWithStartHeld;      ///< the game is run with the pad's Start, Back held with it
    std::vector<PadMove> moves; ///< once the game's window is in front
    bool ends;
    bool gameIgnoresTheRequest = false;
    const char* settings = nullptr; ///< the settings file, when not the launcher's first
    /// The pads are heard through an event node, which wakes the launcher only when one is used:
    /// no timer looks at them.
    bool throughEventNode = false;
};

constexpr const char* kOwnCombination = "[QuitFromPad]\r\nButtons=A + B\r\nHoldSeconds=0.5\r\n";

constexpr auto kStart = SDL_CONTROLLER_BUTTON_START;
constexpr auto kBack = SDL_CONTROLLER_BUTTON_BACK;

const QuitCase kQuitCases[] = {
    {"BothHeldForTheHoldTime", false, {{0, kStart, true, 0}, {0, kBack, true, 2500}}, true},
    {"HeldAMomentTooShort",
     false,
     {{0, kStart, true, 0}, {0, kBack, true, 400}, {0, kBack, false, 0}, {0, kStart, false, 2000}},
     false},
    {"OneButtonOnly", false, {{0, kBack, true, 3000}}, false},
    {"OneButtonOnEachOfTwoPads", false, {{0, kStart, true, 0}, {1, kBack, true, 3000}}, false},
    {"TheSecondOfTwoPads", false, {{1, kBack, true, 0}, {1, kStart, true, 2500}}, true},
    {"HeldFromBeforeTheStart", true, {{0, kStart, true, 3000}}, false},
    {"HeldFromBeforeTheStartThenPressedAgain",
     true,
     {{0, kStart, false, 0}, {0, kBack, false, 0}, {0, kBack, true, 0}, {0, kStart, true, 2500}},
     true},
    {"AGameThatIgnoresTheRequestIsEndedLater",
     false,
     {{0, kStart, true, 0}, {0, kBack, true, 2500}},
     true,
     true},
    // Held past the file's half second and short of the default hold.
    {"TheSettingsFilesCombinationAndHoldTime",
     false,
     {{0, SDL_CONTROLLER_BUTTON_A, true, 0}, {0, SDL_CONTROLLER_BUTTON_B, true, 600}},
     true,
     false,
     kOwnCombination},
    {"NotTheDefaultOnceTheSettingsFileNamesAnother",
     false,
     {{0, kStart, true, 0}, {0, kBack, true, 2500}},
     false,
     false,
     kOwnCombination},
    {"PadsHeardThroughAnEventNode",
     false,
     {{0, kStart, true, 0}, {0, kBack, true, 2500}},
     true,
     false,
     nullptr,
     true},
};

/// A process that exists and has not ended: a zombie has.
bool running(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

pid_t readPid(const std::filesystem::path& file)
{
    std::ifstream in(file);
    pid_t pid = -1;
    in >> pid;
    return pid;
}

void PrintTo(const QuitCase& c, std::ostream* out)
{
    *out << c.name;
}

class QuitFromPad : public PadDriving, public ::testing::WithParamInterface<QuitCase> {};

} // namespace

TEST_P(QuitFromPad, OnlyTheWholeCombinationHeldFreshlyEndsTheGameAndItsChildren)
{
    const QuitCase& c = GetParam();
    // A game with a child of its own, each writing its process id; the log keeper starts it, as
    // it does beside the launcher.
    // One that answers the request notes that it was asked, then ends by the signal.
    writeFile(dir / "cps2mame.exe",
              std::string("#!/bin/sh\n")
                  + (c.gameIgnoresTheRequest ? "trap '' TERM\n"
                                             : "trap 'echo > asked; trap - TERM; kill $$' TERM\n")
                  + "sleep 600 &\necho $! > child.pid\necho $$ > game.tmp\nmv game.tmp game.pid\n"
                    "wait\nwait\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
    std::filesystem::copy_file(TARVENOR_LOG_KEEPER, dir / kLogKeeperName);
    DetachedProcessStarter starter(dir.path());
    if (c.settings)
        writeSettings(c.settings);
    ui::PadKeyEvents& pads = startWithPads(&starter);
    PadNavigation::Time clock = steadyNow();
    long clockReads = 0;
    pads.setClock([&] {
        ++clockReads;
        return clock;
    });
    // The node stands for the pads' own: the test makes it readable whenever a pad is used.
    const auto node = dir / "event-node";
    int nodeWriter = -1;
    if (c.throughEventNode) {
        ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
        nodeWriter = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(nodeWriter, 0);
        pads.watchPadsWithoutNodeThrough(node);
    }
    const std::unique_ptr<int, void (*)(int*)> closeNode(&nodeWriter, [](int* fd) {
        if (*fd >= 0)
            ::close(*fd);
    });
    std::vector<VirtualPad> pad;
    pad.push_back(VirtualPad::gamepad());
    pad.push_back(VirtualPad::gamepad());
    pads.poll();
    games->setCurrentRow(2);

    if (c.runWithStartHeld) {
        pad[0].button(kBack, true);
        pads.poll();
        pad[0].button(kStart, true);
        pads.poll();
    } else {
        click(form.get(), "Command1");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / "game.pid"); }, 10000))
        << "the game never started";
    const pid_t game = readPid(dir / "game.pid");
    const pid_t child = readPid(dir / "child.pid");
    const pid_t group = ::getpgid(game);
    ASSERT_GT(group, 1);
    ASSERT_NE(group, ::getpgrp());
    // Whatever the test comes to, no game outlives it.
    const std::unique_ptr<const pid_t, void (*)(const pid_t*)> endAtLast(
        &group, [](const pid_t* g) { ::kill(-*g, SIGKILL); });

    // The game's window in front.
    QWindow window;
    window.resize(320, 240);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    // A move followed by a wait is read by the launcher's own timer, as while a player's game
    // runs; one followed at once by the next is read at once, since a virtual pad, unlike a
    // device node, keeps no queue of what changed between two reads. The wait is on the pads'
    // clock, which the test moves on: the launcher then reads the pads again by itself, and
    // whatever the time that passed brings, it brings then, however slowly the machine runs.
    // The launcher has read the pads when it has asked the clock again; when its timer is idle
    // it reads nothing more until a pad wakes it.
    for (const PadMove& move : c.moves) {
        pad[static_cast<std::size_t>(move.pad)].button(move.button, move.held);
        if (nodeWriter >= 0) {
            EXPECT_EQ(::write(nodeWriter, "e", 1), 1);
        }
        if (move.waitMs == 0) {
            pads.poll();
            continue;
        }
        QTimer* timer = pads.findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
        for (const PadNavigation::Time passing :
             {PadNavigation::Time{0}, PadNavigation::Time{move.waitMs}}) {
            clock += passing;
            const long before = clockReads;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return clockReads > before || (!timer->isActive() && nodeWriter < 0); },
                10000))
                << "the launcher reads the pads by itself";
        }
    }

    if (!c.ends) {
        EXPECT_TRUE(running(game) && running(child));
        EXPECT_EQ(QApplication::activeWindow(), nullptr) << "the game stays in front";
        return;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !running(game) && !running(child); }, 10000))
        << "the game and its child end";
    if (!c.gameIgnoresTheRequest) {
        EXPECT_TRUE(std::filesystem::exists(dir / "asked")) << "the game was asked to end";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(-group, 0) != 0; }, 5000))
        << "nothing is left in the game's group";
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get())) << "the launcher is back in front";
    EXPECT_EQ(QApplication::focusWidget(), games) << "with the list focused";
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::filesystem::exists(dir / "tarvenor-plays.cfg");
    })) << "a game ended from the pad was played";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitFromPad, ::testing::ValuesIn(kQuitCases),
                         [](const auto& info) { return std::string(info.param.name); });
