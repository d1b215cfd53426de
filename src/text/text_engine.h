#pragma once

#include "core/layer.h"
#include "core/result.h"
#include "text/text_data.h"

#include <QString>

namespace tc {

// Renders a text and its options into a new layer named "Text: " + the first 16 characters, at
// position 0, 0 for the caller to place, whose textData records every option of this render
// (effect lists resolved, summaries, padding). The effects are painted around the text inside a
// padding (textData->_effectPad) that the caller uses to place the glyphs. Empty text and text
// too large for a surface are refused. Reentrant; runs on any thread.
Result<Layer> _renderTextLayer(const QString& text, const TextData& options);

// Rebuilds a text layer from `options` (its record with a change laid over it): the layer takes
// the new surface and record and keeps its name, stack place, opacity, blend mode, mask, effects
// and styles. Its position moves by the change of padding, so the glyphs stay on the same
// document pixels. A refused render leaves the layer as it was. The caller records history.
Result<void> rerenderTextLayer(Layer& layer, const TextData& options);

} // namespace tc
