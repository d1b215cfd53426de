#pragma once

#include "core/surface.h"
#include "text/text_data.h"
#include "text/text_layout.h"

namespace tc {

// The painting half of a render. `record` has its effect lists and fill resolved (outlines,
// shadows and fill present).

// Every effect pass in order onto `out` (the layer surface of the layout's size): background,
// outer glow, shadows, outlines, extrusion, fill, bevel, inner shadow, image fill.
void paintTextPasses(Surface& out, const TextLayout& layout, const TextData& record);

// The circle path: all lines as one run around a circle of `radius` centred in `out`; outlines
// and a flat fill only.
void paintTextCircle(Surface& out, const TextLayout& layout, const TextData& record, double radius);

// A mask image as a project file may carry it: PNG, JPEG or WebP data URLs only, decoded within
// the decoders' size limits. Nothing for anything else.
std::optional<Surface> decodeMaskImage(const QString& dataUrl);
bool isAcceptedMaskImage(const QString& dataUrl);

} // namespace tc
