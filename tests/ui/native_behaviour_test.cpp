// The windows behave as Windows windows do: option groups, plain-text captions, pointers,
// mouse buttons, no command-line options, and the Run button's tip.
#include "core/runs/command_line.h"
#include "gif_writer.h"
#include "launcher_fixture.h"
#include "ui/about_box.h"
#include "ui/device_dialog.h"
#include "ui/focus_mark_style.h"
#include "ui/language_chooser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOptionFocusRect>
#include <QTest>
#include <QTextDocument>

#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvenor;
using namespace tarvenor::test;

namespace {

/// The buttons of group that Tab stops at, pressing Tab round the whole window once.
std::vector<QString> tabStopsIn(QWidget* window, const std::vector<QRadioButton*>& group)
{
    // Collects the object names of the group's buttons in the order Tab reaches them. The loop
    // ends once focus comes back to the widget that had it at the start, so one lap of the window
    // is counted. The limit of 60 presses ends the loop if focus never returns there.
    std::vector<QString> stops;
    QWidget* first = QApplication::focusWidget();
    for (int presses = 0; presses < 60; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // Only members of the group are recorded, so a group that Tab enters once gives exactly
        // one name.
        if (std::find(group.begin(), group.end(), now) != group.end())
            stops.push_back(now->objectName());
        if (now == first)
            break;
    }
    (void)window;
    return stops;
}

// Each name is looked up with findChild. A name that matches nothing gives a null entry rather
// than being dropped, so the vector stays in the same order as the names.
std::vector<QRadioButton*> buttonsNamed(QWidget* window, std::initializer_list<const char*> names)
{
    std::vector<QRadioButton*> buttons;
    for (const char* name : names)
        buttons.push_back(window->findChild<QRadioButton*>(QString::fromUtf8(name)));
    return buttons;
}

// A failed ASSERT_TRUE here returns only from this helper, not from the calling test.
void showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

} // namespace

class NativeBehaviour : public LauncherFixture {};

// With the focus on Command1 and one lap of Tab, the six resolution buttons must give exactly one
// stop: the checked button. With no stored value, the stop is Option1.
TEST_F(NativeBehaviour, TabEntersTheResolutionGroupOnceAtItsCheckedButton)
{
    struct Case {
        const char* stored;
        const char* stop;
    };
    // Each case writes its own settings and starts a fresh launcher, so one case's checked button
    // cannot carry over into the next.
    for (const Case& c :
         {Case{"800x600", "Option16"}, Case{"400x256", "Option3"}, Case{"", "Option1"}}) {
        writeSettings(std::string("[Resolution]\r\nres=") + c.stored + "\r\n");
        start();
        showActive(form.get());
        control<QWidget>(form.get(), "Command1")->setFocus();
        const auto group = buttonsNamed(
            form.get(), {"Option1", "Option2", "Option3", "Option4", "Option15", "Option16"});
        EXPECT_EQ(tabStopsIn(form.get(), group), std::vector<QString>{c.stop}) << c.stored;
        // Destroying the window before the next case lets start() build a new one from the newly
        // written settings.
        form.reset();
    }
}

TEST_F(NativeBehaviour, ArrowKeysMoveTheCheckAndTheNextRunSendsIt)
{
    writeSettings("[Resolution]\r\nres=800x600\r\n");
    start();
    showActive(form.get());
    auto* checked = control<QRadioButton>(form.get(), "Option16");
    checked->setFocus();
    struct Step {
        Qt::Key key;
        const char* checked;
        const char* word; // the resolution a Run then sends, or "" for none
    };
    // Starting from Option16, each step's key moves the check and the focus to the named button.
    // The Down after Option16 wraps to Option1, which sends no resolution at all. The Up that
    // follows wraps back to Option16.
    const Step steps[] = {
        {Qt::Key_Up, "Option15", "400x300"},   {Qt::Key_Left, "Option4", "640x400"},
        {Qt::Key_Down, "Option15", "400x300"}, {Qt::Key_Right, "Option16", "800x600"},
        {Qt::Key_Down, "Option1", ""},       // wraps round to the first
        {Qt::Key_Up, "Option16", "800x600"}, // and back to the last
    };
    for (const Step& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        auto* now = control<QRadioButton>(form.get(), step.checked);
        EXPECT_TRUE(now->isChecked()) << step.checked;
        EXPECT_EQ(QApplication::focusWidget(), now) << step.checked;
        control<QPushButton>(form.get(), "Command1")->click(); // keeps the focus where it is
        // The last recorded command is the one this step's click started. Its resolution is the
        // word after "-resolution", or "" when that word is absent.
        const std::vector<std::string>& words = recorder.commands.back().arguments;
        const auto resolution = std::find(words.begin(), words.end(), "-resolution");
        EXPECT_EQ(resolution == words.end() ? "" : *(resolution + 1), step.word) << step.checked;
    }
}

