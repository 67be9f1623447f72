#include "ui/main_window.h"

#include "core/catalogue/catalogue.h"
#include "core/catalogue/game_selection.h"
#include "core/settings/startup_settings.h"
#include "ui/about_box.h"
#include "ui/device_dialog.h"
#include "ui/game_library.h"
#include "ui/game_list_notes.h"
#include "ui/game_session_events.h"
#include "ui/language_chooser.h"
#include "ui/list_selection.h"
#include "ui/look.h"
#include "ui/main_window_design.h"
#include "ui/messages.h"
#include "ui/option_group.h"
#include "ui/pad_key_events.h"
#include "ui/preview_pane.h"
#include "ui/rom_mark_scan.h"
#include "ui/window_background.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>

#include <utility>

namespace tarvenor::ui {
namespace {

constexpr std::array<const char*, 6> kResolutionControls{"Option1", "Option2",  "Option3",
                                                         "Option4", "Option15", "Option16"};
constexpr std::array<const char*, 6> kCheckControls{"Check1", "Check2", "Check3",
                                                    "Check4", "Check5", "Check6"};

void assignCaptions(QWidget* window, CaptionWindow which, const Captions& captions)
{
    for (std::size_t row = 0; row < kCaptionTable.size(); ++row) {
        if (kCaptionTable[row].window == which)
            setCaption(window->findChild<QWidget*>(toQString(kCaptionTable[row].control)),
                       QString::fromStdString(captions[row]));
    }
}

} // namespace

MainWindow::MainWindow(const LauncherFolders& folders, ProcessStarter& starter)
    : m_context(folders, starter), m_saveNotices(folders.shared()),
      m_historyNotices(folders.shared())
{
    m_background = designImage(QStringLiteral("background"));
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tarvenor Cps2Mame Launcher 0.1.8"));
    setWindowIcon(QIcon(designPicture(QStringLiteral("tarvenor"))));
    makeFixedWindow(this, 11475, 6630);
    setCursor(customPointer());
    // The background picture covers the window: Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    buildControls();
    m_context.settings.setWriteObserver(
        [this](std::string_view section, std::string_view key, const WriteOutcome& outcome) {
            const std::optional<std::string> notice =
                m_saveNotices.onSave(section, key, outcome, [this] { return wording(); });
            if (!notice)
                return;
            // During a Run the game starts first; the notice follows it.
            if (m_insideRun)
                m_unsavedDuringRun = *notice;
            else
                showNonBlockingMessage(this, QString::fromStdString(*notice));
        });
    m_games = new GameSessionEvents(m_context.programDir, m_context.installedDir, this);
    m_games->sessions().setWording([this] { return wording(); });
    connectGames();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    buildMainWindowControls(this);

    m_gameList = findChild<QListWidget*>(QStringLiteral("File1"));
    m_notes = std::make_unique<GameListNotes>(
        m_gameList, [this] { return m_history ? m_history->plays : GameListNotes::Plays{}; },
        [this]() -> const Wording& { return wording(); });
    m_preview = new PreviewPane(m_context, findChild<QLabel*>(QStringLiteral("Image1")), this);
    m_preview->setWording([this]() -> const Wording& { return wording(); });
    for (std::size_t i = 0; i < m_resolution.size(); ++i)
        m_resolution[i] = findChild<QRadioButton*>(QString::fromUtf8(kResolutionControls[i]));
    for (std::size_t i = 0; i < m_checks.size(); ++i)
        m_checks[i] = findChild<QCheckBox*>(QString::fromUtf8(kCheckControls[i]));
    paintText(findChild<QLabel*>(QStringLiteral("Label4")),
              palette().color(QPalette::HighlightedText));
    makeOptionGroup({m_resolution.begin(), m_resolution.end()});
    for (QRadioButton* option : m_resolution)
        connect(option, &QRadioButton::toggled, this, [this] { refreshRunTip(); });
    for (QCheckBox* check : m_checks)
        connect(check, &QCheckBox::toggled, this, [this] { refreshRunTip(); });

    onListSelection(m_gameList, [this] { onGameChosen(); });
    auto button = [this](const char* name) {
        return findChild<QPushButton*>(QString::fromUtf8(name));
    };
    m_runButton = button("Command1");
    // The joystick type can change in its dialog; the tip is brought up to date when it shows.
    // A click gives the button the focus, as on the platform, but only once the game is on its
    // way (see eventFilter): moved on the press, the focus repaints the list and is announced to
    // assistive technology before the emulator starts, which cost 1 to 2 ms through X.
    m_runButton->setFocusPolicy(Qt::TabFocus);
    m_runButton->installEventFilter(this);
    connect(m_runButton, &QPushButton::clicked, this, [this] { onRunClicked(); });
    connect(button("Command2"), &QPushButton::clicked, this, [this] { openSoundCardDialog(); });
    connect(button("Command3"), &QPushButton::clicked, this, [this] { openSampleRateDialog(); });
    connect(button("Command4"), &QPushButton::clicked, this,
            [this] { m_aboutBox.open([] { return new AboutBox; }); });
    connect(button("Command5"), &QPushButton::clicked, this,
            [this] { m_languageChooser.open([this] { return createLanguageChooser(); }); });
    connect(button("Command6"), &QPushButton::clicked, this, [this] {
        m_joystickDialog.open([this] { return new DeviceDialog(kJoystickDialog, m_context); });
    });
}

void MainWindow::openSoundCardDialog()
{
    m_soundCardDialog.open([this] { return new DeviceDialog(kSoundCardDialog, m_context); });
}

void MainWindow::openSampleRateDialog()
{
    m_sampleRateDialog.open([this] { return new DeviceDialog(kSampleRateDialog, m_context); });
}

bool MainWindow::load()
{
    m_context.settings.removeSaveLeftovers();
    games();
    m_library = new GameLibrary(
        m_gameList, findChild<QWidget*>(QStringLiteral("Label1")), m_games->sessions().history(),
        {[this] { return wording(); }, [this](int row) { m_notes->showRowNotes(row); },
         [this] {
             // The view left no title to choose: no game is chosen, as at start.
             m_context.run.romname.clear();
             m_context.run.chosenRow = -1;
             startDeclarations(m_context.run);
             m_preview->clear();
             refreshRunTip();
         }});
    m_notes->followLibrary(m_library);
    startDeclarations(m_context.run);
    if (const auto failure = setvar(m_context.settings, m_context.run)) {
        endProgramWithMessage(kSettingsReadError, *failure);
        return false;
    }
    m_games->sessions().setQuitCombination(readQuitCombination(m_context.settings));
    if (!dolingua())
        return false;
    applyTransfer();
    // Read off the window's thread: a history of any size holds nothing up. The list takes the
    // view kept there when the read comes, and it comes before the first frame unless the
    // file is large.
    m_games->sessions().history().read();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return true;
}

void MainWindow::games()
{
    for (const GameEntry& entry : kCatalogue) {
        const QString title = toQString(entry.title);
        m_gameList->insertItem(entry.position, m_notes->makeItem(entry.position, title));
    }
    startWithoutSelection(m_gameList);
}

bool MainWindow::dolingua()
{
    std::string failure;
    const std::optional<Captions> captions =
        m_context.languages.readCaptions(m_context.run.langfilename, &failure);
    if (!captions) {
        endProgramWithMessage(kLanguageReadError, failure);
        return false;
    }
    m_wording = Wording::read(m_context.languages, m_context.run.langfilename);
    assignCaptions(this, CaptionWindow::MainWindow, *captions);
    // A later choice: the titles' notes speak the new language, whether or not their marks change.
    if (m_wordingShown && m_notes)
        m_notes->refresh();
    m_wordingShown = true;
    // The chooser comes into being, hidden, when its captions are first set.
    assignCaptions(loadLanguageChooser(), CaptionWindow::LanguageChooser, *captions);
    // The marks' words follow the language too.
    if (m_romMarks)
        m_romMarks->setLanguage(m_context.run.langfilename);
    if (m_library)
        m_library->retranslate();
    m_preview->retell();
    return true;
}

LanguageChooser* MainWindow::createLanguageChooser()
{
    return new LanguageChooser(m_context, [this] { return dolingua(); });
}

LanguageChooser* MainWindow::loadLanguageChooser()
{
    return m_languageChooser.load([this] { return createLanguageChooser(); });
}

void MainWindow::applyTransfer()
{
    const StartupTransfer transfer = transferSettings(m_context.run);
    if (transfer.resolution >= 0)
        m_resolution[static_cast<std::size_t>(transfer.resolution)]->setChecked(true);
    for (std::size_t i = 0; i < m_checks.size(); ++i) {
        if (transfer.checks[i])
            m_checks[i]->setChecked(true);
    }
    refreshRunTip();
}

void MainWindow::onGameChosen()
{
    // The list's place maps to the catalogue row through the player's view of the list.
    SelectGame(m_context.run, m_library->chosenRow());
    m_preview->show();
    refreshRunTip();
}

LaunchControls MainWindow::launchControls() const
{
    LaunchControls controls;
    for (std::size_t i = 0; i < m_resolution.size(); ++i)
        controls.resolution[i] = m_resolution[i]->isChecked();
    for (std::size_t i = 0; i < m_checks.size(); ++i)
        controls.checks[i] = m_checks[i]->isChecked();
    return controls;
}

void MainWindow::refreshRunTip()
{
    const LaunchPlan plan =
        buildLaunch(launchControls(), m_context.run.romname, m_context.run.soundcard,
                    m_context.run.soundrate, m_context.run.joytype);
    // Escaped: stored values reach the tip, and a tip would otherwise take them as markup.
    m_runButton->setToolTip(Qt::convertFromPlainText(
        QString::fromStdString(describeCommand(commandFromLine(plan.cmdline))),
        Qt::WhiteSpaceNoWrap));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_runButton && event->type() == QEvent::ToolTip)
        refreshRunTip();
    if (watched == m_runButton && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // After the release has run the game, if it was a click.
        QTimer::singleShot(0, m_runButton,
                           [button = m_runButton] { button->setFocus(Qt::MouseFocusReason); });
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::onRunClicked()
{
    // A notice about a save that failed waits until the game is on its way.
    m_insideRun = true;
    m_games->start(m_context.run, launchControls(), m_context.settings, m_context.starter,
                   m_notes->knownMissing(m_context.run.chosenRow));
    m_insideRun = false;
    if (m_unsavedDuringRun) {
        showNonBlockingMessage(this, QString::fromStdString(*m_unsavedDuringRun));
        m_unsavedDuringRun.reset();
    }
}

void MainWindow::connectGames()
{
    connect(m_games, &GameSessionEvents::runningChanged, this, [this](bool running) {
        if (m_pads)
            m_pads->setGameRunning(running, m_games->sessions().quitCombination());
        if (m_romMarks)
            m_romMarks->setGameRunning(running);
    });
    connect(m_games, &GameSessionEvents::backToLauncher, this, &MainWindow::comeBack);
    connect(m_games, &GameSessionEvents::say, this,
            [this](const QString& message) { showNonBlockingMessage(this, message); });
    connect(m_games, &GameSessionEvents::historyKept, this,
            [this](const PlayHistoryKeeper::Kept& kept) {
                if (kept.library) {
                    m_history = kept.library;
                    m_notes->refresh();
                    if (m_library)
                        m_library->historyRead(*kept.library);
                }
                if (const auto notice = m_historyNotices.onKept(kept, [this] { return wording(); }))
                    m_historyNoticeWaiting = *notice;
                tellHistoryNotice();
            });
}

void MainWindow::comeBack()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    m_gameList->setFocus(Qt::OtherFocusReason);
    tellHistoryNotice();
}

void MainWindow::tellHistoryNotice()
{
    // While a game the launcher started still runs, perhaps full screen, the notice waits until
    // the player is back.
    if (m_historyNoticeWaiting && !m_games->anyRunning())
        showNonBlockingMessage(this,
                               QString::fromStdString(*std::exchange(m_historyNoticeWaiting, {})));
}

void MainWindow::startPads()
{
    m_pads = new PadKeyEvents(this, m_gameList, m_runButton, m_context.padsWithoutDevices);
    connect(m_pads, &PadKeyEvents::quitHeld, m_games, &GameSessionEvents::quit);
    // Without SDL the launcher is used as before, with the mouse and the keyboard.
    m_pads->start();
    if (m_games->anyRunning())
        m_pads->setGameRunning(true, m_games->sessions().quitCombination());
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    // Which games can play, and the pads, come once the first frame is on screen.
    if (!std::exchange(m_firstFramePainted, true))
        QTimer::singleShot(0, this, [this] { startAfterFirstFrame(); });
    paintWindowBackground(this, event->region(), m_background);
}

void MainWindow::startAfterFirstFrame()
{
    m_romMarks = new RomMarkScan(m_context.programDir, m_context.romScanner,
                                 m_context.run.langfilename, this);
    connect(m_romMarks, &RomMarkScan::marksReady, this,
            [this](const std::optional<RomMarks>& marks) {
                m_notes->applyRomMarks(marks);
                m_library->setPlayable(marks);
                // What was played may have changed beside the marks (another launcher on the
                // same folder): read again, off the window's thread.
                m_games->sessions().history().read();
            });
    m_romMarks->setGameRunning(m_games->anyRunning());
    m_romMarks->refresh();
    m_library->firstFrameShown();
    m_preview->prepare();
    startPads();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program: dialogs go with it, none of their handlers runs.
    event->accept();
    QCoreApplication::quit();
}

AboutBox* MainWindow::aboutBox() const
{
    return m_aboutBox.loaded();
}

LanguageChooser* MainWindow::languageChooser() const
{
    return m_languageChooser.loaded();
}

DeviceDialog* MainWindow::joystickDialog() const
{
    return m_joystickDialog.loaded();
}

DeviceDialog* MainWindow::soundCardDialog() const
{
    return m_soundCardDialog.loaded();
}

DeviceDialog* MainWindow::sampleRateDialog() const
{
    return m_sampleRateDialog.loaded();
}

} // namespace tarvenor::ui
