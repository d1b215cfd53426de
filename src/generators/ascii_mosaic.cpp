/*
 * Turns a picture into a grid of characters from a ramp and delivers it as text, as an image, as a
 * layer or as a new document. asciiGrid scales the picture to cols x rows cells, computes each
 * cell's luminance, applies contrast and brightness or a Sobel edge measure, then picks a ramp
 * level, optionally with Floyd-Steinberg error diffusion. asciiText and _ascRender turn that grid
 * into text or a drawn preview. _ascOutput runs the costly stage in a BackgroundTask and, in its
 * finish step, hands the result to one of the export, layer or new-document paths.
 */
#include "generators/ascii_mosaic.h"

#include "core/background_task.h"
#include "core/editor_state.h"
#include "generators/generator_output.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tc {
namespace {

// Each entry is key, label and characters, with the lowest level first. Every ramp starts with a
// space; the custom entry has no characters of its own and uses the settings' customRamp.
constexpr AsciiRampInfo kRamps[] = {
    {"classic", "Classic ( .:-=+*#%@)", " .:-=+*#%@"},
    {"blocks", "Blocks (\u2591\u2592\u2593\u2588)", " \u2591\u2592\u2593\u2588"},
    {"dots", "Dots (\u00b7\u2022\u25cf)", " \u00b7\u2022\u25cf"},
    {"binary", "Binary (01)", " 01"},
    {"letters", "Letters (a-z)", " .,:ilwmW"},
    {"numbers", "Numbers (0-9)", " 1234567890"},
    {"custom", "Custom\u2026", nullptr},
};

constexpr AsciiStyleInfo kStyles[] = {
    {AsciiStyle::Mono, "mono", "\u26aa Mono (white on black)"},
    {AsciiStyle::MonoInv, "monoInv", "\u26ab Mono (black on white)"},
    {AsciiStyle::Color, "color", "\U0001F3A8 Color (from image)"},
    {AsciiStyle::Duo, "duo", "\U0001F7E3 Two-tone"},
};

constexpr AsciiFontInfo kFonts[] = {
    {"system", "System Mono", "ui-monospace, SF Mono, Menlo, Consolas, monospace"},
    {"courier", "Courier", "Courier New, Courier, monospace"},
    {"lucida", "Lucida Console", "Lucida Console, monospace"},
    {"jetbrains", "JetBrains Mono", "JetBrains Mono, monospace"},
};

// Math.round of the drawing rules: halves go up.
int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

// Splits by code point so that a surrogate pair stays one entry; a lone surrogate becomes its own
// entry.
QStringList codePoints(const QString& text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        out << text.mid(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
    }
    return out;
}

QString leftCodePoints(const QString& text, int n)
{
    const QStringList points = codePoints(text);
    return points.mid(0, n).join(QString());
}

} // namespace

std::span<const AsciiRampInfo> asciiRamps() { return kRamps; }
std::span<const AsciiStyleInfo> asciiStyles() { return kStyles; }
std::span<const AsciiFontInfo> asciiFonts() { return kFonts; }

// An unknown key keeps the first entry; when keys repeat, the last match wins.
QFont asciiFont(const QString& key, double pixelSize, bool bold)
{
    QFont font;
    const AsciiFontInfo* info = &kFonts[0];
    for (const AsciiFontInfo& f : kFonts)
        if (key == QLatin1String(f.key))
            info = &f;
    // The first entry uses the platform's fixed-width font instead of its family list.
    if (info == &kFonts[0]) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else {
        QStringList families = QString::fromLatin1(info->families).split(QStringLiteral(", "));
        families.removeLast(); // the generic family is the style hint
        font.setFamilies(families);
    }
    font.setStyleHint(QFont::Monospace);
    // The size is rounded to whole pixels and is never below 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    return font;
}

// An unknown ramp key leaves the ramp empty, and a custom ramp of fewer than two code points is
// too short; both fall back to the first ramp.
QStringList asciiRamp(const AsciiSettings& s)
{
    QStringList ramp;
    for (const AsciiRampInfo& r : kRamps)
        if (s.ramp == QLatin1String(r.key))
            ramp = r.chars ? codePoints(QString::fromUtf8(r.chars)) : codePoints(s.customRamp);
    if (ramp.size() < 2)
        ramp = codePoints(QString::fromUtf8(kRamps[0].chars));
    if (s.invert)
        std::reverse(ramp.begin(), ramp.end());
    return ramp;
}

