#pragma once

#include "core/settings/settings_file.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace tarvenor::ui {

/// Shows a message with an OK button; tests replace it to read and answer messages.
using MessageSink = std::function<void(QWidget* parent, const QString& text)>;

/// Replaces how messages are shown; an empty sink restores the message box.
void setMessageSink(MessageSink sink);

/// Replaces how the program ends after a fatal message; an empty function restores the real end.
void setProgramEnd(std::function<void(int code)> end);

/// Tells the user something went wrong; the program goes on.
void showMessage(QWidget* parent, const QString& text);

/// Tells the user something went wrong without blocking parent: one message window over parent,
/// which later texts join (the newest first, a few at most) while it is open.
void showNonBlockingMessage(QWidget* parent, const QString& text);

/// Shows message, logs detail on standard error, then ends the program at once.
void endProgramWithMessage(std::string_view message, std::string_view detail);

} // namespace tarvenor::ui
