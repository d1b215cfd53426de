/*
 * Lays pictures out in canvas pixels, either from a template of fractional cells or by packing
 * them into rows that fill the width, then draws each one cover-fitted into its cell on a new
 * surface. collageLayout is the one source of placements: collageDecodeScales uses it to decide
 * how small each picture may be decoded, and composeCollage recomputes the same layout from the
 * same original sizes, so reduced copies land in the cells their scales were measured for.
 * _collageGenerate runs decoding and composing as a background task and hands the finished surface
 * to its finish step through a shared pointer.
 */
#include "generators/collage.h"

#include "core/background_task.h"
#include "core/canvas2d.h"
#include "core/editor_state.h"
#include "core/parallel.h"
#include "generators/generator_output.h"
#include "io/image_codec.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <string_view>

namespace tc {
namespace {

constexpr double kThird = 1.0 / 3;
// Each cell is {x, y, w, h, rot} as fractions of the canvas; only kPolaroid sets a rotation, in
// degrees.
constexpr CollageCell k2x1[] = {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}};
constexpr CollageCell k1x2[] = {{0, 0, 1, 0.5}, {0, 0.5, 1, 0.5}};
constexpr CollageCell k2x2[] = {{0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}};
constexpr CollageCell k3x3[] = {
    {0, 0, kThird, kThird},          {kThird, 0, kThird, kThird},          {2 * kThird, 0, kThird, kThird},
    {0, kThird, kThird, kThird},     {kThird, kThird, kThird, kThird},     {2 * kThird, kThird, kThird, kThird},
    {0, 2 * kThird, kThird, kThird}, {kThird, 2 * kThird, kThird, kThird}, {2 * kThird, 2 * kThird, kThird, kThird},
};
// Hero templates split the height 0.66 over 0.34, which sum to the full canvas.
constexpr CollageCell kHero2[] = {{0, 0, 1, 0.66}, {0, 0.66, 0.5, 0.34}, {0.5, 0.66, 0.5, 0.34}};
constexpr CollageCell kHero3[] = {{0, 0, 1, 0.66}, {0, 0.66, kThird, 0.34}, {kThird, 0.66, kThird, 0.34},
                                  {2 * kThird, 0.66, kThird, 0.34}};
constexpr CollageCell kMagazine[] = {{0, 0, 0.66, 1},        {0.66, 0, 0.34, 0.25},   {0.66, 0.25, 0.34, 0.25},
                                     {0.66, 0.5, 0.34, 0.25}, {0.66, 0.75, 0.34, 0.25}};
constexpr CollageCell kStripWide[] = {{0, 0, 0.25, 1}, {0.25, 0, 0.25, 1}, {0.5, 0, 0.25, 1}, {0.75, 0, 0.25, 1}};
constexpr CollageCell kStripTall[] = {{0, 0, 1, 0.25}, {0, 0.25, 1, 0.25}, {0, 0.5, 1, 0.25}, {0, 0.75, 1, 0.25}};
// Polaroid cells overlap; they are drawn in array order, so later cells lie on top of earlier
// ones.
constexpr CollageCell kPolaroid[] = {{0.05, 0.1, 0.45, 0.6, -6}, {0.4, 0.2, 0.5, 0.6, 8}, {0.15, 0.4, 0.5, 0.55, -3},
                                     {0.45, 0.45, 0.45, 0.5, 5}, {0.25, 0.55, 0.5, 0.4, 0}};

// This order is what collageTemplates returns, and the first entry doubles as the fallback for
// unknown ids.
const CollageTemplate kTemplates[] = {
    {"2x1", "2 Side-by-Side", k2x1},      {"1x2", "2 Stacked", k1x2},
    {"2x2", "2 \u00d7 2 Grid", k2x2},     {"3x3", "3 \u00d7 3 Grid", k3x3},
    {"1+2", "Hero + 2", kHero2},          {"1+3", "Hero + 3", kHero3},
    {"mag", "Magazine", kMagazine},       {"4row", "4-Strip Wide", kStripWide},
    {"4col", "4-Strip Tall", kStripTall}, {"pol", "Polaroid Stack", kPolaroid},
};

const CollageTemplate& templateOf(const QString& id)
{
    for (const CollageTemplate& t : kTemplates)
        if (id == QLatin1String(t.id))
            return t;
    // An unknown id quietly gives "2x1".
    return kTemplates[0];
}

std::vector<CollagePlacement> gridLayout(const CollageSettings& s, int pictures)
{
    std::vector<CollagePlacement> out;
    const double W = s.width, H = s.height, g = s.gap;
    const auto cells = templateOf(s.templateId).cells;
    for (size_t i = 0; i < cells.size(); ++i) {
        const CollageCell& c = cells[i];
        // Each cell is inset by half the gap on every side, so neighbours are a full gap apart and
        // the canvas edge half a gap; on a 1600 wide canvas with gap 8, the 2x1 cells are x 4
        // width 792 and x 804 width 792.
        const QRectF r(c.x * W + g / 2, c.y * H + g / 2, c.w * W - g, c.h * H - g);
        // A cell dropped here still leaves its index i in place, so the picture shown by a later
        // cell does not shift.
        if (r.width() >= 1 && r.height() >= 1)
            out.push_back({r, c.rot, int(i) % pictures});
    }
    return out;
}

std::vector<CollagePlacement> magicLayout(const CollageSettings& s, const std::vector<QSize>& sizes)
{
    // The inner area leaves a gap-wide margin on every edge of the canvas.
    const double g = s.gap, innerW = s.width - 2 * g, innerH = s.height - 2 * g;
    const int n = int(sizes.size());
    // Ratio is height over width, with the width clamped to 1 so an empty size cannot divide by
    // zero.
    auto ratio = [&](int i) { return double(sizes[size_t(i)].height()) / std::max(1, sizes[size_t(i)].width()); };
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Tallest pictures come first; stable sorting keeps the input order among equal ratios.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ratio(a) > ratio(b); });

    // Target row height: the inner height split into at least two rows, more as the count grows; 4
    // pictures on a 1584 square inner area give ceil(sqrt(4)) = 2 rows of 792.
    const double target = innerH / std::max(2.0, std::ceil(std::sqrt(n * innerH / innerW)));
    struct Row {
        std::vector<int> pictures;
        std::vector<double> widths;
        double height = 0;
    };
    std::vector<Row> rows(1);
    double rowWidth = 0;
    for (int i : order) {
        // The width the picture would have at the target height, keeping its aspect.
        const double w = target / ratio(i);
        Row* row = &rows.back();
        // A new row starts only when the current one already holds a picture, so a picture wider
        // than the inner area still gets a row of its own.
        if (!row->pictures.empty() && rowWidth + g + w > innerW) {
            rows.emplace_back();
            row = &rows.back();
            rowWidth = 0;
        }
        rowWidth += (row->pictures.empty() ? 0 : g) + w;
        row->pictures.push_back(i);
        row->widths.push_back(w);
    }
    double total = 0;
    for (Row& row : rows) {
        const double sum = std::accumulate(row.widths.begin(), row.widths.end(), 0.0);
        // Each row is scaled so its widths plus gaps fill the inner width exactly; its height
        // scales by the same factor, keeping the pictures' aspects.
        const double scale = (innerW - g * double(row.pictures.size() - 1)) / sum;
        for (double& w : row.widths)
            w *= scale;
        row.height = target * scale;
        total += row.height;
    }
    const double gaps = g * double(rows.size() - 1);
    // Rows that are too tall together shrink in height only; widths keep filling the row and the
    // cover fit crops the difference. Four 1000×1000 pictures on a 1600 canvas with gap 8 each sit
    // alone (792 + 8 + 792 > 1584), scale to 1584 high, total 6336 plus 24 of gaps, so f = (1584 −
    // 24) / 6336 ≈ 0.246 and rows end near 390 high.
    if (total + gaps > innerH && total > 0) {
        // Never below 0: a canvas smaller than its gaps leaves every row empty.
        const double f = std::max(0.0, (innerH - gaps) / total);
        total = 0;
        for (Row& row : rows) {
            row.height *= f;
            total += row.height;
        }
    }
    std::vector<CollagePlacement> out;
    // Centres the stack vertically; after shrinking it fills the height exactly and y starts at 0.
    double y = (innerH - (total + gaps)) / 2;
    for (const Row& row : rows) {
        double x = 0;
        for (size_t k = 0; k < row.pictures.size(); ++k) {
            // Adding g moves the cell past the outer margin into the inner area.
            const QRectF r(x + g, y + g, row.widths[k], row.height);
            if (r.width() >= 1 && r.height() >= 1)
                out.push_back({r, 0, row.pictures[k]});
            x += row.widths[k] + g;
        }
        y += row.height + g;
    }
    return out;
}