TEST_F(NativeBehaviour, DeviceDialogsChooseWithTheArrowKeys)
{
    struct Case {
        const char* name;
        std::function<void(ui::MainWindow&)> open;
        std::function<ui::DeviceDialog*(ui::MainWindow&)> dialog;
        std::vector<Qt::Key> keys;
        std::string stored;
    };
    // Member-function pointers convert to the std::function members because each takes the window
    // as its first argument. The joystick cases open their dialog by clicking Command6 on the main
    // window instead.
    const Case cases[] = {
        {"joystick",
         [](ui::MainWindow& w) { w.findChild<QPushButton*>("Command6")->click(); },
         &ui::MainWindow::joystickDialog,
         {Qt::Key_Down, Qt::Key_Down},
         "joytype=4button"},
        {"joystick, Up past the disabled HotRod choices",
         [](ui::MainWindow& w) { w.findChild<QPushButton*>("Command6")->click(); },
         &ui::MainWindow::joystickDialog,
         {Qt::Key_Up},
         "joytype=n64lpt1"},
        {"sound card",
         &ui::MainWindow::openSoundCardDialog,
         &ui::MainWindow::soundCardDialog,
         {Qt::Key_Up},
         "card=6"},
        {"sample rate",
         &ui::MainWindow::openSampleRateDialog,
         &ui::MainWindow::sampleRateDialog,
         {Qt::Key_Down, Qt::Key_Down},
         "rate=44100"},
    };
    // For each dialog, Tab from its Command1 must land on an unchecked first radio button. The
    // arrow keys then move the check, and the dialog's Command1 must store the expected key=value
    // in the settings.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        c.open(*form);
        // The dialog getter is read only after the open step, because the dialog is checked to be
        // non-null only from that point on.
        ui::DeviceDialog* dialog = c.dialog(*form);
        ASSERT_NE(dialog, nullptr);
        showActive(dialog);
        // None is checked: Tab reaches the group at its first button, without choosing it.
        control<QWidget>(dialog, "Command1")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* first = qobject_cast<QRadioButton*>(QApplication::focusWidget());
        ASSERT_NE(first, nullptr) << " focus on "
                                  << (QApplication::focusWidget()
                                          ? QApplication::focusWidget()->objectName().toStdString()
                                          : "nothing");
        EXPECT_FALSE(first->isChecked());
        for (Qt::Key key : c.keys)
            QTest::keyClick(QApplication::focusWidget(), key);
        click(dialog, "Command1");
        // The settings text is printed in full on failure, so the stored value that was actually
        // written can be seen.
        EXPECT_NE(settingsText().find(c.stored), std::string::npos) << "\n" << settingsText();
        form.reset();
    }
}

