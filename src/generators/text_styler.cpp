/*
 * Hands the text styler's finished picture to the editor and supplies the small helpers its dialog
 * uses: the font lists, the text actually drawn, the canvas size, the status line and the export
 * file name. Rendering happens elsewhere; one of the four outputs then takes the full-size
 * Surface. Apply to Layer falls back to Add as Layer when there is no origin, and Add as Layer
 * falls back to New Document when no document is open. `_tsPrefillFromLayer` copies a text layer's
 * style into the settings. `tsOriginPresent` guards Apply by checking that the remembered index
 * still holds the remembered layer id. `TextStylerState::loadedFonts` stops a family from being
 * requested twice.
 */
#include "generators/text_styler.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/effect_reach.h"
#include "core/history.h"
#include "core/tabs.h"
#include "io/image_codec.h"
#include "io/save_file.h"
#include "text/font_source.h"

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

// Family names offered by the dialog, grouped by `kFontGroups`; `tsFontListed` compares against
// these exact strings.
constexpr const char* kDisplayFonts[] = {
    "Anton",     "Bungee",  "Impact",        "Black Ops One", "Arial Black",   "Russo One",  "Bebas Neue", "Oswald",
    "Righteous", "Monoton", "Alfa Slab One", "Abril Fatface", "Fjalla One",    "Teko",       "Audiowide",  "Orbitron",
};
constexpr const char* kScriptFonts[] = {"Permanent Marker", "Lobster", "Pacifico", "Caveat", "Dancing Script", "Satisfy"};
constexpr const char* kSystemFonts[] = {"Georgia", "Courier New"};

// Each group's span is built from its array, so it carries that array's length and needs no
// separate count.
constexpr TsFontGroup kFontGroups[] = {
    {"Display / Bold", kDisplayFonts},
    {"Script / Hand", kScriptFonts},
    {"System", kSystemFonts},
};

// Layer names take the text on one line.
QString firstCharacters(const QString& text, int count)
{
    // Newlines become spaces before truncation, so "A\nB" yields "A B" rather than a name that
    // breaks across lines.
    QString flat = text;
    flat.replace('\n', ' ');
    return leftCodePoints(flat, count);
}

bool documentOpen(const EditorState& state)
{
    // A document counts as open only when the editor is shown and holds at least one layer.
    return state.editorShown && !state.layers.empty();
}

} // namespace

std::span<const TsFontGroup> tsFontGroups()
{
    // The array converts to a span of its three groups in declaration order.
    return kFontGroups;
}

bool tsFontListed(const QString& family)
{
    // A linear, case-sensitive search through every group; "impact" is not listed even though
    // "Impact" is.
    for (const TsFontGroup& group : kFontGroups)
        for (const char* f : group.families)
            if (family == QLatin1String(f))
                return true;
    return false;
}

QString tsDrawnText(const TextStylerSettings& settings)
{
    // Only a truly empty field gets the placeholder; a field of spaces is drawn as it stands.
    return settings.text.isEmpty() ? QStringLiteral("YOUR TEXT") : settings.text;
}

QSize tsCanvasSize(const TextStylerSettings& settings, const EditorState& state)
{
    // Match uses the document's size only when one is open. Otherwise Match's table row has width
    // 0 and the loop skips it, so the function returns the 1200×800 fallback.
    if (settings.aspect == TsAspect::Match && documentOpen(state))
        return {state.docW, state.docH};
    for (const TsAspectInfo& a : kTsAspects)
        if (a.value == settings.aspect && a.width > 0)
            return {a.width, a.height};
    return {1200, 800};
}

QString tsStatusText(const TextStylerSettings& settings, QSize canvas)
{
    const QString text = tsDrawnText(settings);
    // Lines are the newline count plus one and characters are code points minus newlines. For
    // example, "AB\nC" gives "2 lines · 3 chars".
    const int lines = int(text.count('\n')) + 1;
    const int chars = codePointCount(text) - int(text.count('\n'));
    QString status = QString::number(lines) + (lines == 1 ? " line" : " lines") + " \u00b7 " + QString::number(chars) +
                     " chars \u00b7 " + QString::number(canvas.width()) + "\u00d7" + QString::number(canvas.height());
    // The warp's short name is appended under the same condition `_tsRender` uses to apply a warp,
    // so the status names a warp only when one is drawn.
    if (settings.warp != TsWarp::None && settings.warpAmount != 0) {
        for (const TsChoice<TsWarp>& w : kTsWarps)
            if (w.value == settings.warp)
                status += " \u00b7 " + QString::fromLatin1(w.name.data(), qsizetype(w.name.size()));
    }
    return status;
}

