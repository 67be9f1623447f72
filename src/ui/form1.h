#pragma once

#include "command_line.h"
#include "dialog_window.h"
#include "launcher_context.h"

#include <QImage>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarvenor::ui {

class Form2;
class Form3;
class DeviceDialog;

/// The main window: game list, preview, options and the buttons that run the emulator and open
/// the dialogs. Closing it ends the program.
class Form1 : public QWidget {
    Q_OBJECT
public:
    Form1(std::filesystem::path programDir, ProcessStarter& starter);
    ~Form1() override;

    /// The start-up sequence. False when a settings or language read ended the program.
    bool load();

    /// Reads the twenty captions of the current language file and puts them on their controls.
    bool dolingua();

    LauncherContext& context() { return m_context; }

    Form2* aboutBox() const;
    Form3* languageChooser() const;
    DeviceDialog* joystickDialog() const;
    DeviceDialog* soundCardDialog() const;
    DeviceDialog* sampleRateDialog() const;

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
    void onFile1Click();
    void onCommand1Click();
    LaunchControls launchControls() const;
    Form3* createLanguageChooser();
    Form3* loadLanguageChooser();

    LauncherContext m_context;
    QImage m_background;
    QListWidget* m_file1 = nullptr;
    QLabel* m_image1 = nullptr;
    std::array<QRadioButton*, 6> m_resolution{};
    std::array<QCheckBox*, 6> m_checks{};

    DialogSlot<Form2> m_form2;
    DialogSlot<Form3> m_form3;
    DialogSlot<DeviceDialog> m_form4;
    DialogSlot<DeviceDialog> m_form5;
    DialogSlot<DeviceDialog> m_form6;
};

} // namespace tarvenor::ui
