#pragma once

class QWidget;

namespace tarvenor::ui {

/// Creates the main window's controls from its design table: names, kinds, captions, places in
/// twips, colours, pointers and the tab order. The controls are found by their design names.
void buildMainWindowControls(QWidget* window);

} // namespace tarvenor::ui
