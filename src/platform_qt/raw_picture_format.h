#pragma once

#include <QtGlobal>

namespace tarvenor {

/// "TRP1": marks a picture in the launcher's raw form.
inline constexpr quint32 kRawPictureMagic = 0x31505254;

/// What precedes a raw picture: then `colours` 32-bit table entries, then the rows, each
/// padded to a multiple of four bytes.
struct RawPictureHeader {
    quint32 magic;
    quint32 width;
    quint32 height;
    quint32 format;  ///< QImage::Format_RGB32, Format_ARGB32_Premultiplied or Format_Indexed8
    quint32 colours; ///< entries of the colour table, for Format_Indexed8 only
};

/// Bytes in one stored row.
inline constexpr qint64 rawRowBytes(quint32 width, bool indexed)
{
    return indexed ? (qint64(width) + 3) / 4 * 4 : qint64(width) * 4;
}

} // namespace tarvenor
