#pragma once

// Small images and hand-made file headers for the codec tests.

#include "core/surface.h"

#include <QByteArray>
#include <QColor>
#include <QSize>

#include <cstdint>
#include <string>
#include <vector>

namespace tc::test {

enum class Alpha { Opaque, Translucent, Varying };

// Smooth gradients with a little deterministic grain. Alpha is 255, 128..255, or 0..255.
Surface patternSurface(int w, int h, Alpha alpha);

QByteArray readTestFile(const std::string& relative);

void putBigEndian(QByteArray& bytes, qsizetype at, uint32_t value, int size);
void putLittleEndian(QByteArray& bytes, qsizetype at, uint32_t value, int size);
QByteArray littleEndian(uint32_t value, int size);

// Signature, IHDR (8-bit RGBA at the given size, correct CRC) and IEND, without pixels.
QByteArray pngHeaderOnly(uint32_t w, uint32_t h);

// One colour per frame from a four-colour palette; each frame covers the top-left `frame` of
// the screen, by default all of it.
QByteArray gifFile(int w, int h, const std::vector<QColor>& palette, const std::vector<int>& frameColours,
                   QSize frame = {});

// A little-endian TIFF with one IFD after `pixels` (which start at offset 8). Entries are
// (tag, SHORT or LONG values) and must come sorted by tag.
struct TiffEntry {
    uint16_t tag;
    bool isLong;
    std::vector<uint32_t> values;
};
QByteArray tiffFile(const std::vector<TiffEntry>& entries, const QByteArray& pixels);
inline constexpr uint32_t kTiffPixelOffset = 8;

} // namespace tc::test
