// Placing the words: a 4 px occupancy grid and a 6 x 6 sample of the mask decide where a word
// fits; large words mark only the cells under their ink. Every try checks the time budget.
#include "generators/word_cloud.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>
#include <exception>
#include <random>

namespace tc {
namespace {

// Side of an occupancy-grid cell in pixels. An 800 x 800 canvas gets a 200 x 200 grid, and every
// fit test and mark rounds outward to whole cells.
constexpr int kCell = 4;
// Spacing of the lattice of candidate centres kept in m_valid. On 800 x 800 that is up to 134 x
// 134 points (0, 6, ..., 798).
constexpr int kPointStep = 6;
// Words smaller than this, in pixels, are never tried.
constexpr double kMinSize = 10;
// Words at or above this size mark the grid cells under their stroked ink. Smaller ones mark their
// whole rotated box.
constexpr double kInkMarkSize = 28;

// Sizes the centred first word steps through, as fractions of its start size: 110 px tries 110,
// 99, 88 and so on down to 33.
constexpr double kCenterFactors[] = {1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3};
constexpr double kWeightedFactors[] = {1, 0.85, 0.7, 0.6, 0.5, 0.4, 0.3};
// Tier words shrink in 8 % steps to at most 52 % of their slider size. Weighted words go down to
// 30 %.
constexpr double kTierFactors[] = {1, 0.92, 0.84, 0.76, 0.68, 0.6, 0.52};

// JavaScript's Math.round: halves go up.
double roundHalfUp(double v)
{
    return std::floor(v + 0.5);
}

// A word's axis-aligned box after rotation, with the spacing gap already on every side, plus the
// vertical shift that centres its ink on the placement point.
struct Box {
    double w = 0, h = 0;
    double drawYOffset = 0;
};

// Owns the mask, the candidate lattice, the occupancy grid and the placed words of one generation.
// run() fills the lattice and moves the placed list out, so it is meant to be called once.
class Generator {
public:
    // The clock starts here, so the budget also covers word parsing and mask building in run().
    // m_p is the chance per word of curving (Edge, Anywhere) or of a chaos angle (Chaos). A
    // curveAmount of 30 gives 0.3, and values outside 0..100 clamp.
    Generator(const WcSettings& settings, const std::atomic<bool>* cancel)
        : m_s(settings), m_w(settings.canvas.width()), m_h(settings.canvas.height()), m_gap(settings.spacing),
          m_rng(settings.seed), m_cancel(cancel)
    {
        m_clock.start();
        const bool curves = settings.curveMode != WcCurveMode::Off;
        m_p = curves ? std::clamp(settings.curveAmount, 0, 100) / 100.0 : 0;
    }

    WcLayout run();

private:
    enum class Fallback { Spiral, Random };

    // Every random choice comes from m_rng, seeded by settings.seed. Equal settings replay the
    // same draws up to the point where the time budget cuts the run.
    double random() { return std::uniform_real_distribution<double>(0, 1)(m_rng); }
    // Checked before each try, so a stop lands between tries and never in the middle of a
    // placement.
    bool outOfTime() const
    {
        return m_clock.elapsed() >= m_s.budgetMs || (m_cancel && m_cancel->load(std::memory_order_relaxed));
    }
    // Points off the canvas count as outside. On the canvas it reads one byte per pixel of the
    // mask row, and 128 or more means inside.
    bool inside(double x, double y) const
    {
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        if (ix < 0 || iy < 0 || ix >= m_w || iy >= m_h)
            return false;
        return m_mask.constScanLine(iy)[ix] >= 128;
    }
    bool cellsFree(double x, double y, double w, double h) const;
    void markCells(double x, double y, double w, double h);
    const WcGlyphs& glyphs(const QString& text);
    Box measure(const QString& text, double size, double angle);
    bool fits(double x, double y, double w, double h) const;
    void place(const QString& text, double size, double cx, double cy, double angle, const Box& box);
    void markInk(const QString& text, double size, double cx, double cy, double angle, const Box& box);
    double chaosAngle();
    bool tryCenter(const QString& text, double size);
    bool trySpiral(const QString& text, double size);
    bool tryRandom(const QString& text, double size);
    bool tryCurve(const QString& text, double size);
    bool placeOne(const QString& text, double startSize, std::span<const double> factors, Fallback fallback);
    void weighted(const std::vector<WcWord>& words);
    void tiered(const std::vector<WcWord>& words);

