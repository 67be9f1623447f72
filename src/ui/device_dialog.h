#pragma once

#include "core/settings/device_options.h"
#include "ui/dialog_window.h"
#include "ui/launcher_context.h"

#include <span>

class QRadioButton;

namespace tarvenor::ui {

/// Where an option button of a device dialog stands, in twips.
struct OptionPlace {
    const char* control;
    const char* caption; ///< only for buttons that no choice stands behind
    int left, top, width, height;
    bool enabled = true;
};

/// The design of one device dialog; the choices themselves come from the core tables.
struct DeviceDialogDesign {
    const char* window;
    const char* title;
    const char* icon;
    int widthTwips, heightTwips;
    const char* heading; ///< nullptr: no heading label
    int headingWidthTwips;
    std::span<const OptionPlace> options;
    const char* okCaption;
    int okLeft, okTop, okWidth, okHeight;
    const DeviceSetting& setting;
};

extern const DeviceDialogDesign kJoystickDialog;
extern const DeviceDialogDesign kSoundCardDialog;
extern const DeviceDialogDesign kSampleRateDialog;

/// Form4, Form5 and Form6: one group of option buttons and an OK button that stores the choice.
class DeviceDialog : public DialogWindow {
    Q_OBJECT
public:
    DeviceDialog(const DeviceDialogDesign& design, LauncherContext& context);

    /// OK: stores and sets the selected choice, if any, and hides the dialog.
    void onOkClicked();

private:
    const DeviceDialogDesign& m_design;
    LauncherContext& m_context;
    std::vector<QRadioButton*> m_choices;
};

} // namespace tarvenor::ui
