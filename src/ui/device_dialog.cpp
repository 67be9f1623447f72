/*
 * Describes three device dialogs (joystick, sound card and sound rate) as data, and builds any of
 * them with one DeviceDialog class. Each design gives the window size, an optional heading, the OK
 * button and one OptionPlace per option button, all in twips. The constructor makes the option
 * buttons, collects the enabled ones in m_choices and sets the tab order. onOkClicked turns the
 * checked states into one flag per enabled option and hands them to confirmDeviceChoice along with
 * the context's run and settings.
 */
#include "ui/device_dialog.h"

#include "ui/look.h"
#include "ui/option_group.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <array>

namespace tarvenor::ui {
namespace {

// An option with no caption of its own shows setting.choices at the same index, so choices 0 to 9
// of kJoystickSetting must exist. The two disabled buttons come last, which keeps each m_choices
// index equal to its choice index.
constexpr std::array<OptionPlace, 12> kJoystickPlaces{{
    {"Option1", nullptr, 120, 240, 2775, 495},
    {"Option2", nullptr, 120, 720, 2775, 495},
    {"Option3", nullptr, 120, 1200, 2775, 495},
    {"Option4", nullptr, 120, 1680, 2775, 495},
    {"Option5", nullptr, 120, 2160, 2775, 495},
    {"Option6", nullptr, 3360, 240, 2895, 495},
    {"Option7", nullptr, 3360, 720, 2895, 495},
    {"Option8", nullptr, 3360, 1200, 2895, 495},
    {"Option9", nullptr, 3360, 1680, 2895, 495},
    {"Option10", nullptr, 3360, 2160, 2895, 495},
    // Shown for the pads the emulator does not drive yet; never a choice.
    {"Option11", "HotRod", 120, 2640, 2775, 495, false},
    {"Option12", "HotRod SE", 3360, 2640, 2895, 495, false},
}};

// All seven places are enabled and take their captions from kSoundCardSetting, so that setting
// needs at least seven choices.
constexpr std::array<OptionPlace, 7> kSoundCardPlaces{{
    {"Option1", nullptr, 120, 720, 1695, 495},
    {"Option2", nullptr, 120, 1200, 1695, 495},
    {"Option3", nullptr, 120, 1680, 2055, 495},
    {"Option4", nullptr, 120, 2160, 2775, 495},
    {"Option5", nullptr, 120, 2640, 1695, 495},
    {"Option6", nullptr, 120, 3120, 2295, 495},
    {"Option7", nullptr, 120, 3720, 2175, 375},
}};

constexpr std::array<OptionPlace, 3> kSampleRatePlaces{{
    {"Option1", nullptr, 120, 720, 2175, 495},
    {"Option2", nullptr, 120, 1200, 2175, 495},
    {"Option3", nullptr, 120, 1680, 2175, 495},
}};

} // namespace

// No heading here, so headingWidthTwips is never read. OK sits at 3360, below the last option row,
// which ends at 2640 + 495 = 3135.
const DeviceDialogDesign kJoystickDialog{
    .window = "Form4",
    .title = "Select Joystick",
    .icon = "chip",
    .widthTwips = 6540,
    .heightTwips = 4065,
    .heading = nullptr,
    .headingWidthTwips = 0,
    .options = kJoystickPlaces,
    .okCaption = "OK",
    .okLeft = 240,
    .okTop = 3360,
    .okWidth = 6135,
    .okHeight = 615,
    .setting = kJoystickSetting,
};
// The OK button's top, 4320, lies below Option7, which ends at 3720 + 375 = 4095.
const DeviceDialogDesign kSoundCardDialog{
    .window = "Form5",
    .title = "Sound Card Select",
    .icon = "dish",
    .widthTwips = 2865,
    .heightTwips = 4905,
    .heading = "Choose your Sound Card",
    .headingWidthTwips = 3495,
    .options = kSoundCardPlaces,
    .okCaption = "Okay",
    .okLeft = 120,
    .okTop = 4320,
    .okWidth = 2415,
    .okHeight = 495,
    .setting = kSoundCardSetting,
};
const DeviceDialogDesign kSampleRateDialog{
    .window = "Form6",
    .title = "Select Sound Rate",
    .icon = "gear",
    .widthTwips = 2415,
    .heightTwips = 2985,
    .heading = "Choose Sound Rate",
    .headingWidthTwips = 2295,
    .options = kSampleRatePlaces,
    .okCaption = "Okay",
    .okLeft = 120,
    .okTop = 2400,
    .okWidth = 2175,
    .okHeight = 495,
    .setting = kSoundRateSetting,
};

DeviceDialog::DeviceDialog(const DeviceDialogDesign& design, LauncherContext& context)
    : DialogWindow(QString::fromUtf8(design.title), design.widthTwips, design.heightTwips,
                   QString::fromUtf8(design.icon)),
      m_design(design), m_context(context)
{
    setObjectName(QString::fromUtf8(design.window));
    const QPalette system = palette();
    // The background uses the active HighlightedText colour of the palette, read before any child
    // exists.
    paintBackground(this, system.color(QPalette::Active, QPalette::HighlightedText));

    if (design.heading) {
        auto* heading = new QLabel(QString::fromUtf8(design.heading), this);
        heading->setTextFormat(Qt::PlainText);
        heading->setObjectName(QStringLiteral("Label1"));
        heading->setGeometry(twipsRect(120, 120, design.headingWidthTwips, 375));
        heading->setFont(designFont(QStringLiteral("MS Sans Serif"), 9.75, true));
    }

    QWidget* previous = nullptr;
    // OK is made before the option buttons but placed after them, and raise() brings it back above
    // those later siblings.
    auto* ok = new QPushButton(QString::fromUtf8(design.okCaption), this);
    std::vector<QRadioButton*> disabled;
    for (std::size_t i = 0; i < design.options.size(); ++i) {
        const OptionPlace& place = design.options[i];
        // Only places that carry their own caption may go beyond the setting's choices.
        const QString caption = place.caption ? QString::fromUtf8(place.caption)
                                              : toQString(design.setting.choices[i].caption);
        auto* option = new QRadioButton(caption, this);
        option->setObjectName(QString::fromUtf8(place.control));
        option->setGeometry(twipsRect(place.left, place.top, place.width, place.height));
        option->setEnabled(place.enabled);
        paintBackground(option, system.color(QPalette::Base));
        paintText(option, system.color(QPalette::Text));
        // Disabled buttons stay out of m_choices and out of the option group. They join the tab
        // chain only after OK.
        if (place.enabled) {
            m_choices.push_back(option);
            if (previous)
                setTabOrder(previous, option);
            previous = option;
        } else {
            disabled.push_back(option);
        }
    }
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(twipsRect(design.okLeft, design.okTop, design.okWidth, design.okHeight));
    ok->setAutoDefault(false);
    paintButtonFace(ok, kCyan);
    ok->raise();
    setTabOrder(previous, ok);
    previous = ok;
    for (QRadioButton* option : disabled) {
        setTabOrder(previous, option);
        previous = option;
    }
    makeOptionGroup(m_choices);
    useStandardPointerOnControls(this);
    connect(ok, &QPushButton::clicked, this, [this] { onOkClicked(); });
}

void DeviceDialog::onOkClicked()
{
    // This buffer has kJoystickTypes.size() entries, and the span handed on covers
    // m_choices.size() of them. A dialog's count of enabled options must therefore fit in this
    // buffer.
    std::array<bool, kJoystickTypes.size()> states{};
    for (std::size_t i = 0; i < m_choices.size() && i < states.size(); ++i)
        states[i] = m_choices[i]->isChecked();
    // Example: in the joystick dialog with Option3 checked, the span is ten flags with only index
    // 2 true.
    confirmDeviceChoice(m_design.setting, std::span<const bool>(states.data(), m_choices.size()),
                        m_context.run, m_context.settings);
    // The dialog is hidden, not closed, so it keeps its selection for the next opening.
    hide();
}

} // namespace tarvenor::ui
