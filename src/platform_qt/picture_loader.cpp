#include "platform_qt/picture_loader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

/// Reads a picture from device; scaled down to fit box when box is valid.
QImage readPicture(QIODevice* device, QSize box)
{
    QImageReader reader(device);
    reader.setAllocationLimit(kPictureAllocationLimitMb);
    reader.setDecideFormatFromContent(true);
    if (box.isValid()) {
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > box.width() || size.height() > box.height())) {
            // A reader that can decode small (JPEG) does; the others are scaled after decoding,
            // still within the allocation limit.
            reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        }
    }
    QImage picture = reader.read();
    // A reader that knows no size before decoding: scaled afterwards.
    if (box.isValid() && !picture.isNull()
        && (picture.width() > box.width() || picture.height() > box.height()))
        picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QImage loadFile(const QString& path, QSize box)
{
    // Opened without blocking and kept only when it is a regular file: a FIFO or a device in a
    // picture's place would otherwise hold the window in open() or read().
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return readPicture(&file, box);
}

} // namespace

QImage loadPicture(const QString& path)
{
    return loadFile(path, QSize());
}

QImage loadPictureFitting(const QString& path, QSize box)
{
    return loadFile(path, box);
}

QImage decodePictureFitting(const QByteArray& bytes, QSize box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return readPicture(&buffer, box);
}

} // namespace tarvenor
