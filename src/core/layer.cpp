/*
 * Gives each layer a run-wide id and derives where it appears in the document: its scaled bounding
 * rectangle and the full layer-to-document transform with scale and rotation. It also caps name
 * lengths by code point and builds the copy used for duplicates, field by field.
 */
#include "core/layer.h"

namespace tc {

LayerId newLayerId()
{
    // Atomic, so ids stay distinct even if layers are made on several threads; 0 is never handed
    // out.
    static std::atomic<LayerId> next{1};
    return next++;
}

QRectF Layer::displayedBounds() const
{
    const double k = fx.scale / 100.0;
    const double w = width() * k, h = height() * k;
    // Scale is about the surface centre: a 200 x 100 layer at (0, 0) with scale 50 covers (50, 25,
    // 100, 50).
    return QRectF(x + width() / 2.0 - w / 2, y + height() / 2.0 - h / 2, w, h);
}

QTransform layerToDocument(const Layer& layer)
{
    const double w = layer.width(), h = layer.height();
    const double k = layer.fx.scale / 100.0;
    // QTransform applies these calls to a point in reverse order: move the centre to the origin,
    // scale, rotate, then move it to the layer's centre in the document.
    QTransform t;
    t.translate(layer.x + w / 2, layer.y + h / 2);
    t.rotate(layer.fx.rotate);
    t.scale(k, k);
    t.translate(-w / 2, -h / 2);
    return t;
}

QString cappedLayerName(const QString& name)
{
    int characters = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (characters == kMaxLayerNameLength)
            return name.left(i);
        // A surrogate pair counts as one character, so the cut made above lands before a pair,
        // never between its halves.
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        ++characters;
    }
    return name;
}

Layer cloneLayer(const Layer& layer)
{
    Layer copy;
    copy.name = layer.name + " copy";
    copy.canvas = layer.canvas;
    copy.visible = layer.visible;
    copy.opacity = layer.opacity;
    copy.blendMode = layer.blendMode;
    copy.x = layer.x;
    copy.y = layer.y;
    copy.fx = layer.fx;
    copy.mask = layer.mask;
    copy.textData = layer.textData;
    copy.styles = layer.styles;
    copy.isAdjustment = layer.isAdjustment;
    copy.adjType = layer.adjType;
    copy.adjParams = layer.adjParams;
    return copy;
}

} // namespace tc
