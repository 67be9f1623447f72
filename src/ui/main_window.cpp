#include "main_window.h"

#include "about_box.h"
#include "catalogue.h"
#include "device_dialog.h"
#include "game_selection.h"
#include "language_chooser.h"
#include "list_selection.h"
#include "look.h"
#include "messages.h"
#include "option_group.h"
#include "pad_navigator.h"
#include "picture_loader.h"
#include "preview.h"
#include "startup_settings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextDocument>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tarvenor::ui {
namespace {

enum class Kind { Heading, Backdrop, List, Button, Frame, Option, Check, Image };

struct ControlDesign {
    const char* name;
    Kind kind;
    const char* parent; ///< frame name, or nullptr for the window
    const char* caption;
    int left, top, width, height; ///< twips
    int tab;                      ///< -1: never takes the focus
    QColor colour;                ///< background or button face; invalid for the default
    bool customPointer;
    bool enabled = true;
};

const QColor kNone;

// Creation order is stacking order: the preview backdrop and the picture lie under everything.
const std::array<ControlDesign, 29> kMainWindowDesign{{
    {"Label5", Kind::Backdrop, nullptr, "", 3600, 1200, 3015, 1935, 12, kLightYellow, true},
    {"Image1", Kind::Image, nullptr, "", 3600, 1200, 3015, 2055, -1, kNone, true},
    {"Label1", Kind::Heading, nullptr, "Drivers Found", 120, 720, 3255, 375, 0, kBlue, true},
    {"File1", Kind::List, nullptr, "", 120, 1080, 3255, 4155, 16, kLightYellow, false},
    {"Command1", Kind::Button, nullptr, "Run This Game", 600, 5640, 2415, 375, 10, kCyan, true},
    {"Label2", Kind::Heading, nullptr, "Preview", 3600, 720, 3015, 495, 2, kBlue, true},
    {"Label6", Kind::Heading, nullptr, "Joystick", 3600, 3960, 2775, 375, 20, kBlue, false},
    {"Frame3", Kind::Frame, nullptr, "Frame3", 3600, 4320, 2775, 1335, 21, kLightYellow, false},
    {"Check4", Kind::Check, "Frame3", "Use Joystick", 360, 240, 2175, 375, 23, kLightYellow, false},
    {"Command6", Kind::Button, "Frame3", "Select Joystick", 240, 720, 2295, 375, 22, kCyan, false},
    {"Label3", Kind::Heading, nullptr, "Resolution", 6840, 720, 2175, 495, 3, kBlue, true},
    {"Frame1", Kind::Frame, nullptr, "Frame1", 6840, 1080, 2175, 3975, 1, kLightYellow, true},
    {"Option1", Kind::Option, "Frame1", "Optimal", 0, 120, 2775, 375, 6, kLightYellow, true},
    {"Option2", Kind::Option, "Frame1", "320x200 ", 0, 840, 2775, 375, 7, kLightYellow, true},
    {"Option3", Kind::Option, "Frame1", "400x256 ", 0, 1560, 2775, 375, 8, kLightYellow, true},
    {"Option4", Kind::Option, "Frame1", "640x400 ", 0, 2280, 2775, 375, 9, kLightYellow, true},
    {"Option15", Kind::Option, "Frame1", "400x300 ", 0, 2880, 2175, 435, 13, kLightYellow, false},
    {"Option16", Kind::Option, "Frame1", "800x600 ", 0, 3360, 2175, 615, 14, kLightYellow, false},
    {"Check1", Kind::Check, nullptr, "Direct Draw", 6840, 5040, 2175, 375, 24, kLightYellow, false},
    {"Check2", Kind::Check, nullptr, "Scanlines", 6840, 5400, 2175, 375, 25, kLightYellow, false},
    {"Check5", Kind::Check, nullptr, "Windowed Mode", 6840, 5760, 2175, 375, 26, kLightYellow,
     false},
    {"Check6", Kind::Check, nullptr, "Hardware Stretch", 6840, 6120, 2175, 375, 27, kLightYellow,
     false},
    {"Label4", Kind::Heading, nullptr, "Sound", 9360, 720, 2055, 375, 5, kBlue, true},
    {"Frame2", Kind::Frame, nullptr, "Frame2", 9360, 1080, 2055, 2055, 4, kLightYellow, true},
    {"Check3", Kind::Check, "Frame2", "Enable Sound", 240, 240, 1575, 375, 19, kLightYellow, false,
     false},
    {"Command2", Kind::Button, "Frame2", "Select Soundcard", 120, 840, 1815, 375, 17, kLightCyan,
     false, false},
    {"Command3", Kind::Button, "Frame2", "Select Sound Rate", 120, 1440, 1815, 375, 18, kCyan,
     false, false},
    {"Command5", Kind::Button, nullptr, "Language", 10200, 5760, 1215, 375, 15, kCyan, false},
    {"Command4", Kind::Button, nullptr, "About", 10200, 6240, 1215, 375, 11, kCyan, false},
}};

constexpr std::array<const char*, 6> kResolutionControls{"Option1", "Option2",  "Option3",
                                                         "Option4", "Option15", "Option16"};
constexpr std::array<const char*, 6> kCheckControls{"Check1", "Check2", "Check3",
                                                    "Check4", "Check5", "Check6"};

QWidget* createControl(const ControlDesign& design, QWidget* parent)
{
    const QString caption = QString::fromUtf8(design.caption);
    QWidget* control = nullptr;
    switch (design.kind) {
    case Kind::Heading: {
        auto* label = new QLabel(caption, parent);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(designFont(QStringLiteral("Courier New"), 12, true));
        paintBackground(label, design.colour);
        paintText(label, Qt::white);
        control = label;
        break;
    }
    case Kind::Backdrop:
        control = new QLabel(parent);
        paintBackground(control, design.colour);
        break;
    case Kind::Image:
        control = new QLabel(parent);
        break;
    case Kind::List: {
        auto* list = new QListWidget(parent);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setTextElideMode(Qt::ElideNone);
        list->setUniformItemSizes(true);
        paintBackground(list, design.colour);
        control = list;
        break;
    }
    case Kind::Button: {
        auto* button = new QPushButton(caption, parent);
        paintButtonFace(button, design.colour);
        button->setAutoDefault(false);
        control = button;
        break;
    }
    case Kind::Frame: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::NoFrame);
        paintBackground(frame, design.colour);
        control = frame;
        break;
    }
    case Kind::Option:
        control = new QRadioButton(caption, parent);
        paintBackground(control, design.colour);
        break;
    case Kind::Check:
        control = new QCheckBox(caption, parent);
        paintBackground(control, design.colour);
        break;
    }
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setTextFormat(Qt::PlainText);
    control->setObjectName(QString::fromUtf8(design.name));
    control->setGeometry(twipsRect(design.left, design.top, design.width, design.height));
    control->setEnabled(design.enabled);
    control->setCursor(design.customPointer ? customPointer() : QCursor(Qt::ArrowCursor));
    if (design.tab < 0 || design.kind == Kind::Heading || design.kind == Kind::Backdrop
        || design.kind == Kind::Frame)
        control->setFocusPolicy(Qt::NoFocus);
    return control;
}

