/*
 * Finds a few distinct colours in a picture, formats a palette as code text or as an image, keeps
 * the saved-palettes JSON list capped, and runs the palette popup's state changes. Extraction
 * reduces the source, sorts opaque pixels into buckets by the top four bits of each channel, and
 * averages each bucket with vivid pixels weighing more. It then ranks the buckets and picks
 * greedily by redmean distance. The popup functions set `_paletteGrid` through showPalette, which
 * notifies the palette view. `_lastPaletteBackup` holds the earlier grid while a saved palette is
 * hovered; extracting or loading discards it.
 */
#include "core/palette.h"

#include "core/app_config.h"
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace tc {

PaletteExtraction extractPalette(const Surface& source, int count)
{
    if (source.isNull() || source.width() == 0 || source.height() == 0)
        return {{}, "No image yet"};
    // Only ever shrinks: 1600 x 800 gives scale 0.25 and a 400 x 200 work surface, while a 300 x
    // 100 source keeps scale 1.
    const double scale = std::min(1.0, 400.0 / std::max(source.width(), source.height()));
    const int w = std::max(1, int(std::lround(source.width() * scale)));
    const int h = std::max(1, int(std::lround(source.height() * scale)));
    Surface work(w, h);
    if (work.isNull())
        return {{}, "Cannot read image"};
    Canvas2D(work).drawImage(source, 0, 0, w, h);
    const PixelBlock px = work.readPixels();

    struct Bucket {
        double weight = 0, r = 0, g = 0, b = 0;
        int firstSeen = -1;
    };
    std::array<Bucket, 4096> buckets{};
    int seen = 0;
    // The i + 3 bound stops before a trailing partial pixel.
    for (size_t i = 0; i + 3 < px.data.size(); i += 4) {
        const int r = px.data[i], g = px.data[i + 1], b = px.data[i + 2], a = px.data[i + 3];
        if (a < 128)
            continue;
        // The high four bits of each channel form the index: r 200, g 100, b 50 give 12, 6, 3, so
        // the index is 3072 + 96 + 3 = 3171.
        Bucket& bk = buckets[size_t(((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4))];
        // The spread between the largest and smallest channel adds weight: grey weighs 1, pure red
        // weighs 1 + 0.06 * 255 = 16.3.
        const double weight = 1 + 0.06 * (std::max({r, g, b}) - std::min({r, g, b}));
        bk.weight += weight;
        bk.r += weight * r;
        bk.g += weight * g;
        bk.b += weight * b;
        // firstSeen numbers buckets in the order they first got a vote; the sort uses it as the
        // last tie-break.
        if (bk.firstSeen < 0)
            bk.firstSeen = seen++;
    }

    struct Candidate {
        int r, g, b;
        double score, weight;
        int firstSeen;
    };
    std::vector<Candidate> candidates;
    for (const Bucket& bk : buckets) {
        if (bk.weight <= 0)
            continue;
        // A bucket's colour is the weighted mean of its pixels, not the bucket's centre.
        const int r = int(std::lround(bk.r / bk.weight)), g = int(std::lround(bk.g / bk.weight)), b = int(std::lround(bk.b / bk.weight));
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        // Saturation as max minus min over max; the score weight * (1 + 3s) quadruples a fully
        // saturated bucket's weight.
        const double s = mx == 0 ? 0 : double(mx - mn) / mx;
        candidates.push_back({r, g, b, bk.weight * (1 + 3 * s), bk.weight, bk.firstSeen});
    }
    if (candidates.empty())
        return {{}, "Image is empty"};
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.weight != b.weight)
            return a.weight > b.weight;
        return a.firstSeen < b.firstSeen;
    });

    // Walks the candidates best first, taking each one not within `limit` of any already taken,
    // and stops at `count`.
    auto pick = [&](double limit) {
        std::vector<const Candidate*> taken;
        for (const Candidate& c : candidates) {
            if (int(taken.size()) >= count)
                break;
            const bool tooClose = std::any_of(taken.begin(), taken.end(), [&](const Candidate* t) {
                const double rbar = (c.r + t->r) / 2.0;
                const double dr = c.r - t->r, dg = c.g - t->g, db = c.b - t->b;
                // A redmean-weighted squared distance compared without a square root: black
                // against pure red gives (2 + 127.5/256) * 255² ≈ 162,400, far above 8000.
                return (2 + rbar / 256) * dr * dr + 4 * dg * dg + (2 + (255 - rbar) / 256) * db * db < limit;
            });
            if (!tooClose)
                taken.push_back(&c);
        }
        return taken;
    };
    // The limit relaxes to 2000, then 500, while fewer than 3 are taken; a count of 0 or less
    // takes nothing and reports no distinct colours.
    auto taken = pick(8000);
    if (taken.size() < 3)
        taken = pick(2000);
    if (taken.size() < 3)
        taken = pick(500);
    if (taken.empty())
        return {{}, "No distinct colors found"};
    PaletteExtraction out;
    for (const Candidate* c : taken)
        out.colors.push_back(QString::asprintf("#%02x%02x%02x", c->r, c->g, c->b));
    return out;
}