    // A reference, so the settings must outlive the Generator. _wcRunGenerate does this by using
    // the Generator only within the call.
    const WcSettings& m_s;
    const int m_w, m_h;
    const double m_gap;
    double m_p = 0;
    std::mt19937 m_rng;
    const std::atomic<bool>* m_cancel;
    QElapsedTimer m_clock;
    QImage m_mask;
    // Mask points on the kPointStep lattice. tryRandom draws centres from it, and run() stops
    // early when it is empty.
    std::vector<QPoint> m_valid;
    int m_gridW = 0, m_gridH = 0;
    // Row-major, with m_gridW cells per row, and 1 means taken. Cells are only ever set, never
    // cleared.
    std::vector<uint8_t> m_grid;
    // Glyphs per text for m_s.fontList, built on first use. Curved words also look up each single
    // character.
    QHash<QString, WcGlyphs> m_glyphs;
    std::vector<WcPlacedWord> m_placed;
};

// The returned reference points into the hash, and a later insert may rehash it. Callers therefore
// read what they need before the next call, as measure, markInk and tryCurve do.
const WcGlyphs& Generator::glyphs(const QString& text)
{
    auto it = m_glyphs.find(text);
    if (it == m_glyphs.end())
        it = m_glyphs.insert(text, wcGlyphs(m_s.fontList, text));
    return *it;
}

// Scales the 100 px reference glyphs by size / 100, or uses 0.5 and 0.15 of the size for ascent
// and descent when there is no ink. Example: size 50, gap 3, advance 200 and ink from -70 to 20
// give 35 up and 10 down. That makes a 106 x 51 box (51 x 106 at a quarter turn) with a draw
// offset of 12.5.
Box Generator::measure(const QString& text, double size, double angle)
{
    const WcGlyphs& g = glyphs(text);
    const double k = size / WcGlyphs::kReferencePx;
    const double ascent = g.hasInk ? -g.inkTop * k : 0.5 * size;
    const double descent = g.hasInk ? g.inkBottom * k : 0.15 * size;
    const double w = g.advance * k + 2 * m_gap, h = ascent + descent + 2 * m_gap;
    const double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
    return {w * c + h * s, w * s + h * c, (ascent - descent) / 2};
}

// Converts the pixel rectangle to cells using floor on the near edges and ceil on the far ones,
// clamped to the grid. For example, x 10 with width 10 covers columns 2 to 4. Parts beyond the
// grid are not checked here, because fits() rejects them first.
bool Generator::cellsFree(double x, double y, double w, double h) const
{
    const int x0 = std::max(0, int(std::floor(x / kCell))), x1 = std::min(m_gridW, int(std::ceil((x + w) / kCell)));
    const int y0 = std::max(0, int(std::floor(y / kCell))), y1 = std::min(m_gridH, int(std::ceil((y + h) / kCell)));
    for (int cy = y0; cy < y1; ++cy) {
        const uint8_t* row = m_grid.data() + size_t(cy) * m_gridW;
        for (int cx = x0; cx < x1; ++cx)
            if (row[cx])
                return false;
    }
    return true;
}

// Uses the same cell range as cellsFree. The max(0, ...) keeps fill_n from getting a negative
// count when the rectangle lies wholly left or right of the grid.
void Generator::markCells(double x, double y, double w, double h)
{
    const int x0 = std::max(0, int(std::floor(x / kCell))), x1 = std::min(m_gridW, int(std::ceil((x + w) / kCell)));
    const int y0 = std::max(0, int(std::floor(y / kCell))), y1 = std::min(m_gridH, int(std::ceil((y + h) / kCell)));
    for (int cy = y0; cy < y1; ++cy)
        std::fill_n(m_grid.data() + size_t(cy) * m_gridW + x0, std::max(0, x1 - x0), uint8_t(1));
}

// Keeps a 1 px margin from the canvas edges, then tests a 6 x 6 grid of sample points over the
// box, corners included, against the mask. The occupancy grid is checked last. Mask holes that
// fall between samples go unseen.
bool Generator::fits(double x, double y, double w, double h) const
{
    if (x < 1 || y < 1 || x + w > m_w - 1 || y + h > m_h - 1)
        return false;
    for (int j = 0; j <= 5; ++j)
        for (int i = 0; i <= 5; ++i)
            if (!inside(x + w * i / 5, y + h * j / 5))
                return false;
    return cellsFree(x, y, w, h);
}

// Draws the word at its final position, with a round stroke twice the gap wide, into a scratch
// image padded by max(2 gap + 4, 8) px (10 for gap 3). It then marks the cell under every fourth
// pixel each way whose alpha exceeds 32. Only cells under ink are taken, so smaller words can
// later sit between and inside the letters.
void Generator::markInk(const QString& text, double size, double cx, double cy, double angle, const Box& box)
{
    const double margin = std::max(2 * m_gap + 4, 8.0);
    const double left = cx - box.w / 2 - margin, top = cy - box.h / 2 - margin;
    QImage scratch(int(std::ceil(box.w + 2 * margin)), int(std::ceil(box.h + 2 * margin)), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::Antialiasing);
        // Scratch pixel (px, py) is canvas point (left + px, top + py), so this puts the word's
        // centre at its canvas position.
        p.translate(cx - left, cy - top);
        p.rotate(angle * 180 / M_PI);
        // Applied after the rotation, so the offset runs along the word's own vertical axis.
        p.translate(0, box.drawYOffset);
        const double k = size / WcGlyphs::kReferencePx;
        const QPainterPath path = QTransform::fromScale(k, k).map(glyphs(text).path);
        // With no gap, only the glyph fill is marked.
        if (m_gap > 0) {
            QPainterPathStroker stroker;
            stroker.setWidth(2 * m_gap);
            stroker.setJoinStyle(Qt::RoundJoin);
            stroker.setCapStyle(Qt::RoundCap);
            p.fillPath(stroker.createStroke(path), Qt::white);
        }
        p.fillPath(path, Qt::white);
    }
    for (int py = 0; py < scratch.height(); py += 4) {
        const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(py));
        for (int px = 0; px < scratch.width(); px += 4) {
            if (qAlpha(row[px]) <= 32)
                continue;
            const int gx = int(std::floor((left + px) / kCell)), gy = int(std::floor((top + py) / kCell));
            if (gx >= 0 && gy >= 0 && gx < m_gridW && gy < m_gridH)
                m_grid[size_t(gy) * m_gridW + gx] = 1;
        }
    }
}