void assignCaptions(QWidget* window, CaptionWindow which, const Captions& captions)
{
    for (std::size_t row = 0; row < kCaptionTable.size(); ++row) {
        if (kCaptionTable[row].window == which)
            setCaption(window->findChild<QWidget*>(toQString(kCaptionTable[row].control)),
                       QString::fromStdString(captions[row]));
    }
}

} // namespace

MainWindow::MainWindow(std::filesystem::path programDir, ProcessStarter& starter)
    : m_context(std::move(programDir), starter)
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
    m_context.settings.setWriteFailureObserver([this](const WriteOutcome& failure) {
        // Once a run: a folder that refuses one save refuses the next one too.
        if (m_toldSettingsNotSaved)
            return;
        m_toldSettingsNotSaved = true;
        // During a Run the game starts first; the notice follows it.
        if (m_running)
            m_unsavedDuringRun = failure;
        else
            showNonBlockingMessage(this, settingsNotSavedNotice(failure));
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    std::vector<std::pair<int, QWidget*>> focusOrder;
    for (const ControlDesign& design : kMainWindowDesign) {
        QWidget* parent =
            design.parent ? findChild<QWidget*>(QString::fromUtf8(design.parent)) : this;
        QWidget* control = createControl(design, parent);
        if (control->focusPolicy() != Qt::NoFocus)
            focusOrder.emplace_back(design.tab, control);
    }
    std::sort(focusOrder.begin(), focusOrder.end());
    for (std::size_t i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1].second, focusOrder[i].second);

    m_gameList = findChild<QListWidget*>(QStringLiteral("File1"));
    m_preview = findChild<QLabel*>(QStringLiteral("Image1"));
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
    startDeclarations(m_context.run);
    if (const auto failure = setvar(m_context.settings, m_context.run)) {
        endProgramWithMessage(kSettingsReadError, *failure);
        return false;
    }
    if (!dolingua())
        return false;
    applyTransfer();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return true;
}

