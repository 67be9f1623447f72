#pragma once

#include <QtGlobal>

namespace tarvenor {

/// "TRP1": marks a picture in the launcher's raw form.
inline constexpr quint32 kRawPictureMagic = 0x31505254;

/// What precedes the pixels of a raw picture: 32-bit pixels, rows of width * 4 bytes.
struct RawPictureHeader {
    quint32 magic;
    quint32 width;
    quint32 height;
    quint32 format; ///< a QImage::Format with 32-bit pixels
};

} // namespace tarvenor