// The row count is halved so each cell is twice as tall as it is wide: a 1000 x 500 picture at
// resolution 100 gives ratio 2 and 100 / 2 x 0.5 = 25 rows, never fewer than 8.
QSize asciiGridSize(QSize picture, int resolution)
{
    const double ratio = double(picture.width()) / std::max(1, picture.height());
    return {resolution, std::max(8, roundHalfUp(resolution / ratio * 0.5))};
}

// The longer side becomes 800: 1000 x 500 gives 800 x 400, which with a 100 x 25 grid makes 8 x 16
// pixel cells.
QSize asciiPreviewSize(QSize picture)
{
    const int w = std::max(1, picture.width()), h = std::max(1, picture.height());
    if (w >= h)
        return {800, std::max(1, roundHalfUp(800.0 * h / w))};
    return {std::max(1, roundHalfUp(800.0 * w / h)), 800};
}

AsciiGrid asciiGrid(const AsciiSettings& s, const StopCheck& stop)
{
    AsciiGrid g;
    if (s.image.isNull())
        return g;
    g.ramp = asciiRamp(s);
    const QSize size = asciiGridSize(s.image.size(), s.resolution);
    g.cols = size.width();
    g.rows = size.height();
    // Smooth scaling averages the picture's pixels into each cell.
    const QImage sample = s.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    // A sliver of a picture can ask for more rows than memory holds: then there is no grid.
    if (sample.isNull())
        return {};
    const int C = g.cols, R = g.rows, L = int(g.ramp.size());
    const size_t n = size_t(C) * size_t(R);
    std::vector<double> lum(n, 0.0), value(n, 0.0);
    std::vector<bool> clear(n, false);
    g.colour.resize(n);
    for (int y = 0; y < R; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(sample.constScanLine(y));
        for (int x = 0; x < C; ++x) {
            const size_t i = size_t(y) * C + x;
            g.colour[i] = row[x];
            // A cell with alpha below 32 is clear: its luminance stays 0, it gets level -1 and it
            // shows as a space.
            clear[i] = qAlpha(row[x]) < 32;
            if (!clear[i])
                lum[i] = (0.299 * qRed(row[x]) + 0.587 * qGreen(row[x]) + 0.114 * qBlue(row[x])) / 255.0;
        }
    }
    const double bright = s.brightness / 100.0;
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < C; ++x) {
            const size_t i = size_t(y) * C + x;
            if (clear[i])
                continue;
            double v;
            if (!s.edge) {
                // Contrast stretches around mid grey, then brightness shifts: luminance 0.7,
                // contrast 2 and brightness 10 give 0.2 x 2 + 0.5 + 0.1 = 1.0.
                v = (lum[i] - 0.5) * s.contrast + 0.5 + bright;
            } else if (x == 0 || y == 0 || x == C - 1 || y == R - 1) {
                v = 0;
            } else {
                auto at = [&](int dx, int dy) { return lum[size_t(y + dy) * C + (x + dx)]; };
                // Sobel gradients over the neighbouring luminances; a clear neighbour counts as 0.
                const double gx = -at(-1, -1) + at(1, -1) - 2 * at(-1, 0) + 2 * at(1, 0) - at(-1, 1) + at(1, 1);
                const double gy = -at(-1, -1) - 2 * at(0, -1) - at(1, -1) + at(-1, 1) + 2 * at(0, 1) + at(1, 1);
                v = std::sqrt(gx * gx + gy * gy) * s.contrast + bright;
            }
            value[i] = std::clamp(v, 0.0, 1.0);
        }
    // A stop is checked between stages; a stopped grid has no levels.
    if (stop && stop()) {
        g.stopped = true;
        return g;
    }
    g.level.assign(n, -1);
    const double top = L - 1;
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < C; ++x) {
            const size_t i = size_t(y) * C + x;
            if (clear[i])
                continue;
            double v = value[i];
            // Error goes only to cells later in scan order that exist and are not clear, so a
            // cell's value is final when its turn comes.
            if (s.dither) {
                // A value pushed below 0 by the diffusion is the lowest level, never a transparent cell.
                const int k = std::clamp(int(std::lround(v * top)), 0, L - 1);
                const double err = v - k / top;
                auto spread = [&](int dx, int dy, double share) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || nx >= C || ny >= R || clear[size_t(ny) * C + nx])
                        return;
                    value[size_t(ny) * C + nx] += err * share;
                };
                spread(1, 0, 7.0 / 16);
                spread(-1, 1, 3.0 / 16);
                spread(0, 1, 5.0 / 16);
                spread(1, 1, 1.0 / 16);
                g.level[i] = k;
                continue;
            }
            // Without dithering the level is floored: v = 0.5 with top = 9 gives 4, and v = 1
            // gives 9.
            g.level[i] = std::clamp(int(std::floor(v * top)), 0, L - 1);
        }
    return g;
}