void MainWindow::games()
{
    for (const GameEntry& entry : kCatalogue) {
        const QString title = toQString(entry.title);
        m_gameList->insertItem(entry.position, title);
        // Long titles are cut by the list's width; the tip shows them whole.
        m_gameList->item(entry.position)->setToolTip(title);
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
    assignCaptions(this, CaptionWindow::MainWindow, *captions);
    // The chooser comes into being, hidden, when its captions are first set.
    assignCaptions(loadLanguageChooser(), CaptionWindow::LanguageChooser, *captions);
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
    SelectGame(m_context.run, m_gameList->currentRow());
    const bool shown =
        ShowPreview(m_context.run, m_context.programDir, [this](const std::filesystem::path& path) {
            const QImage picture = loadPicture(QFile::decodeName(path.c_str()));
            if (picture.isNull())
                return false;
            m_preview->setPixmap(QPixmap::fromImage(picture));
            m_preview->resize(picture.size());
            return true;
        });
    if (!shown) {
        m_preview->clear();
        m_preview->resize(0, 0);
    }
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
    // The game first: a changed option's save, synced to disk, cost 1 to 2 ms before the start.
    m_running = true;
    const StartResult result =
        runGame(m_context.run, launchControls(), m_context.settings, m_context.starter);
    m_running = false;
    if (!result.started) {
        showNonBlockingMessage(this, QString::fromStdString(result.failure));
    } else if (m_emulators.add(result, m_context.run.romname) && m_endNotifier == nullptr) {
        m_endNotifier = new QSocketNotifier(EmulatorRuns::notifier(), QSocketNotifier::Read, this);
        connect(m_endNotifier, &QSocketNotifier::activated, this, [this] { onEmulatorsEnded(); });
    }
    if (m_unsavedDuringRun) {
        showNonBlockingMessage(this, settingsNotSavedNotice(*m_unsavedDuringRun));
        m_unsavedDuringRun.reset();
    }
}

void MainWindow::onEmulatorsEnded()
{
    const std::vector<FinishedRun> ended = m_emulators.collectEnded();
    if (ended.empty())
        return;
    // Back from the game: the same title chosen, the list ready for the next one. First, so that
    // a message about the run stands above the window.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    m_gameList->setFocus(Qt::OtherFocusReason);
    for (const FinishedRun& run : ended) {
        if (runFailed(run.status))
            showNonBlockingMessage(this, QString::fromStdString(describeFailedRun(run)));
    }
}

void MainWindow::refreshRomMarks()
{
    if (m_romScanRunning) {
        m_romScanAgain = true;
        return;
    }
    m_romScanRunning = true;
    // Archives are read on a thread of Qt's pool: a slow disk or a large folder never holds the
    // window. The result comes back to this thread through the watcher.
    auto* scan =
        new QFutureWatcher<std::pair<std::filesystem::path, std::optional<RomMarks>>>(this);
    connect(scan, &QFutureWatcherBase::finished, this, [this, scan] {
        const auto& [roms, marks] = scan->result();
        applyRomMarks(marks, roms);
        scan->deleteLater();
        m_romScanRunning = false;
        if (std::exchange(m_romScanAgain, false))
            refreshRomMarks();
    });
    scan->setFuture(QtConcurrent::run([programDir = m_context.programDir] {
        const std::filesystem::path roms = romFolderFor(programDir, ::getenv("PATH"));
        return std::pair{roms, markGames(roms)};
    }));
}

void MainWindow::startPads()
{
    m_pads = new PadNavigator(this, m_gameList, m_runButton);
    // Without SDL the launcher is used as before, with the mouse and the keyboard.
    m_pads->start();
}

void MainWindow::applyRomMarks(const std::optional<RomMarks>& marks,
                               const std::filesystem::path& roms)
{
    // A muted title that still reads on the list's light yellow: 4.4:1.
    static const QColor kMissing(118, 118, 118);
    for (const GameEntry& entry : kCatalogue) {
        QListWidgetItem* item = m_gameList->item(entry.position);
        const QString title = toQString(entry.title);
        if (!marks) {
            item->setData(Qt::ForegroundRole, QVariant());
            item->setData(Qt::AccessibleDescriptionRole, QVariant());
            item->setToolTip(title);
            continue;
        }
        const RomMark& mark = marks->games[static_cast<std::size_t>(entry.position)];
        const QString text = QString::fromStdString(mark.text);
        item->setData(Qt::ForegroundRole, mark.found ? QVariant() : QVariant(kMissing));
        // Colour is never the only sign: screen readers hear the same words.
        item->setData(Qt::AccessibleDescriptionRole, text);
        // Plain text, one line each: the titles and the marks hold no markup.
        item->setToolTip(title + QLatin1Char('\n') + text);
    }
    // Watched: the roms folder (a set copied in or taken out), the folder above it (roms made or
    // removed), and each archive read (a copy that was still being written).
    if (m_romWatcher == nullptr) {
        m_romWatcher = new QFileSystemWatcher(this);
        m_romRescan = new QTimer(this);
        m_romRescan->setSingleShot(true);
        m_romRescan->setInterval(250);
        connect(m_romRescan, &QTimer::timeout, this, [this] { refreshRomMarks(); });
        connect(m_romWatcher, &QFileSystemWatcher::directoryChanged, m_romRescan,
                qOverload<>(&QTimer::start));
        connect(m_romWatcher, &QFileSystemWatcher::fileChanged, m_romRescan,
                qOverload<>(&QTimer::start));
    }
    QStringList paths;
    if (!roms.empty()) {
        paths << QFile::decodeName(roms.c_str()) << QFile::decodeName(roms.parent_path().c_str());
        for (const std::filesystem::path& source :
             marks ? marks->sources : std::vector<std::filesystem::path>{})
            paths << QFile::decodeName(source.c_str());
    }
    const QStringList watched = m_romWatcher->files() + m_romWatcher->directories();
    if (!watched.isEmpty())
        m_romWatcher->removePaths(watched);
    for (const QString& path : paths) {
        if (QFileInfo::exists(path))
            m_romWatcher->addPath(path);
    }
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    // Which games can play, and the pads, come once the first frame is on screen.
    if (!std::exchange(m_firstFramePainted, true)) {
        QTimer::singleShot(0, this, [this] {
            refreshRomMarks();
            startPads();
        });
    }
    QPainter painter(this);
    // Strips of few rows in plain rectangles: a larger or ragged area makes Qt split the colour
    // conversion across its thread pool, and the hand-over costs more than the conversion.
    constexpr int kStripRows = 64;
    for (const QRect& part : event->region() & m_background.rect()) {
        for (int top = part.top(); top <= part.bottom(); top += kStripRows) {
            const QRect strip(part.left(), top, part.width(),
                              std::min(kStripRows, part.bottom() + 1 - top));
            painter.setClipRect(strip);
            painter.drawImage(strip.topLeft(), m_background, strip);
        }
    }
    // Qt leaves the window to this paint: what no picture covers, all of it should the picture
    // be missing, gets the window colour.
    painter.setClipping(false);
    for (const QRect& part : event->region() - m_background.rect())
        painter.fillRect(part, palette().window());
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
