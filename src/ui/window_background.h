#pragma once

#include <QImage>
#include <QRegion>

class QWidget;

namespace tarvenor::ui {

/// Paints region of window with its background picture, and what the picture does not cover
/// (all of it, should the picture be missing) with the window colour. For a window that is
/// painted whole by its own paint event (Qt::WA_OpaquePaintEvent).
void paintWindowBackground(QWidget* window, const QRegion& region, const QImage& background);

} // namespace tarvenor::ui
