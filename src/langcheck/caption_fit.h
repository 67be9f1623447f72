#pragma once

#include "langcheck/finding.h"

#include <string_view>
#include <vector>

namespace tarvenor::langcheck {

/// Builds the real windows with the language file, off screen, and reports each caption that is
/// wider than its control as designed, by how many pixels. Needs a QApplication; applies the
/// program's style and fonts to it.
std::vector<Finding> checkCaptionFit(std::string_view fileBytes);

} // namespace tarvenor::langcheck
