/*
 * User interface tests of the launcher's dialogs on LauncherFixture, which starts the main window,
 * clicks controls by object name and reads the settings file and messages. The About box, device
 * dialogs and language chooser are kept by the main window and reached through its accessors; the
 * tests check when the same object is shown again and when a close box destroys it so the next
 * open rebuilds it. Settings are checked both in the file text and in the loaded Declarations.
 */
#include "launcher_fixture.h"
#include "ui/about_box.h"
#include "ui/device_dialog.h"
#include "ui/language_chooser.h"
#include "ui/look.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tarvenor;
using namespace tarvenor::test;

class Dialogs : public LauncherFixture {
protected:
    void chooseOption(QWidget* dialog, const char* name)
    {
        // clickIndicator clicks the radio button's mark rather than calling setChecked, so the
        // dialog sees a real user choice.
        clickIndicator(control<QRadioButton>(dialog, name));
    }
};

TEST_F(Dialogs, AboutBoxIsOneWindowHiddenByOkAndRebuiltAfterClose)
{
    start();
    click(form.get(), "Command4");
    ui::AboutBox* about = form->aboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    click(form.get(), "Command4");
    // Reopening returns the same object, not a second window.
    EXPECT_EQ(form->aboutBox(), about) << "a second click shows the same window";
    click(about, "Command1");
    EXPECT_FALSE(about->isVisible());
    // OK only hides the box; the main window still holds it.
    EXPECT_EQ(form->aboutBox(), about);
    EXPECT_EQ(about->windowTitle(), "About Tarvenor...");
    EXPECT_EQ(about->size(), QSize(426, 327));
    closeWithCloseBox(about);
    // The close box destroys the box, so the accessor returns null until the next click rebuilds
    // it.
    EXPECT_EQ(form->aboutBox(), nullptr);
    click(form.get(), "Command4");
    EXPECT_NE(form->aboutBox(), nullptr);
    EXPECT_TRUE(form->aboutBox()->isVisible());
}

