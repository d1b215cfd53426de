#pragma once

#include "core/result.h"
#include "imaging/look_table.h"

#include <QByteArrayView>
#include <QString>

namespace tc {

// Look files bigger than this are refused unread.
inline constexpr qint64 kMaxLookFileBytes = qint64(128) << 20;
// What every refused look file reports.
inline constexpr const char* kInvalidLookFile = "Invalid .cube file";
// The lattice size a look with a shaper or a domain other than 0..1 is baked into.
inline constexpr int kBakedLookSize = 33;

// _lutParseCube: a ".cube" text. LUT_3D_SIZE must be 2..129 and the table hold exactly size³
// finite colours. DOMAIN_MIN / DOMAIN_MAX (or LUT_3D_INPUT_RANGE) are honoured per channel, and a
// LUT_1D_SIZE shaper before the table is applied; either way the look is baked into a 33-point
// lattice. A file with only a 1D table becomes that curve on each channel.
Result<LookTable> parseCubeLook(QByteArrayView text);
// A ".3dl" text: an optional "Mesh <input bits> <output bits>" line or a line of the input
// lattice's points, then size³ rows of three integers with blue changing fastest; outputs are
// divided by the output depth (from the Mesh line, else the smallest of 10, 12 or 16 bits that
// holds them). Other words ("3DMESH", "LUT8", "gamma 1.0") are skipped.
Result<LookTable> parse3dlLook(QByteArrayView text);
// Reads and parses a chosen file: ".3dl" by its own reader, anything else as ".cube".
Result<LookTable> readLookFile(const QString& path);
// The name an imported look takes: the file name without its ".cube" or ".3dl" ending (any case),
// cut to 24 characters.
QString lookNameOf(const QString& fileName);

} // namespace tc