// The colour slot 0..7 drawn below also consumes a draw from m_rng, which shifts every later
// random choice.
void Generator::place(const QString& text, double size, double cx, double cy, double angle, const Box& box)
{
    if (size >= kInkMarkSize)
        markInk(text, size, cx, cy, angle, box);
    else
        markCells(cx - box.w / 2, cy - box.h / 2, box.w, box.h);
    WcPlacedWord word;
    word.text = text;
    word.size = size;
    word.x = cx;
    word.y = cy;
    word.angle = angle;
    word.drawYOffset = box.drawYOffset;
    word.colorIdx = std::uniform_int_distribution<int>(0, 7)(m_rng);
    m_placed.push_back(std::move(word));
}

// 15 % upright, and 10 % each for -90, 90, 180, -45 and 45 degrees. The remaining 35 % get any
// angle from a second draw.
double Generator::chaosAngle()
{
    const double u = random();
    if (u < 0.15)
        return 0;
    if (u < 0.25)
        return -M_PI / 2;
    if (u < 0.35)
        return M_PI / 2;
    if (u < 0.45)
        return M_PI;
    if (u < 0.55)
        return -M_PI / 4;
    if (u < 0.65)
        return M_PI / 4;
    return random() * 2 * M_PI;
}

// Tries only the exact canvas centre, unrotated, shrinking through kCenterFactors. It gives up at
// the first step below 10 px or when time runs out.
bool Generator::tryCenter(const QString& text, double startSize)
{
    for (double f : kCenterFactors) {
        const double size = startSize * f;
        if (size < kMinSize || outOfTime())
            return false;
        const Box box = measure(text, size, 0);
        const double cx = m_w / 2.0, cy = m_h / 2.0;
        if (fits(cx - box.w / 2, cy - box.h / 2, box.w, box.h)) {
            place(text, size, cx, cy, 0, box);
            return true;
        }
    }
    return false;
}