QString tsExportFileName(const QString& text)
{
    QString name;
    // Newlines turn into hyphens, then only ASCII letters, digits and hyphens are kept. For
    // example, "Hello World!\nHi" becomes "HelloWorld-Hi".
    for (const QChar c : QString(text).replace('\n', '-')) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-')
            name += c;
    }
    // The name is cut to 30 characters before lowercasing. A text with no ASCII letters or digits
    // leaves it empty, which gives "text-styled.png".
    name = name.left(30).toLower();
    return (name.isEmpty() ? QStringLiteral("text") : name) + "-styled.png";
}

bool _tsPrefillFromLayer(TextStylerSettings& s, const TextData& t)
{
    s.text = t.text;
    s.font = t.font;
    // The size is clamped into the slider's 40..500 range, so a 20 px layer opens at 40.
    s.size = std::clamp(t.size, 40.0, 500.0);
    // A solid fill's colour takes precedence over the record's plain `color` field.
    if (t.fill && t.fill->type == TextFillType::Solid)
        s.color = t.fill->color;
    else if (t.color)
        s.color = *t.color;
    // Every fill type other than Solid maps to Gradient. When the record has no fill at all,
    // `fillStyle` keeps whatever the settings already held.
    if (t.fill && t.fill->type != TextFillType::Solid) {
        s.fillStyle = TsFillStyle::Gradient;
        s.color1 = t.fill->color1;
        s.color2 = t.fill->color2;
        s.angle = std::clamp(t.fill->angle, 0.0, 360.0);
    } else if (t.fill) {
        s.fillStyle = TsFillStyle::Solid;
    }
    // Only the first effective outline and the first effective shadow are carried over; any
    // further ones are dropped.
    if (const auto outlines = effectiveOutlines(t); !outlines.empty()) {
        s.outline = true;
        s.outlineColor = outlines.front().color;
        s.outlineWidth = std::clamp(outlines.front().size, 1.0, 40.0);
    }
    if (const auto shadows = effectiveShadows(t); !shadows.empty()) {
        const TextShadow& sh = shadows.front();
        s.shadow = true;
        s.shadowColor = sh.color;
        s.shadowBlur = std::clamp(sh.blur, 0.0, 80.0);
        // An older record's single shadow takes the styler's default offsets.
        const bool legacy = !t.shadows;
        // A record counts as legacy when it has no `shadows` list. Its offsets become 6, 6;
        // otherwise the record's offsets are clamped to ±50.
        s.shadowX = legacy ? 6 : std::clamp(sh.offsetX, -50.0, 50.0);
        s.shadowY = legacy ? 6 : std::clamp(sh.offsetY, -50.0, 50.0);
    }
    std::optional<TsWarp> warp;
    switch (t.warp) {
    case TextWarp::Arc: warp = TsWarp::Arc; break;
    case TextWarp::Arch: warp = TsWarp::Arch; break;
    case TextWarp::Wave: warp = TsWarp::Wave; break;
    case TextWarp::Flag: warp = TsWarp::Flag; break;
    // Inflate shares Bulge and Squeeze becomes Pinch. None and Circle leave `warp` empty, so the
    // function returns false and leaves the warp settings untouched.
    case TextWarp::Bulge:
    case TextWarp::Inflate: warp = TsWarp::Bulge; break;
    case TextWarp::Twist: warp = TsWarp::Twist; break;
    case TextWarp::Fisheye: warp = TsWarp::Fisheye; break;
    case TextWarp::Squeeze: warp = TsWarp::Pinch; break;
    case TextWarp::None:
    case TextWarp::Circle: break;
    }
    if (!warp)
        return false;
    s.warp = *warp;
    // The amount is clamped to the styler's ±100 range before it is stored.
    s.warpAmount = std::clamp(effectiveWarpAmount(t), -100.0, 100.0);
    return true;
}

bool _tsLoadFont(TextStylerState& ts, const QString& family, std::function<void()> ready)
{
    // `insert(...).second` is false for a family already in the set. The family is recorded before
    // its request completes, so it is never requested a second time, even after a failure.
    if (!ts.loadedFonts.insert(family).second)
        return false;
    fontSource().request(FontRequest{family, {400, 700, 800, 900}, false}, std::move(ready));
    return true;
}

