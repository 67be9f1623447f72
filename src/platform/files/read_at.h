#pragma once

#include <cstddef>
#include <sys/types.h>

namespace tarvenor {

/// Reads up to size bytes of fd from offset, across short reads and signals; the number read,
/// fewer only at the end of the file or on an error.
std::size_t readAt(int fd, off_t offset, void* into, std::size_t size);

} // namespace tarvenor
