#include "platform_qt/raw_picture.h"

#include "platform_qt/raw_picture_format.h"

#include <QResource>

#include <cstring>

namespace tarvenor {

QImage rawPicture(const QString& resourcePath)
{
    const QResource resource(resourcePath);
    RawPictureHeader header{};
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression
        || resource.size() < qint64(sizeof header))
        return {};
    std::memcpy(&header, resource.data(), sizeof header);
    const auto format = static_cast<QImage::Format>(header.format);
    const bool indexed = format == QImage::Format_Indexed8;
    const bool known =
        indexed || format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    if (header.magic != kRawPictureMagic || !known || header.width == 0 || header.width > 16384
        || header.height == 0 || header.height > 16384 || header.colours > (indexed ? 256u : 0u))
        return {};
    const qint64 tableBytes = qint64(header.colours) * 4;
    const qint64 rowBytes = rawRowBytes(header.width, indexed);
    if (resource.size() != qint64(sizeof header) + tableBytes + rowBytes * header.height)
        return {};

    const uchar* table = resource.data() + sizeof header;
    const uchar* pixels = table + tableBytes;
    QImage image(pixels, int(header.width), int(header.height), int(rowBytes), format);
    // Resource data is not promised to be aligned for 32-bit pixels; copy it when it is not.
    if (!indexed && reinterpret_cast<quintptr>(pixels) % alignof(quint32) != 0)
        image = image.copy();
    if (indexed) {
        // A full table: any index then names a colour, so painting never reads past it.
        QList<QRgb> colours(256, qRgb(0, 0, 0));
        std::memcpy(colours.data(), table, std::size_t(tableBytes));
        image.setColorTable(colours);
    }
    return image;
}

} // namespace tarvenor
