// The pattern maker's preview, its status line and its three outputs.
#include "core/background_task.h"
#include "core/editor_state.h"
#include "generators/generator_output.h"
#include "generators/pattern.h"

#include <QElapsedTimer>
#include <QPainter>

#include <cmath>
#include <memory>

namespace tc {
namespace {

// Keeps file and layer names to known shape keys. Anything else is named "heart", as
// patternShapePath draws it.
QString shapeKey(const PatternSettings& s)
{
    for (const PatternShapeInfo& shape : patternShapes())
        if (s.shape == QLatin1String(shape.key))
            return s.shape;
    return QStringLiteral("heart");
}

// Accepts any listed key, "custom" included, so a custom camo is named "camo-custom-tile.png". An
// unlisted key becomes "woodland".
QString camoKey(const PatternSettings& s)
{
    for (const CamoPaletteInfo& palette : camoPalettes())
        if (s.camoPalette == QLatin1String(palette.key))
            return s.camoPalette;
    return QStringLiteral("woodland");
}

// A fixed 900 × 900 placeholder shown in place of the preview while Image mode has no picture.
QImage uploadPrompt()
{
    QImage prompt(900, 900, QImage::Format_ARGB32_Premultiplied);
    prompt.fill(QColor(0x1a, 0x1a, 0x24));
    QPainter p(&prompt);
    QFont font;
    font.setPixelSize(28);
    p.setFont(font);
    p.setPen(QColor(0x9c, 0xa3, 0xaf));
    p.drawText(prompt.rect(), Qt::AlignCenter, QStringLiteral("Upload an image to begin"));
    return prompt;
}

} // namespace

int patternPreviewTiles(int tileSize)
{
    // The inner max guards against dividing by zero. A tile of 600 gives round(1.67) = 2 per side,
    // 1200 gives 1 and 200 gives 5.
    return std::max(1, int(std::lround(1000.0 / std::max(1, tileSize))));
}

Surface patternFill(const Surface& tile, int w, int h)
{
    Surface out(w, h);
    if (out.isNull() || tile.isNull())
        return out;
    QPainter p(&out.image());
    // Source mode copies the tile's pixels, alpha included, rather than blending them onto the new
    // surface. The texture brush repeats the tile from (0, 0).
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(0, 0, w, h), QBrush(tile.image()));
    return out;
}

PatternPreview _patRender(const PatternSettings& s, const StopCheck& stop)
{
    QElapsedTimer clock;
    clock.start();
    PatternPreview out;
    if (s.mode == PatternMode::Image && s.image.isNull()) {
        out.image = uploadPrompt();
        out.status = QStringLiteral("Upload an image");
        return out;
    }
    const PatternTile tile = patternTile(s, stop);
    // A cancelled or failed tile leaves both the image and the status empty.
    if (tile.stopped || tile.tile.isNull())
        return out;
    // The preview spans n tiles per side: a 600 tile gives 2 × 600 = 1200 pixels.
    const int t = s.tileSize, n = patternPreviewTiles(t), side = n * t;
    out.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    out.image.fill(Qt::transparent);
    QPainter p(&out.image);
    // A 20-pixel checkerboard drawn under transparent Image tiles, so see-through parts show.
    if (s.mode == PatternMode::Image && s.transparent)
        for (int y = 0; y * 20 < side; ++y)
            for (int x = 0; x * 20 < side; ++x)
                p.fillRect(x * 20, y * 20, 20, 20, (x + y) % 2 ? QColor(0x0f, 0x0f, 0x17) : QColor(0x1a, 0x1a, 0x24));
    if (s.repeatPreview) {
        p.fillRect(0, 0, side, side, QBrush(tile.tile.image()));
    } else {
        // A single tile is centred, and its dashed border is inset by one pixel so the 2-pixel
        // line lies inside the tile.
        const int at = (side - t) / 2;
        p.drawImage(at, at, tile.tile.image());
        QPen dashed(QColor(255, 255, 255, 160), 2, Qt::DashLine);
        p.setPen(dashed);
        p.drawRect(QRectF(at, at, t, t).adjusted(1, 1, -1, -1));
    }
    p.end();
    const QString what = s.mode == PatternMode::Camo ? QStringLiteral(" blobs") : QStringLiteral(" items");
    const QString tiles = s.repeatPreview ? QStringLiteral("%1\u00d7%1 tiles").arg(n) : QStringLiteral("%1px tile").arg(t);
    // For example "36 items · 2×2 tiles · 4ms", or "… · 600px tile" when not repeating.
    out.status = QStringLiteral("%1%2 \u00b7 %3 \u00b7 %4ms").arg(tile.count).arg(what, tiles).arg(clock.elapsed());
    return out;
}

