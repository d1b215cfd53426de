#pragma once

#include "core/composite_op.h"
#include "core/result.h"
#include "io/image_commands.h"

#include <QIODevice>
#include <QString>

#include <array>
#include <functional>

namespace tc {

struct EditorState;

// Blend modes and their PSD keys; any other operator is written as "norm".
struct PsdBlendKeyInfo {
    CompositeOp op;
    std::array<char, 4> key;
};
inline constexpr std::array<PsdBlendKeyInfo, 16> kPsdBlendKeys{{
    {CompositeOp::SourceOver, {'n', 'o', 'r', 'm'}}, {CompositeOp::Multiply, {'m', 'u', 'l', ' '}},
    {CompositeOp::Screen, {'s', 'c', 'r', 'n'}},     {CompositeOp::Overlay, {'o', 'v', 'e', 'r'}},
    {CompositeOp::Darken, {'d', 'a', 'r', 'k'}},     {CompositeOp::Lighten, {'l', 'i', 't', 'e'}},
    {CompositeOp::ColorDodge, {'d', 'i', 'v', ' '}}, {CompositeOp::ColorBurn, {'i', 'd', 'i', 'v'}},
    {CompositeOp::HardLight, {'h', 'L', 'i', 't'}},  {CompositeOp::SoftLight, {'s', 'L', 'i', 't'}},
    {CompositeOp::Difference, {'d', 'i', 'f', 'f'}}, {CompositeOp::Exclusion, {'s', 'm', 'u', 'd'}},
    {CompositeOp::Hue, {'h', 'u', 'e', ' '}},        {CompositeOp::Saturation, {'s', 'a', 't', ' '}},
    {CompositeOp::Color, {'c', 'o', 'l', 'r'}},      {CompositeOp::Luminosity, {'l', 'u', 'm', ' '}},
}};
std::array<char, 4> psdBlendKey(CompositeOp op);

// The document as a layered PSD: one record per layer that is not a group header, bottom first,
// named after it ("Layer" when unnamed), with its visibility, opacity and blend key. Each layer
// is rendered alone at opacity 1 and Normal, so its mask, quick effects and styles are in its
// pixels, and its record's bounds are the box of what shows, effects included, cut to the
// document. A clipped layer keeps the flag only when the layer below draws exactly its own
// pixels (no mask, effects, styles, and not clipped itself); otherwise the clip is in its pixels.
// Reads `state` only; returns the number of layers written. Any layer that cannot be rendered
// fails the whole write.
Result<int> writePsdExport(EditorState& state, QIODevice& out, const std::function<void(double)>& progress = {});

// Export as PSD: "Preparing PSD…", rendered and written on a worker from a snapshot (atomically,
// nothing written on failure), then "PSD exported — N layers" or "PSD export failed — check
// console" with the reason on standard error.
void exportAsPSD(EditorState& state, const QString& path);

// Import PSD (and every way a .psd file is opened): "Loading PSD file…" while the header is read
// on a worker, then "PSD: W×H, Nch — reading composite image…" while the merged image is read in
// pieces with progress; it opens as openImageFile opens a PSD. A file that does not open gives
// the reader's message ("Not a valid PSD file", "Only 8-bit PSD files are supported", …) or
// "PSD import failed: " and why, and leaves the document as it was.
void importPsdFile(EditorState& state, const QString& path, OpenInNewTab openInNewTab);

} // namespace tc
