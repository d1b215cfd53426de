#pragma once

#include "text/text_data.h"

#include <vector>

namespace tc {

struct EditorState;
class TextTool;

// What the Text Effects panel edits: working copies of the effect part of a text record,
// written into the record only by Apply.
struct TextEffectsDraft {
    TextFill fill;
    std::vector<TextOutline> outlines; // `_tfxOutlines`
    std::vector<TextShadow> shadows;   // `_tfxShadows`
    TextGlow glow;
    TextExtrusion extrusion{false, 8, "#333333", ExtrusionAngle::BottomRight};
    TextBevel bevel;
    TextInnerShadow innerShadow{false, 2, 2, 4, "#000000"};
    bool operator==(const TextEffectsDraft&) const = default;
};

// The panel's starting values from a record (older records get one outline or shadow from their
// single-effect fields), or solid `foreground` without a record.
TextEffectsDraft draftFromRecord(const TextData* record, const QString& foreground);
// "Reset All": solid white, no outlines or shadows, glow off; the rest stays.
void _tfxReset(TextEffectsDraft& draft);
// `record` with the draft written in, with the summaries and the defaults for values that
// cannot be used.
TextData withEffects(const TextData& record, const TextEffectsDraft& draft);
// "Apply to Text": commits an open editor, finds the active (or topmost) text layer, writes the
// draft and renders it again, records "Text Effects". False (with the message) without a text
// layer or when the render is refused.
bool _tfxApply(EditorState& state, TextTool& tool, const TextEffectsDraft& draft);

} // namespace tc