// The angle is fixed once per call. In Chaos mode it is a chaos angle with chance m_p. Otherwise a
// word under 70 px stands at -90 degrees 15 % of the time, and that branch takes a fresh draw.
bool Generator::trySpiral(const QString& text, double size)
{
    double angle = 0;
    if (m_s.curveMode == WcCurveMode::Chaos && random() < m_p)
        angle = chaosAngle();
    else if (size < 70 && random() < 0.15)
        angle = -M_PI / 2;
    const Box box = measure(text, size, angle);
    // Rings, and positions along them, are d apart. Size 50 gives d 4, so a ring of radius 40
    // holds floor(2 pi 40 / 4) = 62 positions. Rings run out to 0.55 of the longer side (440 px on
    // 800 x 800).
    const double d = std::max(4.0, 0.06 * size);
    const double limit = 0.55 * std::max(m_w, m_h);
    int tries = 0;
    for (double r = 0; r < limit; r += d) {
        // Every position of the first ring is the centre itself: one try says it all.
        const int n = r == 0 ? 1 : std::max(1, int(std::floor(2 * M_PI * std::max(r, 10.0) / d)));
        // A random start per ring spreads placements around the centre instead of favouring angle
        // 0.
        const double start = random() * 2 * M_PI;
        for (int k = 0; k < n; ++k) {
            // At most 1200 positions per call, counted across all rings.
            if (++tries > 1200 || outOfTime())
                return false;
            const double a = start + k * 2 * M_PI / n;
            const double cx = m_w / 2.0 + r * std::cos(a), cy = m_h / 2.0 + r * std::sin(a);
            if (fits(cx - box.w / 2, cy - box.h / 2, box.w, box.h)) {
                place(text, size, cx, cy, angle, box);
                return true;
            }
        }
    }
    return false;
}

// One angle serves all 80 tries: a chaos angle with chance m_p in Chaos mode, otherwise
// horizontal. The word's centre lands on a lattice point.
bool Generator::tryRandom(const QString& text, double size)
{
    const double angle = m_s.curveMode == WcCurveMode::Chaos && random() < m_p ? chaosAngle() : 0;
    const Box box = measure(text, size, angle);
    for (int t = 0; t < 80; ++t) {
        if (outOfTime())
            return false;
        const QPoint at = m_valid[std::uniform_int_distribution<size_t>(0, m_valid.size() - 1)(m_rng)];
        if (fits(at.x() - box.w / 2, at.y() - box.h / 2, box.w, box.h)) {
            place(text, size, at.x(), at.y(), angle, box);
            return true;
        }
    }
    return false;
}

