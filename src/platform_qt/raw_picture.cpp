#include "raw_picture.h"

#include "raw_picture_format.h"

#include <QResource>

#include <cstring>

namespace tarvenor {

QImage rawPicture(const QString& resourcePath)
{
    const QResource resource(resourcePath);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression
        || resource.size() < static_cast<qint64>(sizeof(RawPictureHeader)))
        return {};
    RawPictureHeader header{};
    std::memcpy(&header, resource.data(), sizeof header);
    const auto format = static_cast<QImage::Format>(header.format);
    const qint64 pixelBytes = qint64(header.width) * header.height * 4;
    if (header.magic != kRawPictureMagic || header.width == 0 || header.width > 16384
        || header.height == 0 || header.height > 16384
        || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        || resource.size() - qint64(sizeof header) != pixelBytes)
        return {};
    const uchar* pixels = resource.data() + sizeof header;
    const QImage image(pixels, int(header.width), int(header.height), int(header.width) * 4,
                       format);
    // Resource data is not promised to be aligned for 32-bit pixels; copy it when it is not.
    return reinterpret_cast<quintptr>(pixels) % alignof(quint32) == 0 ? image : image.copy();
}

} // namespace tarvenor