// One line per grid row, each ending in a newline; clear cells become spaces.
QString asciiText(const AsciiGrid& g)
{
    QString text;
    for (int y = 0; y < g.rows; ++y) {
        for (int x = 0; x < g.cols; ++x) {
            const int k = g.level[size_t(y) * g.cols + x];
            text += k < 0 ? QStringLiteral(" ") : g.ramp[k];
        }
        text += QLatin1Char('\n');
    }
    return text;
}

AsciiPreview _ascRender(const AsciiSettings& s, const StopCheck& stop)
{
    QElapsedTimer clock;
    clock.start();
    AsciiPreview out;
    if (s.image.isNull())
        return out;
    const AsciiGrid g = asciiGrid(s, stop);
    out.stopped = g.stopped;
    if (g.stopped || g.level.empty())
        return out;
    const QSize size = asciiPreviewSize(s.image.size());
    out.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (out.image.isNull())
        return out;
    if (s.transparent)
        out.image.fill(Qt::transparent);
    else
        out.image.fill(s.style == AsciiStyle::MonoInv ? QColor(Qt::white)
                       : s.style == AsciiStyle::Duo   ? s.background
                                                      : QColor(Qt::black));
    // Cells divide the preview evenly; the font's pixel size is 1.15 times the cell height.
    const double cw = double(size.width()) / g.cols, ch = double(size.height()) / g.rows;
    const QFont font = asciiFont(s.font, 1.15 * ch, s.bold);
    QPainter p(&out.image);
    p.setFont(font);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF metrics(font);
    // Each ramp character laid out once; a cell only places it.
    std::vector<QStaticText> glyphs;
    std::vector<QPointF> offsets;
    for (const QString& c : g.ramp) {
        QStaticText t(c);
        t.setTextFormat(Qt::PlainText);
        t.prepare(QTransform(), font);
        glyphs.push_back(t);
        // Centred, its middle on the cell's middle: the text's top lies half the em height above.
        offsets.emplace_back(cw / 2 - metrics.horizontalAdvance(c) / 2, ch / 2 - (metrics.ascent() + metrics.descent()) / 2);
    }
    // The pen is white for Mono, black for MonoInv and the chosen text colour otherwise; Color
    // then changes it per cell.
    const QColor fixed = s.style == AsciiStyle::Mono ? QColor(Qt::white)
                         : s.style == AsciiStyle::MonoInv ? QColor(Qt::black)
                                                          : s.text;
    p.setPen(fixed);
    QRgb pen = fixed.rgb();
    for (int y = 0; y < g.rows; ++y) {
        // A stop is checked every 8 rows and returns a preview marked stopped.
        if (stop && (y & 7) == 0 && stop()) {
            out.stopped = true;
            return out;
        }
        for (int x = 0; x < g.cols; ++x) {
            const size_t i = size_t(y) * g.cols + x;
            const int k = g.level[i];
            // Clear cells and space characters draw nothing.
            if (k < 0 || g.ramp[k] == QLatin1String(" "))
                continue;
            if (s.style == AsciiStyle::Color) {
                // Color style forces each cell's colour opaque, and the pen is replaced only when
                // the colour changes.
                const QRgb c = g.colour[i] | 0xff000000u;
                if (c != pen) {
                    pen = c;
                    p.setPen(QColor(c));
                }
            }
            p.drawStaticText(QPointF(x * cw, y * ch) + offsets[size_t(k)], glyphs[size_t(k)]);
        }
    }
    p.end();
    out.status = QStringLiteral("%1\u00d7%2 chars \u00b7 %3ms").arg(g.cols).arg(g.rows).arg(clock.elapsed());
    if (s.edge)
        out.status += QStringLiteral(" \u00b7 edge");
    if (s.dither)
        out.status += QStringLiteral(" \u00b7 dither");
    return out;
}

QString asciiFileName(const AsciiSettings& s, const QString& extension)
{
    // With no image name, the base is "ascii-mosaic", e.g. "ascii-mosaic-ascii.png".
    return (s.imageName.isEmpty() ? QStringLiteral("ascii-mosaic") : s.imageName) + "-ascii" + extension;
}

QString asciiLayerName(const AsciiSettings& s, bool newDocument)
{
    const QString name = s.imageName.isEmpty() ? QStringLiteral("image") : s.imageName;
    // Names are cut by code point, to 20 for a new document and 24 for a layer, so a surrogate
    // pair is never split.
    return newDocument ? "ASCII " + leftCodePoints(name, 20) : "ASCII: " + leftCodePoints(name, 24);
}

