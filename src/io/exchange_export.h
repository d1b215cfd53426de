#pragma once

#include "core/result.h"
#include "io/image_format.h"

#include <QIODevice>
#include <QString>

namespace tc {

struct EditorState;

// The document flattened on white (transparency is lost) at `scale`, as a baseline RGB TIFF or
// as an SVG wrapping it as a PNG. Other formats are refused.
Result<void> writeFlattenedExport(EditorState& state, ImageFormat format, QIODevice& out, double scale = 1);

// The menu's exports: rendered and written on a worker, then "Exported as TIFF" or "Exported as
// SVG (rasterized PNG embedded)", or what failed.
void exportAsTiff(EditorState& state, const QString& path);
void exportAsSvg(EditorState& state, const QString& path);

} // namespace tc
