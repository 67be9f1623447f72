#include "ui/focus_mark_style.h"

#include <QPainter>
#include <QStyleOption>

#include <cmath>

namespace tarvenor::ui {
namespace {

/// Relative luminance as the contrast rules of WCAG define it.
double luminance(const QColor& colour)
{
    auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
           + 0.0722 * linear(colour.blueF());
}

} // namespace

QColor focusMarkColour(const QColor& background)
{
    const double light = luminance(background);
    // Contrast with black is (L + 0.05) / 0.05, with white 1.05 / (L + 0.05).
    return (light + 0.05) * (light + 0.05) >= 0.05 * 1.05 ? QColor(Qt::black) : QColor(Qt::white);
}

FocusMarkStyle::FocusMarkStyle(QStyle* base) : QProxyStyle(base) {}

void FocusMarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const
{
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QColor background = option->palette.color(QPalette::Window);
    if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
        focus && focus->backgroundColor.isValid())
        background = focus->backgroundColor;
    painter->save();
    // Every other pixel, as the platform's own focus rectangle.
    QPen pen(focusMarkColour(background), 1);
    pen.setDashPattern({1.0, 1.0});
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace tarvenor::ui

namespace tarvenor::ui {

void FocusMarkStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // Fusion draws a push button's focus into its border colour alone; the rectangle goes
    // inside the face, round the caption, as on the platform.
    if (element != CE_PushButton || !(option->state & State_HasFocus))
        return;
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(*option);
    constexpr int kInset = 3;
    focus.rect = option->rect.adjusted(kInset, kInset, -kInset, -kInset);
    focus.backgroundColor = option->palette.color(QPalette::Button);
    drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
}

} // namespace tarvenor::ui