namespace {

QImage doubled(const QImage& preview)
{
    // Nearest-neighbour doubling: an 800 x 400 preview becomes 1600 x 800, used by the PNG export
    // and the new document.
    return preview.scaled(preview.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

void _ascExportPng(EditorState& state, const QImage& preview, const QString& path)
{
    if (writeGeneratedPng(state, path, Surface::fromImage(doubled(preview))))
        toast(state, QStringLiteral("ASCII art exported (2\u00d7 scale)"));
}

void _ascExportTxt(EditorState& state, const AsciiGrid& grid, const QString& path)
{
    if (writeGeneratedFile(state, path, asciiText(grid).toUtf8()))
        toast(state, QStringLiteral("ASCII text exported"));
}

void _ascAddLayer(EditorState& state, const AsciiSettings& s, const QImage& preview)
{
    // Without a document, the layer path opens a new document instead.
    if (!generatorHasDocument(state)) {
        _ascNewDoc(state, s, preview);
        return;
    }
    const QString name = asciiLayerName(s, false);
    Layer layer(name, state.docW, state.docH);
    // The preview is scaled down to fit the document, never up: a 400 x 300 document and an 800 x
    // 400 preview give f = 0.5, a 400 x 200 drawing centred 50 pixels from the top.
    const double f = std::min({1.0, double(state.docW) / preview.width(), double(state.docH) / preview.height()});
    const QSizeF drawn(preview.width() * f, preview.height() * f);
    {
        QPainter p(&layer.canvas.image());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF((state.docW - drawn.width()) / 2, (state.docH - drawn.height()) / 2), drawn), preview);
    }
    addGeneratedLayer(state, std::move(layer), QStringLiteral("ASCII Mosaic"));
    toast(state, QStringLiteral("Added as layer \u2014 ") + name);
}

void _ascNewDoc(EditorState& state, const AsciiSettings& s, const QImage& preview)
{
    const Surface picture = Surface::fromImage(doubled(preview));
    openGeneratedDocument(state, picture, asciiLayerName(s, true), nextGeneratorTabName(state, "ASCII "),
                          QStringLiteral("ASCII Mosaic (new doc)"));
    toast(state, QStringLiteral("New document \u2014 %1\u00d7%2").arg(picture.width()).arg(picture.height()));
}

void _ascOutput(EditorState& state, const AsciiSettings& settings, AsciiOutput output, const QString& path,
                std::function<void()> done)
{
    if (settings.image.isNull()) {
        toast(state, QString::fromLatin1(kAscNoImage));
        return;
    }
    // The switch happens before the work is set up, so the work makes the image the new-document
    // path needs.
    if (output == AsciiOutput::AddLayer && !generatorHasDocument(state))
        output = AsciiOutput::NewDoc;
    struct Made {
        AsciiGrid grid;
        QImage preview;
    };
    // Shared by the work and finish closures so the result outlives the work step; the settings
    // are captured by value, so later edits do not reach the running task.
    auto made = std::make_shared<Made>();
    BackgroundTask task;
    task.label = QStringLiteral("Drawing the mosaic\u2026");
    task.work = [settings, output, made](TaskProgress& progress) {
        const StopCheck stop = [&progress] { return progress.cancelled(); };
        // Text export needs only the grid; every other output needs the drawn preview.
        if (output == AsciiOutput::ExportTxt)
            made->grid = asciiGrid(settings, stop);
        else
            made->preview = _ascRender(settings, stop).image;
    };
    // state is captured by reference, so the EditorState must outlive the task.
    task.finish = [&state, settings, output, path, made, done = std::move(done)] {
        // An empty grid or null preview ends here with a toast; done is called only after an
        // output was delivered.
        if (output == AsciiOutput::ExportTxt ? made->grid.level.empty() : made->preview.isNull()) {
            toast(state, QStringLiteral("Not enough memory for the mosaic"));
            return;
        }
        switch (output) {
        case AsciiOutput::ExportPng: _ascExportPng(state, made->preview, path); break;
        case AsciiOutput::ExportTxt: _ascExportTxt(state, made->grid, path); break;
        case AsciiOutput::AddLayer: _ascAddLayer(state, settings, made->preview); break;
        case AsciiOutput::NewDoc: _ascNewDoc(state, settings, made->preview); break;
        }
        if (done)
            done();
    };
    runTask(state, std::move(task));
}

} // namespace tc
