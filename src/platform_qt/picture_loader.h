#pragma once

#include <QImage>
#include <QString>

namespace tarvenor {

/// Largest decoded picture accepted, in megabytes: far above any preview, far below what a
/// forged header could claim.
inline constexpr int kPictureAllocationLimitMb = 64;

/// Decodes a picture file; a null image when it is missing, broken, or too large to decode.
QImage loadPicture(const QString& path);

} // namespace tarvenor