void _tsNewDoc(EditorState& state, const TextStylerSettings& settings, const Surface& picture)
{
    // An empty text names the layer "Text"; otherwise the name is the first 24 characters.
    Layer layer(settings.text.isEmpty() ? QStringLiteral("Text") : firstCharacters(settings.text, 24), 0, 0);
    layer.canvas = picture;
    // The new document takes the picture's own size, so the tab matches the render exactly.
    const int W = picture.width(), H = picture.height();
    // The counter grows when the tab is made; the first tab of a run does not count.
    const int number = state._tabCounter + (state.projects.empty() ? 0 : 1);
    openDocumentInNewTab(state, DocumentReplacement{W, H, {std::move(layer)}, 0, true, "Text Styler (new doc)"},
                         "Text " + QString::number(number));
    toast(state, "New document \u2014 " + QString::number(W) + "\u00d7" + QString::number(H));
}

void _tsAddLayer(EditorState& state, const TextStylerSettings& settings, const Surface& picture)
{
    if (!documentOpen(state)) {
        _tsNewDoc(state, settings, picture);
        return;
    }
    // The layer is document-sized; it is named "Text: " plus the first 24 characters.
    Layer layer("Text: " + firstCharacters(settings.text, 24), state.docW, state.docH);
    // The factor never exceeds 1, so the picture only ever shrinks. For example, a 1200×800
    // picture on an 800×600 document gives k = min(1, 0.667, 0.75) = 0.667, drawn 800×533 at (0,
    // 33.5).
    const double k = std::min({1.0, double(state.docW) / picture.width(), double(state.docH) / picture.height()});
    const double w = picture.width() * k, h = picture.height() * k;
    {
        // The block ends the canvas's drawing on `layer.canvas` before the layer is moved into the
        // stack.
        Canvas2D c(layer.canvas);
        c.setImageSmoothingQuality(SmoothingQuality::High);
        c.drawImage(picture, (state.docW - w) / 2, (state.docH - h) / 2, w, h);
    }
    // The name is copied now because `layer` is moved from on the next line.
    const QString name = layer.name;
    state.layers.push_back(std::move(layer));
    // The appended layer becomes both the active layer and the only selected one.
    state.activeLayerIdx = int(state.layers.size()) - 1;
    state.selectedLayerIdxs = {state.activeLayerIdx};
    // The panel is notified and the image recomposited before the history entry is pushed, so the
    // entry records the finished change.
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state);
    pushHistory(state, "Text Styler");
    toast(state, "Added as layer \u2014 " + name);
}

bool tsOriginPresent(const EditorState& state, const TextStylerState& ts)
{
    const int i = ts.originLayerIdx;
    // Both the index range and the id must match. A layer that was moved to another index fails
    // here, just as a deleted one does.
    return ts.originLayer && i >= 0 && i < int(state.layers.size()) && state.layers[size_t(i)].id == *ts.originLayer;
}

bool _tsApplyToLayer(EditorState& state, TextStylerState& ts, const TextStylerSettings& settings, const Surface& picture)
{
    // Without a remembered origin, Apply behaves as Add as Layer and always reports success.
    if (!ts.originLayer) {
        _tsAddLayer(state, settings, picture);
        return true;
    }
    if (!tsOriginPresent(state, ts)) {
        toast(state, "Original layer no longer exists");
        return false;
    }
    Layer& layer = state.layers[size_t(ts.originLayerIdx)];
    // The old redraw rect is taken before the canvas is replaced. Unioning it with the new one
    // recomposites both extents, even when the sizes differ.
    const QRect before = layerRedrawRect(layer, layer.canvas.rect());
    layer.canvas = picture;
    // Dropping the text record turns the layer into a plain raster layer; its name is marked
    // "(rasterized)" to match.
    layer.textData.reset();
    layer.name = "Text: " + firstCharacters(settings.text, 24) + " (rasterized)";
    notify(state, DocumentChange::Kind::LayersPanel);
    composite(state, before | layerRedrawRect(layer, layer.canvas.rect()));
    pushHistory(state, "Apply Text Styler");
    toast(state, "Applied to layer (rasterized)");
    return true;
}

bool _tsExport(EditorState& state, const Surface& doubled, const QString& path)
{
    // Encoding and writing each report their own error message as a toast and return false.
    // Nothing is written when encoding fails.
    const auto png = encodeImage(doubled, ImageFormat::Png);
    if (!png) {
        toast(state, QString::fromStdString(png.error().message));
        return false;
    }
    if (const auto saved = saveFileAtomically(path, *png); !saved) {
        toast(state, QString::fromStdString(saved.error().message));
        return false;
    }
    // The success toast appears only after `saveFileAtomically` returns without error.
    toast(state, "Text exported (2\u00d7 scale)");
    return true;
}

} // namespace tc
