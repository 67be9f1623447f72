#pragma once

#include "langcheck/finding.h"

#include <string_view>
#include <vector>

namespace tarvenor::langcheck {

/// The decoding the launcher applies to a language file's values.
std::string_view describeEncoding(std::string_view fileBytes);

/// Everything that can be told of a language file from its bytes alone: missing and unknown
/// keys, values that would be cut or lose blanks, access-key ampersands, and text that looks
/// mis-decoded. The first finding is always a note naming the encoding.
std::vector<Finding> lintLanguageFile(std::string_view fileBytes);

/// The known caption key nearest to key (letter case ignored), or "" when none is close.
std::string_view nearestCaptionKey(std::string_view key);

} // namespace tarvenor::langcheck
