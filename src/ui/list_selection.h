#pragma once

#include <functional>

class QListWidget;

namespace tarvenor::ui {

/// Calls onSelect for every click on a row (the same row again included) and for every move of
/// the selection by keyboard, once per gesture.
void onListSelection(QListWidget* list, std::function<void()> onSelect);

/// Keeps a freshly filled list without a selected row, also when it first gets the focus.
void startWithoutSelection(QListWidget* list);

} // namespace tarvenor::ui
