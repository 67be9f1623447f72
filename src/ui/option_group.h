#pragma once

#include <vector>

class QRadioButton;

namespace tarvenor::ui {

/// Makes the option buttons of one container behave as a group of option buttons on Windows:
/// Tab stops once in the group, at its checked button (or the first when none is), and the arrow
/// keys move the check itself through the group, wrapping at the ends.
void makeOptionGroup(std::vector<QRadioButton*> buttons);

} // namespace tarvenor::ui
