#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <string_view>

class QAbstractButton;
class QLabel;
class QWidget;

namespace tarvenor::ui {

/// Design positions are in twips; at 96 dots per inch 15 twips make one pixel.
constexpr int twips(int value)
{
    return (value + 7) / 15;
}

/// A design rectangle (left, top, width, height in twips) in pixels.
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

inline const QColor kLightYellow{255, 255, 192};
inline const QColor kLightCyan{128, 255, 255};
inline const QColor kCyan{0, 255, 255};
inline const QColor kBlue{0, 0, 255};
inline const QColor kLightGreen{192, 255, 192};

/// The title every message box of the launcher carries.
inline const QString kApplicationTitle = QStringLiteral("Tarvenor");

/// Fills a widget's background with a plain colour.
void paintBackground(QWidget* widget, const QColor& colour);

/// Sets a widget's text colour.
void paintText(QWidget* widget, const QColor& colour);

/// A push button whose face is painted in a colour.
void paintButtonFace(QAbstractButton* button, const QColor& colour);

/// Text of the core (UTF-8) as a Qt string.
inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// A font of the design: face, size in points, bold, italic.
QFont designFont(const QString& family, double points, bool bold = false, bool italic = false);

/// The look every window is designed for: the Fusion style and the classic 8 pt dialog font.
void applyDesignDefaults();

/// Makes the launcher's pictures available; called before any window is built.
void initResources();

/// One of the windows' own pictures by name ("chip", "logo"...), from the build's raw store.
QPixmap designPicture(const QString& name);

/// The same as an image over the program's memory, for pictures that are only ever painted.
QImage designImage(const QString& name);

/// The launcher's arrow pointer, shared by all its windows.
QCursor customPointer();

/// Gives every control of a dialog the standard pointer, so that the custom one shows over the
/// dialog's own surface only.
void useStandardPointerOnControls(QWidget* window);

/// Fixed single border with a close box and no minimize or maximize button; client size fixed.
void makeFixedWindow(QWidget* window, int widthTwips, int heightTwips);

/// The caption of a label or a button; the language file may set any text, empty included.
void setCaption(QWidget* control, const QString& caption);

/// The caption of a label or a button.
QString caption(const QWidget* control);

} // namespace tarvenor::ui
