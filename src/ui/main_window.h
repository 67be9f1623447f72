#pragma once

#include "core/runs/command_line.h"
#include "core/runs/history_notices.h"
#include "core/runs/play_history.h"
#include "core/settings/save_notices.h"
#include "ui/dialog_window.h"
#include "ui/launcher_context.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarvenor::ui {

class AboutBox;
class LanguageChooser;
class DeviceDialog;
class GameLibrary;
class GameListNotes;
class GameSessionEvents;
class PadKeyEvents;
class PreviewPane;
class RomMarkScan;

/// The main window: game list, preview, options and the buttons that run the emulator and open
/// the dialogs. Closing it ends the program.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(const LauncherFolders& folders, ProcessStarter& starter);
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

    /// The play history has been read once since the start, off the window's thread.
    bool historyRead() const { return m_history != nullptr; }

    /// Pads and sticks; null until the first frame is on screen.
    PadKeyEvents* padKeyEvents() const { return m_pads; }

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
    /// Connects the games in progress to the window, the pads and the ROM marks.
    void connectGames();
    /// Back from the games: the window in front, the list focused, the same title chosen.
    void comeBack();
    /// Shows the play history's notice that waits, once no game runs.
    void tellHistoryNotice();
    /// Starts the ROM marks and the pads, once the window is on screen.
    void startAfterFirstFrame();
    /// Starts listening to pads and sticks.
    void startPads();
    /// Shows on the run button's tip the command that a press would start now.
    void refreshRunTip();
    bool eventFilter(QObject* watched, QEvent* event) override;
    LaunchControls launchControls() const;
    /// The launcher's own words in the current language, as read with the captions.
    const Wording& wording() const { return m_wording; }
    LanguageChooser* createLanguageChooser();
    LanguageChooser* loadLanguageChooser();

    LauncherContext m_context;
    QImage m_background;
    QListWidget* m_gameList = nullptr;
    GameLibrary* m_library = nullptr; ///< the list's views: its places map to catalogue rows
    QPushButton* m_runButton = nullptr;
    SaveNotices m_saveNotices;
    HistoryNotices m_historyNotices;
    std::optional<std::string> m_historyNoticeWaiting; ///< told once no game runs
    /// The play history as last read, off the window's thread; none until the first read came.
    std::shared_ptr<const PlayHistory::Library> m_history;
    bool m_insideRun = false; ///< inside a Run: a settings notice waits until the start is done
    std::optional<std::string> m_unsavedDuringRun;
    std::unique_ptr<GameListNotes> m_notes;
    GameSessionEvents* m_games = nullptr;
    /// Read once per language choice, with the captions: a tip or a message reads no file.
    Wording m_wording;
    bool m_wordingShown = false; ///< the first language choice is made

    bool m_firstFramePainted = false;
    PadKeyEvents* m_pads = nullptr;
    RomMarkScan* m_romMarks = nullptr;
    PreviewPane* m_preview = nullptr; ///< Image1: the picture and where it came from
    std::array<QRadioButton*, 6> m_resolution{};
    std::array<QCheckBox*, 6> m_checks{};

    DialogSlot<AboutBox> m_aboutBox;
    DialogSlot<LanguageChooser> m_languageChooser;
    DialogSlot<DeviceDialog> m_joystickDialog;
    DialogSlot<DeviceDialog> m_soundCardDialog;
    DialogSlot<DeviceDialog> m_sampleRateDialog;
};

} // namespace tarvenor::ui
