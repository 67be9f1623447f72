#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace tarvenor {

/// Largest decoded picture accepted, in megabytes: far above any preview, far below what a
/// forged header could claim.
inline constexpr int kPictureAllocationLimitMb = 64;

/// Decodes a picture file; a null image when it is missing, broken, or too large to decode.
QImage loadPicture(const QString& path);

/// Decodes a picture file scaled down to fit box, keeping its shape; a picture that fits already
/// keeps its size. A null image as loadPicture gives one.
QImage loadPictureFitting(const QString& path, QSize box);

/// The same for a picture's bytes (a file read from a pack).
QImage decodePictureFitting(const QByteArray& bytes, QSize box);

} // namespace tarvenor
