#include "ui/window_background.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace tarvenor::ui {

void paintWindowBackground(QWidget* window, const QRegion& region, const QImage& background)
{
    QPainter painter(window);
    // Strips of few rows in plain rectangles: a larger or ragged area makes Qt split the colour
    // conversion across its thread pool, and the hand-over costs more than the conversion.
    constexpr int kStripRows = 64;
    for (const QRect& part : region& background.rect()) {
        for (int top = part.top(); top <= part.bottom(); top += kStripRows) {
            const QRect strip(part.left(), top, part.width(),
                              std::min(kStripRows, part.bottom() + 1 - top));
            painter.setClipRect(strip);
            painter.drawImage(strip.topLeft(), background, strip);
        }
    }
    // Qt leaves the window to this paint: what no picture covers gets the window colour.
    painter.setClipping(false);
    for (const QRect& part : region - background.rect())
        painter.fillRect(part, window->palette().window());
}

} // namespace tarvenor::ui
