/*
 * Builds a hero-shot document from HeroSettings. heroBackground renders the background pixels as a
 * gradient, a solid colour or a fitted picture with optional blur and darkening. _heroBuild puts a
 * scaled product layer over that background and opens both in a new tab. It then applies
 * feathering, colour matching, shadow and reflection to layer 0, composites once and records one
 * history entry.
 */
#include "generators/hero_shot.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/tabs.h"

#include <algorithm>
#include <cmath>

namespace tc {

Surface heroBackground(const HeroSettings& s, int w, int h)
{
    Surface out(w, h);
    if (out.isNull())
        return out;
    // Gradient returns at once. Every other case without a usable picture becomes a flat fill:
    // Solid uses its own colour, and Image without a picture uses the fixed colour.
    if (s.background == HeroBackground::Gradient) {
        _drawGradient(out, s.gradient);
        return out;
    }
    Canvas2D c(out);
    if (s.background != HeroBackground::Image || !s.backgroundImage || s.backgroundImage->isNull()) {
        c.setFillStyle((s.background == HeroBackground::Solid ? s.solid : QString("#1a1a2e")).toStdString());
        c.fillRect(0, 0, w, h);
        return out;
    }
    const Surface& image = *s.backgroundImage;
    const double iw = image.width(), ih = image.height();
    QRectF place(0, 0, w, h);
    if (s.fit != HeroFit::Stretch) {
        // Cover takes the larger ratio so the picture overflows the canvas, and Contain takes the
        // smaller so it fits inside; either way it is centred. For a 1280×720 canvas and a
        // 1000×1000 picture, Cover gives k 1.28, a 1280×1280 rectangle at (0, −280). Contain gives
        // k 0.72, a 720×720 rectangle at (280, 0).
        const double k = s.fit == HeroFit::Cover ? std::max(w / iw, h / ih) : std::min(w / iw, h / ih);
        place = QRectF((w - iw * k) / 2, (h - ih * k) / 2, iw * k, ih * k);
    }
    c.setImageSmoothingEnabled(true);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    if (s.blur > 0) {
        // Blurred in a scratch surface larger by the blur on every side, so the edges do not
        // fade to transparent.
        const int b = s.blur;
        Surface scratch(w + 2 * b, h + 2 * b);
        Canvas2D sc(scratch);
        sc.setImageSmoothingEnabled(true);
        sc.setFilter("blur(" + std::to_string(b) + "px)");
        sc.drawImage(image, place.x() + b, place.y() + b, place.width(), place.height());
        c.drawImage(scratch, -b, -b);
    } else {
        c.drawImage(image, place.x(), place.y(), place.width(), place.height());
    }
    // darken is a percentage: 40 lays black at alpha 0.4 over the picture. Only the image path
    // reaches here.
    if (s.darken > 0) {
        c.setGlobalAlpha(s.darken / 100.0);
        c.setFillStyle("#000000");
        c.fillRect(0, 0, w, h);
    }
    return out;
}

bool heroHasTransparency(const Surface& picture)
{
    if (picture.isNull())
        return false;
    // k shrinks the longer side to 100 and never enlarges: 1000×400 becomes 100×40.
    const double k = std::min(1.0, 100.0 / std::max(picture.width(), picture.height()));
    const int w = std::max(1, int(std::lround(picture.width() * k))), h = std::max(1, int(std::lround(picture.height() * k)));
    Surface small(w, h);
    {
        Canvas2D c(small);
        c.setImageSmoothingEnabled(true);
        c.drawImage(picture, 0, 0, w, h);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (alphaOf(small.row(y)[x]) < 240)
                return true;
    return false;
}

void _heroBuild(EditorState& state, const HeroSettings& s)
{
    const int w = std::clamp(s.w, kHeroMinSide, kHeroMaxSide), h = std::clamp(s.h, kHeroMinSide, kHeroMaxSide);
    if (!state.editorShown) {
        state.editorShown = true;
        notify(state, DocumentChange::Kind::EditorShown);
    }
    Layer background("Background", 0, 0);
    background.canvas = heroBackground(s, w, h);
    if (!s.product || s.product->isNull()) {
        openDocumentInNewTab(state, DocumentReplacement{w, h, {std::move(background)}, 0, true,
                                                        QString::fromUtf8("Hero Shot \u2014 Canvas Created")},
                             "Hero Shot");
        zoomFit(state);
        toast(state, QString::fromUtf8("Canvas ready \u2014 place your product image with File > Place Image"));
        return;
    }
    const Surface& product = *s.product;
    // The box is scale percent of the canvas, and the product fits inside it keeping its aspect. A
    // 1280×720 canvas at 70 gives an 896×504 box. An 800×400 product then gets k = min(1.12, 1.26)
    // = 1.12, so it is drawn 896×448.
    const double boxW = w * s.scale / 100.0, boxH = h * s.scale / 100.0;
    const double k = std::min(boxW / product.width(), boxH / product.height());
    const int pw = std::max(1, int(std::lround(product.width() * k))), ph = std::max(1, int(std::lround(product.height() * k)));
    Layer layer("Product", pw, ph);
    {
        Canvas2D c(layer.canvas);
        c.setImageSmoothingEnabled(true);
        c.setImageSmoothingQuality(SmoothingQuality::High);
        c.drawImage(product, 0, 0, pw, ph);
    }
    double x = (w - pw) / 2.0, y = (h - ph) / 2.0;
    switch (s.position) {
    case HeroPosition::Center: break;
    // Top and bottom keep a margin of 8% of the height, and the thirds keep 10% of the width; the
    // other axis stays centred.
    case HeroPosition::CenterTop: y = 0.08 * h; break;
    case HeroPosition::CenterBottom: y = h - ph - 0.08 * h; break;
    case HeroPosition::LeftThird: x = 0.1 * w; break;
    case HeroPosition::RightThird: x = w - pw - 0.1 * w; break;
    }
    layer.x = std::round(x);
    layer.y = std::round(y);
    // The product is listed first; the steps below address it as layer 0.
    openDocumentInNewTab(state, DocumentReplacement{w, h, {std::move(layer), std::move(background)}, 0, true,
                                                    QString::fromUtf8("Hero Shot \u2014 Canvas & Background")},
                         "Hero Shot");
    zoomFit(state);
    if (s.feather > 0)
        _doFeatherEdges(state.layers[0], s.feather);
    if (s.colorMatch > 0)
        _doColorMatch(state, 0, s.colorMatch);
    if (s.shadow) {
        LayerFx& fx = state.layers[0].fx;
        fx.shadowBlur = s.shadowBlur;
        fx.shadowOpacity = s.shadowOpacity;
        fx.shadowY = s.shadowY;
        fx.shadowX = 0;
    }
    if (s.reflection)
        _createReflection(state, 0, s.reflectionOpacity / 100.0, s.reflectionHeight / 100.0);
    notify(state, DocumentChange::Kind::LayersPanel);
    notify(state, DocumentChange::Kind::QuickFxPanel);
    // The composite and the history entry come after every effect, so the entry holds the finished
    // shot.
    composite(state);
    pushHistory(state, QString::fromUtf8("Hero Shot \u2014 Complete"));
    toast(state, "Hero shot created! Adjust layers as needed.");
}

} // namespace tc
