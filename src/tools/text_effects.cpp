/*
 * Translates between a text layer's record and the Text Effects panel's working draft, and writes
 * a finished draft back into a layer. draftFromRecord seeds the draft from a record's fill, effect
 * lists and optional effect blocks, and _tfxReset clears only part of it. withEffects builds a new
 * record from a draft, substituting defaults for unusable numbers and deriving the single-effect
 * fields from the first outline and shadow. _tfxApply commits any open editor before choosing its
 * target, then re-renders that layer and records one history entry.
 */
#include "tools/text_effects.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "text/text_engine.h"
#include "tools/text_tool.h"

#include <cmath>

namespace tc {
namespace {

double orDefault(double v, double fallback)
{
    // Zero and non-finite both count as unset, so orDefault(0, 4) and orDefault(NaN, 4) give 4,
    // while orDefault(-1, 4) keeps -1.
    return std::isfinite(v) && v != 0 ? v : fallback;
}

} // namespace

TextEffectsDraft draftFromRecord(const TextData* record, const QString& foreground)
{
    TextEffectsDraft d;
    if (!record) {
        d.fill = TextFill{TextFillType::Solid, foreground};
        return d;
    }
    const TextData& r = *record;
    // A record without its own fill is shown as a solid fill of its plain colour, or white when
    // that is unset too.
    d.fill = r.fill ? *r.fill : TextFill{TextFillType::Solid, r.color.value_or("#ffffff")};
    d.outlines = effectiveOutlines(r);
    d.shadows = effectiveShadows(r);
    d.glow = r.glow;
    // Blocks the record lacks leave the draft's own defaults in place.
    if (r.extrusion)
        d.extrusion = *r.extrusion;
    if (r.bevel)
        d.bevel = *r.bevel;
    if (r.innerShadow) {
        // X and Y keep a stored 0; blur falls back to its default.
        d.innerShadow = *r.innerShadow;
        d.innerShadow.blur = orDefault(d.innerShadow.blur, 4);
    }
    return d;
}

void _tfxReset(TextEffectsDraft& draft)
{
    draft.fill = TextFill{TextFillType::Solid, "#ffffff"};
    draft.outlines.clear();
    draft.shadows.clear();
    // Only the flag is cleared, so glow blur, colour and spread come back unchanged when glow is
    // switched on again.
    draft.glow.enabled = false;
}

TextData withEffects(const TextData& record, const TextEffectsDraft& d)
{
    TextData r = record;
    if (d.fill.type == TextFillType::Solid) {
        r.fill = TextFill{TextFillType::Solid, d.fill.color};
        // The plain colour is kept in step with a solid fill, so either field gives the same
        // colour.
        r.color = d.fill.color;
    } else {
        TextFill f = d.fill;
        // A non-solid fill is kept whole except for a non-finite angle, which becomes 0.
        f.angle = std::isfinite(f.angle) ? f.angle : 0;
        r.fill = f;
    }
    r.outlines = d.outlines;
    // The single-effect fields mirror the first list entry, or fall to width 0 and black when the
    // list is empty. For example, outlines {6, red}, {2, blue} give strokeWidth 6 in red.
    r.strokeWidth = d.outlines.empty() ? 0 : d.outlines.front().size;
    r.strokeColor = d.outlines.empty() ? "#000000" : d.outlines.front().color;
    r.shadows = d.shadows;
    r.shadowBlur = d.shadows.empty() ? 0 : d.shadows.front().blur;
    r.shadowColor = d.shadows.empty() ? "#000000" : d.shadows.front().color;
    // Extrusion depth 0 is kept and only a non-finite depth becomes 8, unlike bevel depth and
    // softness, inner-shadow blur and glow, where 0 also takes the default.
    r.extrusion = TextExtrusion{d.extrusion.enabled, std::isfinite(d.extrusion.depth) ? d.extrusion.depth : 8,
                                d.extrusion.color, d.extrusion.angle};
    r.bevel = TextBevel{d.bevel.enabled, d.bevel.style, orDefault(d.bevel.depth, 2), orDefault(d.bevel.softness, 1)};
    // Inner-shadow offsets keep 0 and negatives; only non-finite offsets become 2.
    r.innerShadow = TextInnerShadow{d.innerShadow.enabled, std::isfinite(d.innerShadow.x) ? d.innerShadow.x : 2,
                                    std::isfinite(d.innerShadow.y) ? d.innerShadow.y : 2, orDefault(d.innerShadow.blur, 4),
                                    d.innerShadow.color};
    r.glow = TextGlow{d.glow.enabled, orDefault(d.glow.blur, 15), d.glow.color, orDefault(d.glow.spread, 3)};
    return r;
}

bool _tfxApply(EditorState& state, TextTool& tool, const TextEffectsDraft& draft)
{
    // Committing first turns typed text into a layer, which may then be the one picked below.
    tool.commit(state, CommitWait::No);
    // This may select the topmost text layer when the active layer is not text.
    const int i = activeOrTopTextLayer(state);
    if (i < 0) {
        toast(state, "Create some text first, then apply effects");
        return false;
    }
    Layer& l = state.layers[size_t(i)];
    // The draft is written into a copy of the record; a refused render shows the engine's message
    // and records no history entry.
    if (const auto done = rerenderTextLayer(l, withEffects(*l.textData, draft)); !done) {
        toast(state, QString::fromStdString(done.error().message));
        return false;
    }
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    pushHistory(state, "Text Effects");
    toast(state, "Text effects applied");
    return true;
}

} // namespace tc