// Converts the cells' degrees to the radians rotate expects.
constexpr double kDeg = std::numbers::pi / 180;

} // namespace

std::span<const CollageTemplate> collageTemplates() { return kTemplates; }

std::vector<CollagePlacement> collageLayout(const CollageSettings& s, const std::vector<QSize>& pictures)
{
    // Returning early also keeps gridLayout's modulo from ever dividing by zero pictures.
    if (pictures.empty())
        return {};
    return s.mode == CollageMode::Magic ? magicLayout(s, pictures) : gridLayout(s, int(pictures.size()));
}

std::vector<double> collageDecodeScales(const std::vector<CollagePlacement>& layout, const std::vector<QSize>& sizes)
{
    // A picture no cell shows keeps scale 0, which _collageGenerate takes as "do not decode".
    std::vector<double> scales(sizes.size(), 0.0);
    for (const CollagePlacement& cell : layout) {
        const QSize size = sizes[size_t(cell.picture)];
        const QRectF slice = coverSlice(QSizeF(size), cell.rect.size());
        double& scale = scales[size_t(cell.picture)];
        // The slice has the cell's aspect, so the width ratio alone gives the scale; a 4000×3000
        // picture in a 792×1592 cell gets a slice 1492.5 wide and a scale of about 0.53.
        scale = std::max(scale, std::min(1.0, cell.rect.width() / slice.width()));
    }
    return scales;
}

