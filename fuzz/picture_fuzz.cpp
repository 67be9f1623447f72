// The picture loader on arbitrary file bytes: a picture or a null image, never a crash.
#include "platform_qt/picture_loader.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

// One temporary folder serves the whole run, and each input overwrites the same file in it; Qt
// removes the folder when the static is destroyed at exit.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The offscreen platform lets the QGuiApplication start where no display exists.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = folder().filePath(QStringLiteral("snap.gif"));
    // The temporary stream is flushed and closed at the end of this statement, before the loader
    // opens the file, and trunc makes each input replace the last one whole.
    std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const QImage picture = tarvenor::loadPicture(path);
    // A picture that is not null but has no area counts as a failure.
    if (!picture.isNull() && (picture.width() <= 0 || picture.height() <= 0))
        std::abort();
    return 0;
}
