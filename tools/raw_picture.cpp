// Build step: turns a picture into the launcher's raw form, so that the first frame shows it
// without a decoder. Usage: raw_picture INPUT OUTPUT
#include "raw_picture_format.h"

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
    // Opaque pictures keep the layout that painting onto a window is fastest with.
    picture = picture.convertToFormat(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const tarvenor::RawPictureHeader header{
        tarvenor::kRawPictureMagic, static_cast<quint32>(picture.width()),
        static_cast<quint32>(picture.height()), static_cast<quint32>(picture.format())};
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(reinterpret_cast<const char*>(&header), sizeof header) != sizeof header
        || out.write(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes())
               != picture.sizeInBytes()) {
        std::fprintf(stderr, "raw_picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