TEST_F(NativeBehaviour, CaptionsFromAFileAreShownAsTheyAre)
{
    TempDir pictures;
    // A 300 by 300 picture is big enough that rendering the caption as rich text would visibly
    // enlarge Label2.
    writeFile(pictures / "big.gif",
              std::string(makeGif(300, 300, [](int, int) { return 1; }).toStdString()));
    const std::string image = "<img src=\"" + (pictures / "big.gif").string() + "\">";
    // The language file gives the captions HTML tags, an entity and an image tag. Each must appear
    // on its label unchanged.
    writeLanguage("markup.dat", "[Main]\r\ngame_list=<i>Drivers</i> Found\r\npreview=" + image
                                    + "\r\nresolution=<b>R</b>\r\n[Misc]\r\nSound=&lt;S&gt;\r\n"
                                      "joystick=<font color=red>J</font>\r\n");
    writeSettings("[General]\r\nlanguage=markup.dat\r\n");
    start();
    struct Case {
        const char* label;
        std::string text;
    };
    for (const Case& c : {Case{"Label1", "<i>Drivers</i> Found"}, Case{"Label2", image},
                          Case{"Label3", "<b>R</b>"}}) {
        auto* label = control<QLabel>(form.get(), c.label);
        EXPECT_EQ(label->text().toStdString(), c.text) << c.label;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.label;
    }
    // Taken as markup, the picture would make the heading 300 pixels high.
    EXPECT_LT(control<QLabel>(form.get(), "Label2")->sizeHint().height(), 100);
    // Every label in the main window is checked, not only the three captions above, so no caption
    // anywhere is taken as markup.
    for (QLabel* label : form->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// Right and middle clicks and double-clicks on the first row of both lists must leave no current
// row, no selection, no chosen game, and the language chooser still open. A left click then
// chooses the game.
TEST_F(NativeBehaviour, OnlyThePrimaryButtonChoosesARow)
{
    writeLanguage("a.dat", languageFile("A-"));
    start();
    auto* games = control<QListWidget>(form.get(), "File1");
    // Command5 opens the language chooser, so its list exists for the loop below.
    click(form.get(), "Command5");
    auto* languages = control<QListWidget>(form->languageChooser(), "langlist");
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        for (QListWidget* list : {games, languages}) {
            const QPoint row = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), button, {}, row);
            QTest::mouseDClick(list->viewport(), button, {}, row);
            EXPECT_EQ(list->currentRow(), -1) << list->objectName().toStdString();
            EXPECT_TRUE(list->selectedItems().isEmpty());
        }
    }
    EXPECT_EQ(form->context().run.romname, "");
    EXPECT_TRUE(form->languageChooser()->isVisible()) << "no double-click chose a language";
    QTest::mouseClick(games->viewport(), Qt::LeftButton, {},
                      games->visualItemRect(games->item(0)).center());
    // The expected name keeps its trailing space, exactly as the launcher stores it.
    EXPECT_EQ(form->context().run.romname, "ssf2 ");
}

TEST_F(NativeBehaviour, DialogControlsHaveTheStandardPointer)
{
    start();
    // These clicks and the call below create the four dialogs that the loop inspects.
    click(form.get(), "Command4");
    click(form.get(), "Command5");
    click(form.get(), "Command6");
    form->openSoundCardDialog();
    for (QWidget* dialog :
         std::initializer_list<QWidget*>{form->aboutBox(), form->languageChooser(),
                                         form->joystickDialog(), form->soundCardDialog()}) {
        // The dialog surface itself keeps a bitmap pointer, while every descendant widget must
        // have the plain arrow.
        EXPECT_EQ(dialog->cursor().shape(), Qt::BitmapCursor) << "the surface keeps the custom one";
        // Labels and the About box's picture too, not only the buttons and lists.
        for (QWidget* child : dialog->findChildren<QWidget*>())
            EXPECT_EQ(child->cursor().shape(), Qt::ArrowCursor)
                << dialog->objectName().toStdString() << " " << child->objectName().toStdString()
                << " (" << child->metaObject()->className() << ")";
    }
}

