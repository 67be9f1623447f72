// Build step: turns a picture into the launcher's raw form, so that the first frame shows it
// without a decoder. Usage: raw_picture INPUT OUTPUT
#include "platform_qt/raw_picture_format.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: raw_picture INPUT OUTPUT\n");
        return 2;
    }
    QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "raw_picture: cannot read %s\n", argv[1]);
        return 1;
    }
    // A picture of 256 colours or fewer stays indexed: a quarter of the memory, and painting
    // converts it row by row. Others keep the layout that painting is fastest with.
    if (picture.format() != QImage::Format_Indexed8) {
        // Stored indexed only when that keeps every pixel exactly.
        const QImage indexed =
            picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        if (indexed.convertToFormat(picture.format()) == picture)
            picture = indexed;
    }
    if (picture.format() != QImage::Format_Indexed8)
        picture = picture.convertToFormat(
            picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const QList<QRgb> colours = picture.colorTable();
    const tarvenor::RawPictureHeader header{
        tarvenor::kRawPictureMagic, static_cast<quint32>(picture.width()),
        static_cast<quint32>(picture.height()), static_cast<quint32>(picture.format()),
        static_cast<quint32>(colours.size())};
    const qsizetype tableBytes = colours.size() * qsizetype(sizeof(QRgb));
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(reinterpret_cast<const char*>(&header), sizeof header) != sizeof header
        || out.write(reinterpret_cast<const char*>(colours.constData()), tableBytes) != tableBytes
        || out.write(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes())
               != picture.sizeInBytes()) {
        std::fprintf(stderr, "raw_picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