TEST_F(Dialogs, DeviceDialogsStoreTheirChoiceOnOk)
{
    struct Case {
        const char* name;
        std::function<void(ui::MainWindow&)> open;
        std::function<ui::DeviceDialog*(ui::MainWindow&)> dialog;
        const char* option; // nullptr: OK without a choice
        std::string settingLine;
        // A pointer to the Declarations member each case checks after OK.
        std::string Declarations::*runValue;
        std::string runValueAfter;
    };
    // The joystick dialog is opened through its button; the sound dialogs through MainWindow's
    // open functions.
    auto joystick = [](ui::MainWindow& f) {
        QTest::mouseClick(f.findChild<QPushButton*>("Command6"), Qt::LeftButton);
    };
    // "standart" is stored as spelled, OK without a choice keeps the seeded grip, and the sound
    // choices reach run as options such as "-sound card 0" is written "-soundcard 0", not the raw
    // setting.
    const std::vector<Case> cases{
        {"6 button gamepad", joystick, &ui::MainWindow::joystickDialog, "Option4",
         "joytype=6button", &Declarations::joytype, "6button"},
        {"standard keeps its t", joystick, &ui::MainWindow::joystickDialog, "Option2",
         "joytype=standart", &Declarations::joytype, "standart"},
        {"joystick OK without a choice", joystick, &ui::MainWindow::joystickDialog, nullptr,
         "joytype=grip", &Declarations::joytype, "grip"},
        {"silence", &ui::MainWindow::openSoundCardDialog, &ui::MainWindow::soundCardDialog,
         "Option1", "card=0", &Declarations::soundcard, "-soundcard 0"},
        {"44.100 hz", &ui::MainWindow::openSampleRateDialog, &ui::MainWindow::sampleRateDialog,
         "Option3", "rate=44100", &Declarations::soundrate, "-sr 44100"},
        {"11.025 hz", &ui::MainWindow::openSampleRateDialog, &ui::MainWindow::sampleRateDialog,
         "Option1", "rate=11025", &Declarations::soundrate, "-sr 11025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case seeds joytype=grip so the case without a choice has a value to keep.
        writeSettings("[Joystick]\r\njoytype=grip\r\n");
        start();
        c.open(*form);
        ui::DeviceDialog* dialog = c.dialog(*form);
        ASSERT_NE(dialog, nullptr);
        // The seeded grip does not preselect any option.
        for (QRadioButton* option : dialog->findChildren<QRadioButton*>())
            EXPECT_FALSE(option->isChecked()) << "nothing is preselected";
        if (c.option)
            chooseOption(dialog, c.option);
        click(dialog, "Command1");
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_NE(settingsText().find(c.settingLine), std::string::npos) << "\n" << settingsText();
        EXPECT_EQ(form->context().run.*c.runValue, c.runValueAfter);
    }
}

TEST_F(Dialogs, JoystickDialogKeepsItsChoiceUntilClosedWithTheCloseBox)
{
    start();
    click(form.get(), "Command6");
    ui::DeviceDialog* joystick = form->joystickDialog();
    // Options 11 and 12 start disabled.
    EXPECT_FALSE(control<QRadioButton>(joystick, "Option11")->isEnabled());
    EXPECT_FALSE(control<QRadioButton>(joystick, "Option12")->isEnabled());
    chooseOption(joystick, "Option4");
    click(joystick, "Command1");
    click(form.get(), "Command6");
    EXPECT_EQ(form->joystickDialog(), joystick);
    EXPECT_TRUE(control<QRadioButton>(joystick, "Option4")->isChecked()) << "kept while hidden";

    chooseOption(joystick, "Option7");
    closeWithCloseBox(joystick);
    // The close box stores nothing: run keeps the choice made before with OK.
    EXPECT_EQ(form->context().run.joytype, "6button") << "closing stores nothing";
    click(form.get(), "Command6");
    // The reopened dialog is rebuilt, so no option is checked.
    for (QRadioButton* option : form->joystickDialog()->findChildren<QRadioButton*>())
        EXPECT_FALSE(option->isChecked()) << "reloaded from its design";
}

class LanguageChooser : public LauncherFixture {
protected:
    void SetUp() override
    {
        // deutsch.DAT tests an uppercase extension, noinfo.dat has no name or author, and
        // other.txt must not be listed.
        writeLanguage("english.dat", languageFile("EN-", "English", "Team"));
        writeLanguage("deutsch.DAT", languageFile("DE-", "Deutsch", "Team DE"));
        writeLanguage("noinfo.dat", "[Main]\r\nabout=Info-less\r\n");
        writeLanguage("other.txt", languageFile("TXT-"));
        writeSettings("[General]\r\nlanguage=english.dat\r\n");
        start();
        click(form.get(), "Command5");
        chooser = form->languageChooser();
        ASSERT_NE(chooser, nullptr);
        list = control<QListWidget>(chooser, "langlist");
    }

    void select(const QString& name, bool doubleClick = false)
    {
        const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        const QPoint at = list->visualItemRect(items[0]).center();
        // A double-click follows a click, as a real one would.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (doubleClick)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    QString aboutCaption() { return control<QPushButton>(form.get(), "Command4")->text(); }
    QString label(const char* name) { return control<QLabel>(chooser, name)->text(); }

    ui::LanguageChooser* chooser = nullptr;
    QListWidget* list = nullptr;
};

TEST_F(LanguageChooser, ListsDatFilesSortedWithNothingSelected)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    // Only .dat files, whatever the extension's case, listed in alphabetical order.
    EXPECT_EQ(names, (QStringList{"deutsch.DAT", "english.dat", "noinfo.dat"}));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_TRUE(chooser->isVisible());
}

TEST_F(LanguageChooser, SelectionShowsNameAndAuthorAndOkSwitchesEveryCaption)
{
    select("noinfo.dat");
    select("deutsch.DAT");
    EXPECT_EQ(label("Label4"), "Deutsch");
    EXPECT_EQ(label("Label5"), "Team DE");
    // Selecting fills the info labels but switches nothing until OK.
    EXPECT_EQ(aboutCaption(), "EN-about") << "a selection alone changes no caption";
    click(chooser, "Command1");
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(aboutCaption(), "DE-about");
    EXPECT_EQ(label("Label1"), "DE-lang_files");
    EXPECT_EQ(control<QWidget>(form.get(), "Check1")->property("text").toString(), "DE-vsync");
    EXPECT_NE(settingsText().find("language=deutsch.DAT"), std::string::npos);
    EXPECT_EQ(form->context().run.langfilename, "deutsch.DAT");
    EXPECT_EQ(label("Label4"), "Deutsch") << "name stays shown after OK";
}

TEST_F(LanguageChooser, DoubleClickChoosesInOneGesture)
{
    select("deutsch.DAT", true);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(aboutCaption(), "DE-about");
    EXPECT_NE(settingsText().find("language=deutsch.DAT"), std::string::npos);
}

TEST_F(LanguageChooser, FileWithoutInfoShowsBlankFieldsAndCanBeChosen)
{
    select("noinfo.dat");
    EXPECT_EQ(label("Label4"), "");
    EXPECT_EQ(label("Label5"), "");
    click(chooser, "Command1");
    EXPECT_EQ(aboutCaption(), "Info-less");
    // noinfo.dat has no run_this_game key, so that caption becomes empty.
    EXPECT_EQ(control<QPushButton>(form.get(), "Command1")->text(), "");
}

// Never a blank window: OK with nothing chosen keeps the language and writes nothing.
TEST_F(LanguageChooser, OkBeforeAnySelectionKeepsTheLanguage)
{
    const std::string before = settingsText();
    const QString caption = aboutCaption();
    click(chooser, "Command1");
    EXPECT_FALSE(caption.isEmpty());
    EXPECT_EQ(aboutCaption(), caption);
    EXPECT_EQ(settingsText(), before);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LanguageChooser, AChosenFileThatIsGoneSpeaksEnglish)
{
    select("deutsch.DAT");
    // The selected file disappears before OK, and the captions come from english.dat instead.
    std::filesystem::remove(dir / "lang" / "deutsch.DAT");
    click(chooser, "Command1");
    EXPECT_EQ(aboutCaption(), "EN-about");
    EXPECT_EQ(control<QPushButton>(form.get(), "Command1")->text(), "EN-run_this_game");
}

TEST_F(LanguageChooser, CloseBoxRestoresTheDesignButKeepsTheFields)
{
    select("deutsch.DAT");
    click(chooser, "Command1");
    click(form.get(), "Command5");
    closeWithCloseBox(form->languageChooser());
    click(form.get(), "Command5");
    chooser = form->languageChooser();
    ASSERT_NE(chooser, nullptr);
    // The rebuilt chooser shows its design captions, not the chosen pack's.
    EXPECT_EQ(label("Label1"), "Language Files ");
    EXPECT_EQ(label("Label2"), "Language  ");
    EXPECT_EQ(label("Label4"), "");
    EXPECT_TRUE(control<QListWidget>(chooser, "langlist")->selectedItems().isEmpty());
    // OK without a new selection applies the file chosen last once more.
    writeLanguage("deutsch.DAT", languageFile("DE2-"));
    click(chooser, "Command1");
    EXPECT_EQ(aboutCaption(), "DE2-about");
    EXPECT_EQ(label("Label1"), "DE2-lang_files");
}

TEST_F(LanguageChooser, AFileNameWithALineBreakIsRefused)
{
    // The chooser is closed and reopened so that its list includes the new file.
    writeLanguage("bad\nname.dat", languageFile("BAD-"));
    closeWithCloseBox(chooser);
    click(form.get(), "Command5");
    chooser = form->languageChooser();
    list = control<QListWidget>(chooser, "langlist");
    select("bad\nname.dat");
    const std::string before = settingsText();
    click(chooser, "Command1");
    // One message about the line break; the settings and captions stay as they were.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("line break"));
    EXPECT_EQ(settingsText(), before);
    EXPECT_EQ(aboutCaption(), "EN-about");
}

TEST_F(Dialogs, EnterAndEscapeDoNotPressOk)
{
    start();
    click(form.get(), "Command6");
    ui::DeviceDialog* joystick = form->joystickDialog();
    // Return, Enter and Escape must leave the dialog open and store nothing, so joytype stays
    // empty.
    chooseOption(joystick, "Option3");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(joystick, key);
    EXPECT_TRUE(joystick->isVisible());
    EXPECT_EQ(form->context().run.joytype, "");
}

TEST_F(Dialogs, ClosingTheMainWindowRunsNoDialogHandler)
{
    start();
    form->show();
    click(form.get(), "Command4");
    click(form.get(), "Command6");
    chooseOption(form->joystickDialog(), "Option3");
    EXPECT_TRUE(form->close());
    // Destroying the window and delivering deferred deletes lets any pending handler run; none
    // writes tarvenor.cfg.
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(std::filesystem::exists(dir / "tarvenor.cfg")) << "no OK ran, nothing was stored";
}