QString paletteAsCode(const std::vector<QString>& colors, PaletteCodeFormat format)
{
    // Every format uses the upper-case colours.
    QStringList upper;
    for (const QString& c : colors)
        upper << c.toUpper();
    QStringList lines;
    switch (format) {
    case PaletteCodeFormat::HexList:
        return upper.join(", ");
    case PaletteCodeFormat::CssVariables:
        lines << ":root {";
        for (int i = 0; i < upper.size(); ++i)
            lines << QString("  --color-%1: %2;").arg(i + 1).arg(upper[i]);
        lines << "}";
        return lines.join('\n');
    case PaletteCodeFormat::Tailwind:
        lines << "colors: {";
        for (int i = 0; i < upper.size(); ++i)
            lines << QString("  'palette-%1': '%2',").arg(i + 1).arg(upper[i]);
        lines << "}";
        return lines.join('\n');
    case PaletteCodeFormat::Json: {
        lines << "[";
        for (int i = 0; i < upper.size(); ++i)
            lines << QString("  \"%1\"%2").arg(upper[i], i + 1 < upper.size() ? "," : "");
        lines << "]";
        return lines.join('\n');
    }
    }
    // Reached only for a value outside the four formats.
    return {};
}

QJsonArray addSavedPalette(QJsonArray list, const QString& name, const std::vector<QString>& colors, qint64 nowMs)
{
    QJsonArray cols;
    for (const QString& c : colors)
        cols.append(c);
    // The newest entry goes in front and the oldest drop off the end until 25 remain; the time is
    // stored as a JSON number.
    list.prepend(QJsonObject{{"name", name}, {"colors", cols}, {"ts", double(nowMs)}});
    while (list.size() > kSavedPalettesMax)
        list.removeLast();
    return list;
}

Surface renderPaletteImage(const std::vector<QString>& colors)
{
    Surface out(600, 160);
    Canvas2D c(out);
    c.setFillStyle("#111");
    c.fillRect(0, 0, 600, 160);
    const int n = int(colors.size());
    if (n > 0) {
        // Swatches share the width equally: 6 colours make 100-px strips, each label centred 50 px
        // in, at y 122.
        const double w = 600.0 / n;
        c.setFont("14px monospace");
        c.setTextAlign(TextAlign::Center);
        for (int i = 0; i < n; ++i) {
            c.setFillStyle(colors[i].toStdString());
            c.fillRect(i * w, 0, w, 100);
            c.setFillStyle("#eee");
            c.fillText(colors[i].toUpper(), i * w + w / 2, 122);
        }
    }
    // The watermark is centred under the swatches at 75% alpha.
    const QString mark = QString::fromUtf8(config::kWebSite);
    c.setFont("600 11px Outfit, sans-serif");
    c.setTextAlign(TextAlign::Center);
    c.setGlobalAlpha(0.75);
    c.setFillStyle("#ffffff");
    c.fillText(mark, 300, 148);
    c.setGlobalAlpha(1);
    c.setFillStyle("#4F46E5");
    c.beginPath();
    // The dot sits 8 px left of the centred text's left edge, 300 minus half its width; the end
    // angle is a full turn.
    c.arc(300 - c.measureText(mark) / 2 - 8, 144, 2.5, 0, 6.283185307179586);
    c.fill();
    return out;
}

namespace {

void showPalette(EditorState& state, std::vector<QString> colors)
{
    state._paletteGrid = std::move(colors);
    notify(state, DocumentChange::Kind::Palette);
}

} // namespace

void _extractPalette(EditorState& state)
{
    // A palette being previewed is not the one extracted over it.
    state._lastPaletteBackup.reset();
    Surface source;
    // "layer" reads the active layer's own pixels; otherwise a reduced composite is used, and with
    // no layers the null source yields "No image yet".
    if (state._palSource == "layer") {
        if (const Layer* l = getActiveLayer(state))
            source = l->canvas;
    } else if (!state.layers.empty()) {
        // Extraction works on a 400-pixel reduction: a reduced picture serves as well.
        source = _readMainReduced(state, 400);
    }
    PaletteExtraction result = extractPalette(source, state._palCount);
    if (result.colors.empty()) {
        // On failure the grid is emptied so the popup shows the message; `_lastPalette` keeps its
        // previous colours.
        state._paletteMessage = result.error;
        showPalette(state, {});
        return;
    }
    state._lastPalette = result.colors;
    showPalette(state, std::move(result.colors));
}

void togglePaletteSource(EditorState& state)
{
    // Any value other than "layer" switches to "layer".
    state._palSource = state._palSource == "layer" ? "canvas" : "layer";
    _extractPalette(state);
}

void _previewSaved(EditorState& state, const std::vector<QString>& colors)
{
    if (colors.empty())
        return;
    // The grid is backed up only on the first hover, so moving between saved palettes still
    // returns to the original grid.
    if (!state._lastPaletteBackup)
        state._lastPaletteBackup = state._paletteGrid;
    showPalette(state, colors);
}

void _endPreview(EditorState& state)
{
    if (!state._lastPaletteBackup)
        return;
    std::vector<QString> earlier = std::move(*state._lastPaletteBackup);
    state._lastPaletteBackup.reset();
    showPalette(state, std::move(earlier));
}

void _loadSaved(EditorState& state, const std::vector<QString>& colors)
{
    if (colors.empty())
        return;
    // Dropping the backup keeps a later `_endPreview` from bringing the old grid back.
    state._lastPaletteBackup.reset();
    state._lastPalette = colors;
    showPalette(state, colors);
}

} // namespace tc
