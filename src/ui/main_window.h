#pragma once

#include "command_line.h"
#include "dialog_window.h"
#include "emulator_runs.h"
#include "launcher_context.h"
#include "rom_marks.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QFileSystemWatcher;
class QRadioButton;
class QSocketNotifier;
class QTimer;

namespace tarvenor::ui {

class AboutBox;
class LanguageChooser;
class DeviceDialog;
class PadNavigator;

/// The main window: game list, preview, options and the buttons that run the emulator and open
/// the dialogs. Closing it ends the program.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(std::filesystem::path programDir, ProcessStarter& starter);
    ~MainWindow() override;

    /// The start-up sequence. False when a settings or language read ended the program.
    bool load();

    /// Reads the twenty captions of the current language file and puts them on their controls.
    bool dolingua();

    LauncherContext& context() { return m_context; }

    AboutBox* aboutBox() const;
    LanguageChooser* languageChooser() const;
    DeviceDialog* joystickDialog() const;
    DeviceDialog* soundCardDialog() const;
    DeviceDialog* sampleRateDialog() const;

    /// Pads and sticks; null until the first frame is on screen.
    PadNavigator* padNavigator() const { return m_pads; }

    /// Opens a dialog the way its button does; the sound dialogs have no enabled button.
    void openSoundCardDialog();
    void openSampleRateDialog();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void games();
    void applyTransfer();
    void onGameChosen();
    void onRunClicked();
    /// Hears how the emulators it started ended: says why a failed one failed, and comes back
    /// to the front with the game still chosen.
    void onEmulatorsEnded();
    /// Works out, away from the window's thread, which games' ROM sets are in the roms folder
    /// beside the emulator, and marks the titles; again whenever that folder changes.
    void refreshRomMarks();
    /// Starts listening to pads and sticks, once the window is on screen.
    void startPads();
    void applyRomMarks(const std::optional<RomMarks>& marks, const std::filesystem::path& roms);
    /// Shows on the run button's tip the command that a press would start now.
    void refreshRunTip();
    bool eventFilter(QObject* watched, QEvent* event) override;
    LaunchControls launchControls() const;
    LanguageChooser* createLanguageChooser();
    LanguageChooser* loadLanguageChooser();

    LauncherContext m_context;
    QImage m_background;
    QListWidget* m_gameList = nullptr;
    QPushButton* m_runButton = nullptr;
    bool m_toldSettingsNotSaved = false;
    bool m_running = false; ///< inside a Run: a settings notice waits until the start is done
    std::optional<WriteOutcome> m_unsavedDuringRun;

    EmulatorRuns m_emulators;
    QSocketNotifier* m_endNotifier = nullptr;

    bool m_firstFramePainted = false;
    PadNavigator* m_pads = nullptr;
    bool m_romScanRunning = false;
    bool m_romScanAgain = false;
    QFileSystemWatcher* m_romWatcher = nullptr;
    QTimer* m_romRescan = nullptr;
    QLabel* m_preview = nullptr;
    std::array<QRadioButton*, 6> m_resolution{};
    std::array<QCheckBox*, 6> m_checks{};

    DialogSlot<AboutBox> m_aboutBox;
    DialogSlot<LanguageChooser> m_languageChooser;
    DialogSlot<DeviceDialog> m_joystickDialog;
    DialogSlot<DeviceDialog> m_soundCardDialog;
    DialogSlot<DeviceDialog> m_sampleRateDialog;
};

} // namespace tarvenor::ui
