#include "picture_loader.h"

#include <QImageReader>

namespace tarvenor {

QImage loadPicture(const QString& path)
{
    QImageReader reader(path);
    reader.setAllocationLimit(kPictureAllocationLimitMb);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace tarvenor