namespace {

/// WCAG's contrast ratio of two colours.
double contrast(QRgb a, QRgb b)
{
    // Each channel is linearised with the sRGB curve and weighted into a relative luminance. The
    // ratio ranges from 1 for equal colours to 21 for black against white, since (1 + 0.05) / (0 +
    // 0.05) = 21.
    auto luminance = [](QRgb c) {
        auto linear = [](int channel) {
            const double v = channel / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The pixels that the focus changes on a control, and stand out at least 3:1 from what they
/// cover.
int markedPixels(QWidget* control)
{
    // Focus is given to the window first, so that clearing it from the control leaves the control
    // unfocused for the plain grab.
    control->window()->setFocus();
    control->clearFocus();
    const QImage plain = control->grab().toImage();
    // Focus arrives by the Tab reason, as it would for a keyboard user. Both grabs are of the same
    // widget, so the two images have the same size.
    control->setFocus(Qt::TabFocusReason);
    const QImage focused = control->grab().toImage();
    int marked = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            // A pixel counts only if its focused colour differs from its plain colour by at least
            // 3:1. Faint changes such as antialiasing therefore add nothing.
            if (contrast(plain.pixel(x, y), focused.pixel(x, y)) >= 3.0)
                ++marked;
        }
    }
    return marked;
}

} // namespace

TEST_F(NativeBehaviour, TheFocusedControlIsMarkedWithARectangleThatStandsOut)
{
    // Captions, so that the marks round the captions have some length.
    writeLanguage("test.dat", languageFile("Caption "));
    writeSettings("[General]\r\nlanguage=test.dat\r\n");
    start();
    showActive(form.get());
    auto* games = control<QListWidget>(form.get(), "File1");
    // A current row gives the list a title for the focus mark to surround.
    games->setCurrentRow(3);
    // These clicks open the About box, the joystick dialog and the language chooser, so the cases
    // below can reach their controls.
    click(form.get(), "Command4");
    click(form.get(), "Command6");
    click(form.get(), "Command5");
    struct Case {
        QWidget* window;
        const char* control;
    };
    const Case cases[] = {
        {form.get(), "Command1"}, // cyan
        {form.get(), "Command6"}, // cyan, in its frame
        {form.get(), "Option1"},  // light yellow
        {form.get(), "Check1"},   // light yellow
        {form.get(), "File1"},    // the current title
        {form->aboutBox(), "Command1"},
        {form->joystickDialog(), "Option1"},
        {form->joystickDialog(), "Command1"},
        {form->languageChooser(), "Command1"}, // the style's own face
        {form->languageChooser(), "langlist"}, // no row chosen yet: the first is marked
    };
    for (const Case& c : cases) {
        showActive(c.window);
        QWidget* widget = control<QWidget>(c.window, c.control);
        // At least a quarter of a one-pixel rectangle round its text or face.
        const int least = (widget->width() + widget->height()) / 4;
        EXPECT_GE(markedPixels(widget), least)
            << c.window->objectName().toStdString() << " " << c.control;
    }
}

// The mark is the platform's own: dotted, every other pixel, not a solid line.
TEST(FocusMark, IsDottedEveryOtherPixel)
{
    // The focus rectangle is drawn over the whole of a 21 by 11 white image, and only the top row
    // is examined.
    ui::FocusMarkStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QImage image(21, 11, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionFocusRect option;
    option.rect = image.rect();
    option.backgroundColor = Qt::white;
    QPainter painter(&image);
    style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter);
    // Painting is ended before the image's pixels are read.
    painter.end();
    int marked = 0;
    int changes = 0;
    for (int x = 0; x < image.width(); ++x) {
        marked += image.pixel(x, 0) != qRgb(255, 255, 255);
        changes += x > 0 && image.pixel(x, 0) != image.pixel(x - 1, 0);
    }
    // Of the 21 top-row pixels, at least 9 must be non-white and at least 19 of the 20
    // neighbouring pairs must differ. That rules out a solid line, which would give almost no
    // changes.
    EXPECT_GE(marked, image.width() / 2 - 1);
    EXPECT_GE(changes, image.width() - 2) << "one pixel on, one off";
}

TEST_F(NativeBehaviour, AClickGivesRunTheFocusOnceTheGameIsStarted)
{
    // What had the focus when the emulator was started.
    struct FocusAtStart : RecordingStarter {
        // Records which widget had the focus at the moment the launcher asks for the emulator to
        // be started, then starts it as the recording starter does.
        StartResult start(const Command& command) override
        {
            focus = QApplication::focusWidget();
            return RecordingStarter::start(command);
        }
        QWidget* focus = nullptr;
    } starter;
    start(&starter);
    showActive(form.get());
    auto* games = control<QListWidget>(form.get(), "File1");
    games->setFocus();
    games->setCurrentRow(2);
    auto* run = control<QPushButton>(form.get(), "Command1");
    QTest::mouseClick(run, Qt::LeftButton);
    // The focus must still be on the game list when the emulator starts, so the button press has
    // not moved it yet.
    EXPECT_EQ(starter.focus, games) << "the press moved nothing before the start";
    // Pending events are processed before the focus is checked after the click.
    QTest::qWait(1);
    EXPECT_EQ(QApplication::focusWidget(), run) << "a click leaves the focus on the button";

    // A press released away from the button runs nothing, and still takes the focus.
    games->setFocus();
    QTest::mousePress(run, Qt::LeftButton);
    // Releasing the button at a point outside it must not run a second command, but the button
    // still takes the focus.
    QTest::mouseRelease(run, Qt::LeftButton, {}, QPoint(-20, -20));
    QTest::qWait(1);
    EXPECT_EQ(starter.commands.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), run);
    // Tab still stops at it.
    games->setFocus();
    // Tab from the option group must reach Command1 next.
    control<QWidget>(form.get(), "Option1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), run);
}

TEST_F(NativeBehaviour, TheRunTipIsTheCommandThatThePressStarts)
{
    struct Case {
        const char* name;
        std::string settings;
        int row;
        std::vector<const char*> clicks;
        std::function<void(ui::MainWindow&)> elsewhere = {}; ///< changes the tip cannot see
    };
    // The cases cover no game chosen, a game with options clicked, sound and joystick read from
    // the settings (including a joystick type written as markup), and a type changed in the
    // joystick dialog. Row 100 has to be scrolled into view before it can be clicked.
    const Case cases[] = {
        {"nothing chosen", "", -1, {}},
        {"a game and options", "", 5, {"Option4", "Check1", "Check5"}},
        {"sound and joystick from the settings",
         "[General]\r\nsound=1\r\n[Sound]\r\ncard=2\r\nrate=44100\r\n"
         "[Joystick]\r\nenabled=1\r\njoytype=<b>6button</b>\r\n",
         100,
         {"Option16", "Check6"}},
        {"a joystick type chosen in its dialog",
         "[Joystick]\r\nenabled=1\r\njoytype=grip\r\n",
         3,
         {},
         [](ui::MainWindow& w) {
             w.findChild<QPushButton*>("Command6")->click();
             w.joystickDialog()->findChild<QRadioButton*>("Option4")->setChecked(true);
             w.joystickDialog()->findChild<QPushButton*>("Command1")->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.settings);
        start();
        if (c.row >= 0) {
            auto* games = control<QListWidget>(form.get(), "File1");
            // Scrolling first ensures the row's visual rectangle is on screen, so the click lands
            // on the row.
            games->scrollToItem(games->item(c.row));
            QTest::mouseClick(games->viewport(), Qt::LeftButton, {},
                              games->visualItemRect(games->item(c.row)).center());
        }
        for (const char* name : c.clicks)
            clickIndicator(control<QAbstractButton>(form.get(), name));
        if (c.elsewhere)
            c.elsewhere(*form);
        auto* run = control<QPushButton>(form.get(), "Command1");
        const QString before = run->toolTip();
        // A tool-tip help event is sent directly, as Qt would send one before showing the tip.
        // This lets the button bring its tip up to date.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), run->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(run, &help);
        const QString tip = run->toolTip();
        // Without changes made elsewhere, the tip must already have been current before the help
        // event.
        if (!c.elsewhere) {
            EXPECT_EQ(before, tip) << "the tip was already current";
        }
        click(form.get(), "Command1");
        const QString started = QString::fromStdString(describeCommand(recorder.commands.back()));
        // The tip must be the started command converted to plain-text HTML without wrapping, so
        // markup coming from the settings shows as text.
        EXPECT_EQ(tip, Qt::convertFromPlainText(started, Qt::WhiteSpaceNoWrap));
        EXPECT_TRUE(started.startsWith("cps2mame.exe "));
        form.reset();
    }
}

TEST_F(NativeBehaviour, TheAboutDescriptionFitsOnOneLine)
{
    start();
    click(form.get(), "Command4");
    auto* description = control<QLabel>(form->aboutBox(), "Label3");
    // Without word wrap, the label must be at least as wide as its text's advance, so the
    // description stays on one line.
    EXPECT_FALSE(description->wordWrap());
    EXPECT_LE(description->fontMetrics().horizontalAdvance(description->text()),
              description->width());
}

// Each case runs a copy of the launcher in a child process, with Qt's platform and Wayland
// variables removed and DISPLAY either unset or pointing at an absent display. The child must exit
// normally with status 1 and write exactly one line naming the problem.
TEST(WithoutADisplay, TheLauncherSaysSoInOneLineAndEndsWithoutACoreDump)
{
    struct Case {
        const char* name;
        const char* display; ///< nullptr: not set
        const char* says;
    };
    const Case cases[] = {
        {"no display at all, as over SSH", nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"a display that is not there", ":97", "could be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir program;
        std::filesystem::copy_file(TARVENOR_LAUNCHER, program / "tarvenor");
        const std::string launcher = (program / "tarvenor").string();
        const std::string errors = (program / "errors.txt").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::unsetenv("QT_QPA_PLATFORM");
            ::unsetenv("WAYLAND_DISPLAY");
            if (c.display)
                ::setenv("DISPLAY", c.display, 1);
            else
                ::unsetenv("DISPLAY");
            // Standard error goes to a file that the parent reads afterwards. The exit codes 99
            // and 98 mark a failed redirect and a failed exec, and either fails the status check.
            if (std::freopen(errors.c_str(), "w", stderr) == nullptr)
                _exit(99);
            ::execl(launcher.c_str(), launcher.c_str(), static_cast<char*>(nullptr));
            _exit(98);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child killed by a signal, such as an abort, fails WIFEXITED.
        EXPECT_TRUE(WIFEXITED(status)) << "no abort, no core dump";
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string said = readFile(errors);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("needs a graphical display"), std::string::npos) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

// The launcher is started on the offscreen platform and given Qt's own command-line options. If it
// took "-platform", it would end at once, so it must still be running after about 1.5 seconds.
TEST(CommandLineOptions, QtOptionsOnTheCommandLineAreNotHonoured)
{
    // Honoured, "-platform" would make Qt give up at once for want of that plug-in.
    TempDir program;
    std::filesystem::copy_file(TARVENOR_LAUNCHER, program / "tarvenor");
    // The settings name a language file, so the launcher has a configuration to read at start-up.
    writeFile(program / "tarvenor.cfg", "[General]\r\nlanguage=none.dat\r\n");
    const std::string launcher = (program / "tarvenor").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(launcher.c_str(), launcher.c_str(), "-platform", "no-such-platform", "-reverse",
                "-qwindowtitle", "Other", "-stylesheet", "/nonexistent.qss", nullptr);
        // Should exec fail, the child ends at once, and the check below fails.
        _exit(127);
    }
    int status = 0;
    pid_t ended = 0;
    // The child is polled up to 150 times with 10 ms sleeps, without blocking.
    for (int waited = 0; waited < 150 && ended == 0; ++waited) {
        ended = ::waitpid(pid, &status, WNOHANG);
        ::usleep(10000);
    }
    // A launcher still running is stopped and reaped, so no child outlives the test.
    if (ended == 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
    }
    EXPECT_EQ(ended, 0) << "the launcher ended by itself, status " << status;
}
