/*
 * Builds the main window's controls from a fixed table, one row per control, created in table
 * order. createControl turns a row into a widget of its kind with the row's caption, colour, twips
 * geometry, pointer and enabled state. buildMainWindowControls finds each row's parent by object
 * name among the window's children, so a frame's row must come before the rows placed in it.
 * Controls that can take the focus are collected with their tab numbers, sorted, and chained into
 * the tab order.
 */
#include "ui/main_window_design.h"

#include "ui/look.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace tarvenor::ui {
namespace {

// The widget a row makes: Heading is a centred label with white bold text, Backdrop and Image are
// bare labels, List a list widget, Frame a borderless frame, Option a radio button and Check a
// check box.
enum class Kind { Heading, Backdrop, List, Button, Frame, Option, Check, Image };

struct ControlDesign {
    const char* name;
    Kind kind;
    const char* parent; ///< frame name, or nullptr for the window
    const char* caption;
    // Relative to the parent: Check4 at 360, 240 lies inside Frame3, not at the window's corner;
    // twipsRect converts all four values.
    int left, top, width, height; ///< twips
    // Headings, backdrops and frames never take the focus either, whatever their number; the rest
    // are chained from the lowest number up.
    int tab;                      ///< -1: never takes the focus
    QColor colour;                ///< background or button face; invalid for the default
    bool customPointer;
    // Only rows that give an eleventh value (Check3, Command2, Command3) start disabled; a
    // disabled control still joins the tab chain.
    bool enabled = true;
};

// A default QColor is invalid; Image1 takes it, and its case paints no background anyway.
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

// Each kind gets its own widget and look; the steps after the switch then apply to every kind
// alike.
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
    // Captions come from the table and language files, so labels show them as plain text and never
    // as rich text.
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setTextFormat(Qt::PlainText);
    control->setObjectName(QString::fromUtf8(design.name));
    control->setGeometry(twipsRect(design.left, design.top, design.width, design.height));
    control->setEnabled(design.enabled);
    control->setCursor(design.customPointer ? customPointer() : QCursor(Qt::ArrowCursor));
    // Only focusable rows with a non-negative tab number keep their widget's own focus policy;
    // buildMainWindowControls reads that policy to decide who joins the tab chain.
    if (design.tab < 0 || design.kind == Kind::Heading || design.kind == Kind::Backdrop
        || design.kind == Kind::Frame)
        control->setFocusPolicy(Qt::NoFocus);
    return control;
}

} // namespace

// The table order fixes both parenthood and stacking: Label5 and Image1 come first so every later
// control lies above them.
void buildMainWindowControls(QWidget* window)
{
    std::vector<std::pair<int, QWidget*>> focusOrder;
    for (const ControlDesign& design : kMainWindowDesign) {
        // findChild searches all descendants by object name, so a frame's name must be unique and
        // its row must already be built.
        QWidget* parent =
            design.parent ? window->findChild<QWidget*>(QString::fromUtf8(design.parent)) : window;
        QWidget* control = createControl(design, parent);
        if (control->focusPolicy() != Qt::NoFocus)
            focusOrder.emplace_back(design.tab, control);
    }
    // The pairs sort by tab number; the table's numbers are distinct, so the pointers never
    // decide. The resulting chain starts Option1 (6), Option2 (7), Option3 (8), Option4 (9),
    // Command1 (10), Command4 (11), Option15 (13).
    std::sort(focusOrder.begin(), focusOrder.end());
    // Each control is linked to the next, so n focusable controls make n − 1 calls; fewer than two
    // make none.
    for (std::size_t i = 1; i < focusOrder.size(); ++i)
        QWidget::setTabOrder(focusOrder[i - 1].second, focusOrder[i].second);
}

} // namespace tarvenor::ui
