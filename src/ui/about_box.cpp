/*
 * Builds the About window: a black, fixed dialog with a logo picture, three plain-text labels in
 * their own colours and fonts, and an OK button. Every position is given in twips and turned into
 * pixels through twipsRect. OK hides the window instead of closing it, so the window stays loaded
 * with its state.
 */
#include "ui/about_box.h"

#include "ui/look.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace tarvenor::ui {
namespace {

// Makes one child label at a twip position, with its own background, text colour and font. The
// text is plain, so a caption is never read as markup. The label is returned so that a caller can
// adjust it further, as Label1's alignment is set below.
QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& place,
                 const QColor& textColour, const QColor& background, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(place);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    paintBackground(label, background);
    paintText(label, textColour);
    return label;
}

} // namespace

AboutBox::AboutBox()
    : DialogWindow(QStringLiteral("About Tarvenor..."), 6390, 4905, QStringLiteral("about"))
{
    setObjectName(QStringLiteral("Form2"));
    paintBackground(this, Qt::black);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setPixmap(designPicture(QStringLiteral("logo")));
    logo->setGeometry(twipsRect(1200, 360, 3810, 645));

    // Unlike the other labels, Label3's background is not black: it is the WindowText colour of
    // the window's palette as read at this point.
    addLabel(this, "Label3", QStringLiteral("A CPS-2 emulator front end for desktop PCs"),
             twipsRect(240, 1320, 5895, 855), QColor(0, 255, 0),
             palette().color(QPalette::WindowText),
             designFont(QStringLiteral("Courier New"), 9.75, true));
    addLabel(this, "Label1", QStringLiteral("Made by the Tarvenor team"),
             twipsRect(240, 2400, 7455, 1215), QColor(255, 255, 0), Qt::black,
             designFont(QStringLiteral("Arial"), 18, false, true))
        ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    addLabel(this, "Label2", QStringLiteral("tarvenor.example.org"),
             twipsRect(120, 3000, 6975, 495), QColor(255, 0, 0), Qt::black,
             designFont(QStringLiteral("Comic Sans MS"), 14.25));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(twipsRect(600, 3960, 5295, 615));
    ok->setFont(designFont(QStringLiteral("Courier New"), 11.25, true));
    ok->setAutoDefault(false);
    paintButtonFace(ok, kCyan);
    // hide sends no close event, so closeEvent never runs and the window is not unloaded; its
    // DialogSlot shows the same window again next time.
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
    useStandardPointerOnControls(this);
}

} // namespace tarvenor::ui
