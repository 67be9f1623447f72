#pragma once

#include "platform/text/ascii.h"

#include <string>
#include <string_view>

namespace tarvenor {

/// An archive entry's or a file's name as ROM sets are matched: without its folders, A to Z
/// lowered.
inline std::string lowerBaseName(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return asciiLower(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace tarvenor
