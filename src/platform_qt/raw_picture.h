#pragma once

#include <QImage>
#include <QString>

namespace tarvenor {

/// A picture that the build stored in raw form as a resource, shown straight from the program's
/// memory without decoding or copying. A null image when the resource is missing or malformed.
QImage rawPicture(const QString& resourcePath);

} // namespace tarvenor