// Lays the characters along a circular arc, each in its own square of side 1.1 times the size, and
// tries up to 60 random circles.
bool Generator::tryCurve(const QString& text, double size)
{
    QStringList chars;
    // Splits by code point so characters outside the BMP stay whole. Each character is measured
    // alone, while the arc-length test uses the whole word's advance.
    for (const char32_t c : text.toUcs4())
        chars << QString::fromUcs4(&c, 1);
    const double k = size / WcGlyphs::kReferencePx;
    const double advance = glyphs(text).advance * k;
    std::vector<double> widths;
    for (const QString& c : chars)
        widths.push_back(glyphs(c).advance * k);
    const double half = 0.55 * size;
    const QPointF centre(m_w / 2.0, m_h / 2.0);
    for (int t = 0; t < 60; ++t) {
        if (outOfTime())
            return false;
        // The radius runs from 60 to 60 + 0.35 of the shorter side. The circle centre lies in the
        // middle 40 % of the canvas each way.
        const double r = 60 + random() * 0.35 * std::min(m_w, m_h);
        const QPointF c(m_w * (0.3 + 0.4 * random()), m_h * (0.3 + 0.4 * random()));
        const double dir = random() < 0.5 ? -1 : 1;
        const double start = random() * 2 * M_PI;
        // Skips circles where the word would span more than 0.9 pi radians. The draws above are
        // still made either way.
        if (advance / r > 0.9 * M_PI)
            continue;
        std::vector<WcCharPlacement> placements;
        double before = 0;
        int nearEdge = 0;
        bool ok = true;
        for (qsizetype i = 0; i < chars.size() && ok; ++i) {
            // Arc length divided by radius gives the angle, so each character sits at the middle
            // of its own width along the arc.
            const double a = start + dir * (before + widths[size_t(i)] / 2) / r;
            before += widths[size_t(i)];
            const QPointF at(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            // The tangent direction, wrapped to -pi..pi. More than a quarter turn plus 0.1 rad
            // from upright would turn letters upside down, so that circle is rejected.
            const double turn = std::remainder(a + dir * M_PI / 2, 2 * M_PI);
            // Each character's square must lie on the canvas and cover only free cells. Its centre
            // and four edge midpoints must also be inside the mask.
            ok = std::abs(turn) <= M_PI / 2 + 0.1 && at.x() - half >= 0 && at.y() - half >= 0 && at.x() + half <= m_w &&
                 at.y() + half <= m_h && inside(at.x(), at.y()) && inside(at.x() - half, at.y()) &&
                 inside(at.x() + half, at.y()) && inside(at.x(), at.y() - half) && inside(at.x(), at.y() + half) &&
                 cellsFree(at.x() - half, at.y() - half, 2 * half, 2 * half);
            if (!ok)
                break;
            // A character counts as near the edge when the point 50 px further out along the ray
            // from the canvas centre leaves the canvas or the mask. At least 60 % of characters
            // must be near, for example 3 of 5 letters.
            if (m_s.curveMode == WcCurveMode::Edge) {
                const QPointF ray = at - centre;
                const double length = std::hypot(ray.x(), ray.y());
                const QPointF out = length > 0 ? at + ray * (50 / length) : at;
                nearEdge += out.x() < 0 || out.y() < 0 || out.x() >= m_w || out.y() >= m_h || !inside(out.x(), out.y());
            }
            placements.push_back({at.x(), at.y(), turn, chars[i]});
        }
        if (!ok || (m_s.curveMode == WcCurveMode::Edge && nearEdge < 0.6 * chars.size()))
            continue;
        // Curved words mark their character squares, not their ink.
        for (const WcCharPlacement& p : placements)
            markCells(p.x - half, p.y - half, 2 * half, 2 * half);
        WcPlacedWord word;
        word.text = text;
        word.size = size;
        // placeOne only curves words of four or more code points, and placements holds every
        // character once ok stays true. The middle entry therefore exists, and the word takes its
        // position and angle from it.
        const WcCharPlacement& middle = placements[placements.size() / 2];
        word.x = middle.x;
        word.y = middle.y;
        word.angle = middle.angle;
        word.curve = std::move(placements);
        word.colorIdx = std::uniform_int_distribution<int>(0, 7)(m_rng);
        m_placed.push_back(std::move(word));
        return true;
    }
    return false;
}

// At each size from the factors, a curvable word first tries a curve with chance m_p, then the
// fallback at the same size. Sizes under 10 px are skipped rather than ending the loop.
bool Generator::placeOne(const QString& text, double startSize, std::span<const double> factors, Fallback fallback)
{
    const bool curves = m_s.curveMode == WcCurveMode::Edge || m_s.curveMode == WcCurveMode::Anywhere;
    // Chaos is not curvable; it only varies the angles in trySpiral and tryRandom.
    const bool curvable = curves && text.toUcs4().size() >= 4 && startSize < 80;
    for (double f : factors) {
        const double size = startSize * f;
        if (size < kMinSize)
            continue;
        if (outOfTime())
            return false;
        if (curvable && random() < m_p && tryCurve(text, size))
            return true;
        if (fallback == Fallback::Spiral ? trySpiral(text, size) : tryRandom(text, size))
            return true;
    }
    return false;
}

void Generator::weighted(const std::vector<WcWord>& words)
{
    double largest = 0;
    for (const WcWord& w : words)
        largest = std::max(largest, w.weight);
    struct Sized {
        QString text;
        double size;
    };
    std::vector<Sized> sized;
    for (const WcWord& w : words)
        sized.push_back({w.text, 11 + std::pow(w.weight / largest, 0.65) * 99});
    // The stable sort keeps list order among equal sizes. Density caps how many list entries get a
    // placement of their own.
    std::stable_sort(sized.begin(), sized.end(), [](const Sized& a, const Sized& b) { return a.size > b.size; });
    if (sized.size() > size_t(m_s.density))
        sized.resize(size_t(m_s.density));

    for (size_t i = 0; i < sized.size() && !outOfTime(); ++i) {
        if (i == 0) {
            if (!(m_s.centerBiggest && tryCenter(sized[i].text, sized[i].size)))
                placeOne(sized[i].text, sized[i].size, kWeightedFactors, Fallback::Spiral);
        } else {
            placeOne(sized[i].text, sized[i].size, kWeightedFactors, Fallback::Random);
        }
    }
    if (!m_s.repeatFill)
        return;
    // Repeat fill picks random words from the whole list, including any cut by density, and keeps
    // each size until 40 tries in a row fail. It stops once the placed count, first pass included,
    // reaches density.
    const std::vector<double> sizes = wcRepeatFillSizes(m_s.density);
    size_t next = 0;
    int failures = 0;
    while (next < sizes.size() && m_placed.size() < size_t(m_s.density) && !outOfTime()) {
        // Sizes under the smallest placeable one can never succeed.
        if (sizes[next] < kMinSize) {
            ++next;
            continue;
        }
        const WcWord& word = words[std::uniform_int_distribution<size_t>(0, words.size() - 1)(m_rng)];
        if (tryRandom(word.text, sizes[next])) {
            failures = 0;
        } else if (++failures > 40) {
            ++next;
            failures = 0;
        }
    }
}

void Generator::tiered(const std::vector<WcWord>& input)
{
    std::vector<WcWord> words = input;
    // Huge words come first, and the stable sort keeps list order within a tier. Only the first
    // Huge word may take the centre.
    std::stable_sort(words.begin(), words.end(), [](const WcWord& a, const WcWord& b) { return a.tier < b.tier; });
    bool firstHuge = true;
    for (const WcWord& w : words) {
        if (outOfTime())
            return;
        if (w.tier == 0 && firstHuge) {
            firstHuge = false;
            if (m_s.centerBiggest && tryCenter(w.text, w.size))
                continue;
        }
        placeOne(w.text, w.size, kTierFactors, w.tier == 0 ? Fallback::Spiral : Fallback::Random);
    }
    if (!m_s.repeatFill)
        return;
    // Retries every word at its tier size for ceil(density / word count) rounds, 6 for density 100
    // and 18 words, with no cap on the placed count.
    const int rounds = int(std::ceil(double(m_s.density) / double(words.size())));
    for (int round = 0; round < rounds && !outOfTime(); ++round)
        for (const WcWord& w : words) {
            if (outOfTime())
                return;
            placeOne(w.text, w.size, kTierFactors, Fallback::Random);
        }
}

WcLayout Generator::run()
{
    WcLayout layout;
    layout.canvas = m_s.canvas;
    const WcWordList list = _wcParseWords(m_s.words, m_s.tiers, m_s.tierSizes);
    layout.tierMode = list.tierMode;
    // The mask and its lattice come before both checks, so an empty shape is reported ahead of an
    // empty word list.
    m_mask = _wcBuildMask(m_s, m_s.canvas);
    for (int y = 0; y < m_h; y += kPointStep)
        for (int x = 0; x < m_w; x += kPointStep)
            if (inside(x, y))
                m_valid.emplace_back(x, y);
    if (m_valid.empty()) {
        layout.status = QStringLiteral("Shape is empty");
        return layout;
    }
    if (list.words.empty()) {
        layout.status = QStringLiteral("Add some words");
        return layout;
    }
    // Rounds up so partial cells at the right and bottom edges exist: 802 px gives 201 columns.
    m_gridW = (m_w + kCell - 1) / kCell;
    m_gridH = (m_h + kCell - 1) / kCell;
    m_grid.assign(size_t(m_gridW) * m_gridH, 0);
    if (list.tierMode)
        tiered(list.words);
    else
        weighted(list.words);
    // An early return above leaves ran false with an empty list.
    layout.ran = true;
    layout.placed = std::move(m_placed);
    layout.elapsedMs = m_clock.elapsed();
    layout.status = QString::number(layout.placed.size()) + " words \u00b7 " + QString::number(layout.elapsedMs) + "ms" +
                    (list.tierMode ? " \u00b7 tier" : "");
    return layout;
}

} // namespace