Surface composeCollage(const CollageSettings& s, const std::vector<QSize>& sizes, const std::vector<QImage>& pictures)
{
    Surface out(s.width, s.height);
    // A canvas that cannot be allocated comes back null, which the caller reports as a memory
    // failure.
    if (out.isNull())
        return out;
    // The alpha bits are forced on, so the background is always opaque.
    out.fill(s.background.rgba() | 0xff000000u);
    // Laid out from the pictures' own sizes, not from the decoded copies, so placements match
    // those collageDecodeScales measured.
    const std::vector<CollagePlacement> layout = collageLayout(s, sizes);
    std::vector<Surface> surfaces;
    for (const QImage& p : pictures)
        surfaces.push_back(Surface::fromImage(p));
    Canvas2D c(out);
    c.setImageSmoothingQuality(SmoothingQuality::High);
    // The picture drawn may be a reduced copy; the slice is measured on it.
    auto coverFit = [&](const Surface& picture, QRectF r) {
        if (picture.isNull())
            return;
        const QRectF slice = coverSlice(QSizeF(picture.size()), r.size());
        c.save();
        if (s.rounded) {
            c.beginPath();
            // Corner radius is 5% of the cell's shorter side; save and restore keep the clip to
            // this one picture.
            c.roundRect(r.x(), r.y(), r.width(), r.height(), 0.05 * std::min(r.width(), r.height()));
            c.clip();
        }
        c.drawImage(picture, slice.x(), slice.y(), slice.width(), slice.height(), r.x(), r.y(), r.width(), r.height());
        c.restore();
    };
    for (const CollagePlacement& cell : layout) {
        // A placement whose picture index has no entry in the list is left empty.
        if (size_t(cell.picture) >= surfaces.size())
            continue;
        const Surface& picture = surfaces[size_t(cell.picture)];
        // Unrotated cells outside the Polaroid template are drawn plainly; a Polaroid cell with
        // rotation 0 still gets its frame.
        if (cell.rot == 0 && (s.mode == CollageMode::Magic || std::string_view(templateOf(s.templateId).id) != "pol")) {
            coverFit(picture, cell.rect);
            continue;
        }
        const double w = cell.rect.width(), h = cell.rect.height();
        c.save();
        // Moving the origin to the cell's centre makes the rotation turn the frame about its
        // middle.
        c.translate(cell.rect.center().x(), cell.rect.center().y());
        c.rotate(cell.rot * kDeg);
        // The inner save confines the shadow to the frame, so the picture drawn on it casts none.
        c.save();
        c.setShadowColor(Rgba{0, 0, 0, 0.3});
        c.setShadowBlur(12);
        c.setShadowOffsetY(4);
        c.setFillStyle(Rgba{255, 255, 255, 1.0});
        // The frame extends 8 px past the picture on the left, right and top and 24 px below it,
        // as the bottom edge sits at h/2 + 24.
        c.fillRect(-w / 2 - 8, -h / 2 - 8, w + 16, h + 32);
        c.restore();
        coverFit(picture, QRectF(-w / 2, -h / 2, w, h));
        c.restore();
    }
    return out;
}

