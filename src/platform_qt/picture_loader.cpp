#include "platform_qt/picture_loader.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {

QImage loadPicture(const QString& path)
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
    QImageReader reader(&file);
    reader.setAllocationLimit(kPictureAllocationLimitMb);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace tarvenor
