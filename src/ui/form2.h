#pragma once

#include "dialog_window.h"

namespace tarvenor::ui {

/// The About box: logo, description, credit line and web address; OK puts it away.
class Form2 : public DialogWindow {
    Q_OBJECT
public:
    Form2();
};

} // namespace tarvenor::ui