void _collageGenerate(EditorState& state, const CollageSettings& settings, const std::vector<CollagePicture>& pictures,
                      std::function<void()> done)
{
    // With fewer than two pictures only the toast is shown; `done` does not run.
    if (pictures.size() < 2) {
        toast(state, QString::fromLatin1(kCollageTooFew));
        return;
    }
    std::vector<QSize> sizes;
    QStringList paths;
    for (const CollagePicture& p : pictures) {
        sizes.push_back(p.size);
        paths << p.path;
    }
    // Shared by the worker and the finish step; it stays null when composing never ran or its
    // canvas could not be allocated.
    auto made = std::make_shared<Surface>();
    BackgroundTask task;
    task.label = QStringLiteral("Creating the collage\u2026");
    // Settings, sizes and paths are captured by value, so the worker reads its own copies.
    task.work = [settings, sizes, paths, made](TaskProgress& progress) {
        const std::vector<double> scales = collageDecodeScales(collageLayout(settings, sizes), sizes);
        std::vector<QImage> decoded(sizes.size());
        // Atomic because several chunks report progress at the same time.
        std::atomic<int> finished{0};
        // Each picture decoded once and reduced at once to what its largest cell draws.
        parallelFor(0, int(paths.size()), [&](int first, int last) {
            for (int i = first; i < last && !progress.cancelled(); ++i) {
                if (scales[size_t(i)] <= 0)
                    continue;
                if (auto surface = decodeImageFile(paths[i])) {
                    const QImage& full = surface->image();
                    const int longer = std::max(full.width(), full.height());
                    // Decoded straight to the size its largest cell needs, rounded up: a 4000 px
                    // longer side at scale 0.53 becomes 2123.
                    decoded[size_t(i)] = reducedPicture(full, int(std::ceil(longer * scales[size_t(i)])));
                }
                // Decoding fills progress up to 0.9; composing takes the rest.
                progress.set(0.9 * ++finished / int(paths.size()));
            }
        }, 1);
        // A cancelled task leaves `made` null.
        if (!progress.cancelled())
            *made = composeCollage(settings, sizes, decoded);
    };
    const int count = int(pictures.size());
    // State is held by reference and must outlive the task; the count is taken beforehand so
    // finish does not need the picture list.
    task.finish = [&state, made, count, done = std::move(done)] {
        // A null surface is reported as lack of memory and `done` is not called.
        if (made->isNull()) {
            toast(state, QStringLiteral("Not enough memory for the collage"));
            return;
        }
        openGeneratedDocument(state, *made, QStringLiteral("Collage"), nextGeneratorTabName(state, "Collage "),
                              QStringLiteral("Auto-Collage"));
        toast(state, QStringLiteral("Collage created \u2014 %1 images").arg(count));
        if (done)
            done();
    };
    runTask(state, std::move(task));
}

} // namespace tc
