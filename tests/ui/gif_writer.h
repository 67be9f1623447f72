#pragma once

#include <QByteArray>

#include <functional>

namespace tarvenor::test {

/// A GIF of the given size whose pixel (x, y) has palette colour colourAt(x, y) (0 to 127).
/// Test pictures only: the image data is stored without compression.
QByteArray makeGif(int width, int height, const std::function<int(int, int)>& colourAt);

/// A GIF header that claims a huge picture and holds almost no data.
QByteArray makeGifClaiming(int width, int height);

} // namespace tarvenor::test
