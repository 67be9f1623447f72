#pragma once

#include <QProxyStyle>

namespace tarvenor::ui {

/// A classic desktop marks the focused control with a dotted rectangle; the Fusion style only
/// tints a button's border, which a cyan face all but hides. This draws the rectangle on
/// every control that has the focus, black or white, whichever stands out more from what lies
/// under it.
class FocusMarkStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit FocusMarkStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

/// Black or white, whichever contrasts more with background.
QColor focusMarkColour(const QColor& background);

} // namespace tarvenor::ui