QString patternTileFileName(const PatternSettings& s)
{
    switch (s.mode) {
    case PatternMode::Image: return (s.imageName.isEmpty() ? QStringLiteral("pattern") : s.imageName) + "-tile.png";
    case PatternMode::Camo: return "camo-" + camoKey(s) + "-tile.png";
    case PatternMode::Shape: break;
    }
    return shapeKey(s) + "-pattern-tile.png";
}

QString patternLayerName(const PatternSettings& s, const QString& separator)
{
    switch (s.mode) {
    case PatternMode::Image: return "Pattern" + separator + (s.imageName.isEmpty() ? QStringLiteral("image") : s.imageName);
    case PatternMode::Camo: return "Camo" + separator + camoKey(s);
    case PatternMode::Shape: break;
    }
    return "Pattern" + separator + shapeKey(s);
}

bool patternHasSource(EditorState& state, const PatternSettings& s)
{
    if (s.mode == PatternMode::Image && s.image.isNull()) {
        toast(state, QString::fromLatin1(kPatNoImage));
        return false;
    }
    return true;
}

void _patExportTile(EditorState& state, const Surface& tile, const QString& path)
{
    if (writeGeneratedPng(state, path, tile))
        toast(state, QStringLiteral("Tile exported (%1\u00d7%2)").arg(tile.width()).arg(tile.height()));
}

void _patFillDoc(EditorState& state, const PatternSettings& s, const Surface& filled)
{
    Layer layer(patternLayerName(s, QStringLiteral(": ")), 0, 0);
    layer.canvas = filled;
    addGeneratedLayer(state, std::move(layer), QStringLiteral("Pattern Fill"));
    toast(state, QStringLiteral("Pattern filled \u2014 %1\u00d7%2").arg(state.docW).arg(state.docH));
}

void _patNewDoc(EditorState& state, const PatternSettings& s, const Surface& filled)
{
    openGeneratedDocument(state, filled, patternLayerName(s, QStringLiteral(" ")), nextGeneratorTabName(state, "Pattern "),
                          QStringLiteral("Pattern (new doc)"));
    toast(state, QStringLiteral("New document \u2014 %1\u00d7%2 (2\u00d72 tiles)").arg(filled.width()).arg(filled.height()));
}

void _patOutput(EditorState& state, const PatternSettings& settings, PatternOutput output, const QString& path,
                std::function<void()> done)
{
    if (!patternHasSource(state, settings))
        return;
    // Filling with no open document becomes a new document instead.
    if (output == PatternOutput::FillDoc && !generatorHasDocument(state))
        output = PatternOutput::NewDoc;
    const int t = settings.tileSize;
    // A fill matches the document. A new document is 2 × 2 tiles, so a 600 tile makes 1200 × 1200.
    // Export ignores this size.
    const QSize fillSize = output == PatternOutput::FillDoc ? QSize(state.docW, state.docH) : QSize(2 * t, 2 * t);
    struct Made {
        Surface tile, filled;
    };
    // The worker fills this shared result and the finish step reads it, so it outlives this call.
    // The lambdas hold their own copies of the settings.
    auto made = std::make_shared<Made>();
    BackgroundTask task;
    task.label = QStringLiteral("Building the pattern\u2026");
    task.work = [settings, output, fillSize, made](TaskProgress& progress) {
        // Passes the task's cancel flag down so tile drawing can stop between items or blobs.
        made->tile = patternTile(settings, [&progress] { return progress.cancelled(); }).tile;
        if (progress.cancelled())
            return;
        if (output != PatternOutput::ExportTile)
            made->filled = patternFill(made->tile, fillSize.width(), fillSize.height());
    };
    // Captures `state` by reference, so the editor state must outlive the task.
    task.finish = [&state, settings, output, path, made, done = std::move(done)] {
        // A null tile or fill is reported as a memory shortage and nothing is handed out.
        if (made->tile.isNull() || (output != PatternOutput::ExportTile && made->filled.isNull())) {
            toast(state, QStringLiteral("Not enough memory for the pattern"));
            return;
        }
        switch (output) {
        case PatternOutput::ExportTile: _patExportTile(state, made->tile, path); break;
        case PatternOutput::FillDoc: _patFillDoc(state, settings, made->filled); break;
        case PatternOutput::NewDoc: _patNewDoc(state, settings, made->filled); break;
        }
        if (done)
            done();
    };
    runTask(state, std::move(task));
}

} // namespace tc