// The factor k shrinks the sizes as density grows. Density 30 keeps 24, 20, 17, 14, 12, 10, and
// density 100 gives k 0.84 and 20, 17, 14, 12, 10, 8. From density 294 on, k stays 0.4 and sizes
// floor at 7. Density below 30 makes k exceed 1.
std::vector<double> wcRepeatFillSizes(int density)
{
    const double k = std::max(0.4, 1 - (density - 30) / 440.0);
    std::vector<double> sizes;
    for (double base : {24, 20, 17, 14, 12, 10})
        sizes.push_back(std::max(7.0, roundHalfUp(base * k)));
    return sizes;
}

WcLayout _wcRunGenerate(const WcSettings& settings, const std::atomic<bool>* cancel)
{
    // An empty canvas returns before any mask or grid is built, with ran false.
    if (settings.canvas.isEmpty()) {
        WcLayout layout;
        layout.status = QStringLiteral("Shape is empty");
        return layout;
    }
    return Generator(settings, cancel).run();
}

std::shared_ptr<std::atomic<bool>> startWcGeneration(const WcSettings& settings, QObject* context,
                                                     std::function<void(WcLayout)> done)
{
    // Shared between the caller and the worker, so the flag lives as long as either one holds it.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    QPointer<QObject> guard(context);
    // settings is captured by value, so the worker reads its own WcSettings object while the
    // caller edits its own.
    QThreadPool::globalInstance()->start([settings, cancel, guard, done = std::move(done)] {
        WcLayout layout;
        // Only std::exception types become a status. The error layout has ran false and no words.
        try {
            layout = _wcRunGenerate(settings, cancel.get());
        } catch (const std::exception& e) {
            // Out of memory on a huge canvas, say: the dialog shows it and stays usable.
            layout = WcLayout{};
            layout.status = QStringLiteral("Error: ") + QString::fromLocal8Bit(e.what());
        }
        // Handed over through the application object, which outlives the context; the context
        // itself is checked once back on its thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [guard, done, layout = std::move(layout)]() mutable {
            if (guard)
                done(std::move(layout));
        }, Qt::QueuedConnection);
    });
    return cancel;
}

} // namespace tc
