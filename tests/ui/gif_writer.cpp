/*
 * Builds small GIF89a images in memory for tests. header writes the screen size, a 128-entry
 * palette and one image descriptor covering the whole picture. makeGif follows it with LZW data in
 * which every pixel is a literal code, split into length-prefixed sub-blocks. makeGifClaiming
 * reuses the same header but gives almost no image data.
 */
#include "gif_writer.h"

namespace tarvenor::test {
namespace {

// Writes little-endian, as GIF requires; bits above 16 are dropped.
void put16(QByteArray& out, int value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

QByteArray header(int width, int height)
{
    QByteArray out("GIF89a");
    put16(out, width);
    put16(out, height);
    out.append(static_cast<char>(0xF6)); // global colour table of 128 entries
    out.append('\0');
    out.append('\0');
    for (int i = 0; i < 128; ++i) {
        out.append(static_cast<char>((i * 37) & 0xFF));
        out.append(static_cast<char>((i * 91) & 0xFF));
        out.append(static_cast<char>((i * 53) & 0xFF));
    }
    out.append(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, width);
    put16(out, height);
    out.append('\0');
    return out;
}

} // namespace

QByteArray makeGif(int width, int height, const std::function<int(int, int)>& colourAt)
{
    // Minimum code size 7 gives 8-bit codes; a clear code before every 126 pixels keeps the
    // decoder's table from growing, so each pixel is one plain byte.
    constexpr int kClear = 128;
    constexpr int kEnd = 129;
    QByteArray codes;
    // Starting at 126 puts a clear code before the first pixel.
    int sinceClear = 126;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (sinceClear == 126) {
                codes.append(static_cast<char>(kClear));
                sinceClear = 0;
            }
            // Masking to 0–127 keeps a pixel byte from being read as the clear or end code.
            codes.append(static_cast<char>(colourAt(x, y) & 0x7F));
            ++sinceClear;
        }
    }
    codes.append(static_cast<char>(kEnd));

    QByteArray out = header(width, height);
    out.append(static_cast<char>(7));
    // Sub-blocks hold at most 255 bytes, so 300 codes give blocks of 255 and 45; the zero byte
    // after them ends the data.
    for (qsizetype pos = 0; pos < codes.size(); pos += 255) {
        const QByteArray block = codes.mid(pos, 255);
        out.append(static_cast<char>(block.size()));
        out.append(block);
    }
    out.append('\0');
    out.append(';');
    return out;
}

QByteArray makeGifClaiming(int width, int height)
{
    QByteArray out = header(width, height);
    out.append(static_cast<char>(7));
    // One two-byte block holding a clear code and the end code, so no pixels follow the claimed
    // size.
    out.append(static_cast<char>(2));
    out.append(static_cast<char>(128));
    out.append(static_cast<char>(1));
    out.append('\0');
    out.append(';');
    return out;
}

} // namespace tarvenor::test
