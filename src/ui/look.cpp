#include "ui/look.h"

#include "platform_qt/raw_picture.h"
#include "ui/focus_mark_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QStyleFactory>
#include <QWidget>

namespace tarvenor::ui {

void applyDesignDefaults()
{
    QApplication::setStyle(new FocusMarkStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    // The windows' sizes were laid out for the classic 8 pt sans-serif dialog font; Arial's
    // metrics come closest where that face is missing.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans")});
    font.setPointSize(8);
    QApplication::setFont(font);
}

void paintBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    // Buttons fill with their Button role by default; the design colour is the window colour.
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
}

void paintText(QWidget* widget, const QColor& colour)
{
    // Disabled controls keep the style's grey text.
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
}

void paintButtonFace(QAbstractButton* button, const QColor& colour)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::Window, colour);
    button->setPalette(palette);
}

QFont designFont(const QString& family, double points, bool bold, bool italic)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QPixmap designPicture(const QString& name)
{
    return QPixmap::fromImage(designImage(name));
}

QImage designImage(const QString& name)
{
    initResources();
    return rawPicture(QStringLiteral(":/pictures/") + name + QStringLiteral(".raw"));
}

QCursor customPointer()
{
    static const QCursor pointer(designPicture(QStringLiteral("pointer")), 1, 1);
    return pointer;
}

void useStandardPointerOnControls(QWidget* window)
{
    // Labels and pictures included: a control inherits its window's pointer in Qt, but on
    // Windows it shows its own, the standard arrow, unless it was given another.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setCursor(Qt::ArrowCursor);
}

void makeFixedWindow(QWidget* window, int widthTwips, int heightTwips)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(twips(widthTwips), twips(heightTwips));
}

void setCaption(QWidget* control, const QString& caption)
{
    if (auto* label = qobject_cast<QLabel*>(control)) {
        // Captions come from files: text, shown as it is, never markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(caption);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(caption);
}

QString caption(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return {};
}

} // namespace tarvenor::ui

// Resources live in the ui library; a static library has to register them itself.
static void registerPictures()
{
    Q_INIT_RESOURCE(raw_pictures);
}

namespace tarvenor::ui {

void initResources()
{
    static const bool once = (registerPictures(), true);
    (void)once;
}

} // namespace tarvenor::ui
