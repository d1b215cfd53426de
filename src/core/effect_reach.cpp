#include "core/effect_reach.h"

#include "core/blur.h"
#include "core/compositing.h"
#include "core/layer.h"

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

StyledLayerReach g_styledReach = nullptr;

// Far enough to cover any document once clipped to it, small enough to add to coordinates.
constexpr int kUnbounded = 1 << 24;

QMargins quickEffectReach(const LayerFx& fx)
{
    QMargins reach;
    auto widen = [&reach](double left, double top, double right, double bottom) {
        auto side = [](double v) { return std::max(0, int(std::ceil(std::min(v, double(kUnbounded))))); };
        reach = QMargins(std::max(reach.left(), side(left)), std::max(reach.top(), side(top)),
                         std::max(reach.right(), side(right)), std::max(reach.bottom(), side(bottom)));
    };
    // The outline's copies sit outlineSize away in every direction, with an anti-aliased edge.
    if (fx.outlineSize > 0)
        widen(fx.outlineSize + 1, fx.outlineSize + 1, fx.outlineSize + 1, fx.outlineSize + 1);
    // The shadow is the layer moved by its offset and spread by its blur.
    if (fx.shadowOpacity > 0 && fx.shadowBlur > 0) {
        const double spread = blurExtent(fx.shadowBlur) + 1;
        widen(spread - fx.shadowX, spread - fx.shadowY, spread + fx.shadowX, spread + fx.shadowY);
    }
    return reach;
}

} // namespace

QMargins layerEffectReach(const Layer& layer)
{
    if (_drawsWithStyles(layer))
        return g_styledReach ? g_styledReach(layer) : QMargins(kUnbounded, kUnbounded, kUnbounded, kUnbounded);
    return quickEffectReach(layer.fx);
}

void setStyledLayerReach(StyledLayerReach reach)
{
    g_styledReach = reach;
}

QRect layerRedrawRect(const Layer& layer, QRect layerPixels)
{
    layerPixels = layerPixels.normalized();
    if (layerPixels.isEmpty())
        return {};
    const QTransform toDoc = layerToDocument(layer);
    QRect doc = toDoc.mapRect(QRectF(layerPixels)).toAlignedRect();
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
    // Resampling spreads a pixel onto its neighbours.
    if (toDoc.type() > QTransform::TxTranslate || !whole(toDoc.dx()) || !whole(toDoc.dy()))
        doc.adjust(-1, -1, 1, 1);
    return doc.marginsAdded(layerEffectReach(layer));
}

void compositeLayerArea(EditorState& state, const Layer& layer, QRect layerPixels)
{
    const QRect r = layerRedrawRect(layer, layerPixels);
    if (!r.isEmpty())
        composite(state, r);
}

} // namespace tc
