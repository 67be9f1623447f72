#pragma once

#include "ui/dialog_window.h"

namespace tarvenor::ui {

/// The About box: logo, description, credit line and web address; OK puts it away.
class AboutBox : public DialogWindow {
    Q_OBJECT
public:
    AboutBox();
};

} // namespace tarvenor::ui
