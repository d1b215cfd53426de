/*
 * Tonal kernels are mostly 256-entry tables applied per channel through channelTables; threshold
 * instead works on integer luminance. The file also builds curve tables, computes a parallel
 * luminance histogram and holds CurvesEditor's point editing. CurvesEditor keeps four point lists
 * and the index of the grabbed point. press grabs or appends a point, move rewrites the grabbed
 * index, and release or removeAt clears it. curvesKernel reads curves[0] as the combined curve,
 * then composes each colour channel's own list after it.
 */
#include "imaging/tone_adjustments.h"

#include "core/parallel.h"
#include "imaging/pixel_math.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tc {

PixelFn brightnessKernel(const FilterSettings& s, const PointSource&)
{
    // Brightness shifts by a percentage of 255, then contrast scales. Brightness 20 and contrast
    // 10 turn 100 into (100 + 51) * 1.1 ≈ 166.
    const double bf = param(s.values, "brightness") / 100, cf = 1 + param(s.values, "contrast") / 100;
    return channelTables(makeTable([&](int v) { return clamp((v + bf * 255) * cf); }));
}

PixelFn invertKernel(const FilterSettings&, const PointSource&)
{
    return channelTables(makeTable([](int v) { return uint8_t(255 - v); }));
}

PixelFn posterizeKernel(const FilterSettings&, const PointSource&)
{
    // There are four levels: v/255*3 rounds to 0..3 and maps back to 0, 85, 170 or 255. For
    // example, 100 gives 1.18, then 1, then 85.
    return channelTables(makeTable([](int v) { return storeByte(roundHalfUp(v / 255.0 * 3) / 3 * 255); }));
}

PixelFn thresholdKernel(const FilterSettings&, const PointSource&)
{
    return [](uint8_t* p, int n, int, int) {
        for (int i = 0; i < n; ++i, p += 4) {
            // luma1000 is luminance times 1000, so a pixel turns white only above luminance 128.
            const uint8_t v = luma1000(p[0], p[1], p[2]) > 128000 ? 255 : 0;
            p[0] = p[1] = p[2] = v;
        }
    };
}

PixelFn levelsKernel(const FilterSettings& s, const PointSource&)
{
    const double inBlack = param(s.values, "inputblack", 0), inWhite = param(s.values, "inputwhite", 255);
    const double mid = param(s.values, "midtone", 1);
    const double outBlack = param(s.values, "outputblack", 0), outWhite = param(s.values, "outputwhite", 255);
    return channelTables(makeTable([&](int value) {
        // The max keeps the divisor at 1 or more when the input white is at or below the input
        // black.
        double v = std::clamp((value - inBlack) / std::max(1.0, inWhite - inBlack), 0.0, 1.0);
        // A midtone above 1 brightens: with midtone 2, 0.25 becomes 0.5.
        v = std::pow(v, 1 / mid);
        return clamp(outBlack + v * (outWhite - outBlack));
    }));
}

ByteTable buildCurveLut(CurvePoints points)
{
    // The sort is stable, so points that share an input keep their added order; the equal-input
    // case below returns the first one's output.
    std::stable_sort(points.begin(), points.end(), [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    // Eased from end to end, the untouched diagonal would be an S: it stays the identity, so that
    // a curve nobody edited changes nothing.
    if (points.empty() || points == CurvePoints{{0, 0}, {255, 255}})
        return makeTable([](int v) { return uint8_t(v); });
    return makeTable([&](int i) {
        if (i < points.front().x)
            return clamp(points.front().y);
        if (i > points.back().x)
            return clamp(points.back().y);
        for (size_t k = 0; k + 1 < points.size(); ++k) {
            const CurvePoint a = points[k], b = points[k + 1];
            if (a.x <= i && i <= b.x) {
                if (a.x == b.x)
                    return clamp(a.y);
                // This is the smoothstep ease, flat at both points. Between (0, 0) and (128, 64),
                // input 32 gives t 0.25 and smooth 0.156, so the output is about 10.
                const double t = double(i - a.x) / (b.x - a.x);
                const double smooth = t * t * (3 - 2 * t);
                return clamp(a.y + (b.y - a.y) * smooth);
            }
        }
        return clamp(points.back().y); // not reached: some pair holds every input between the ends
    });
}

PixelFn curvesKernel(const FilterSettings& s, const PointSource&)
{
    // Each channel's table applies the combined curve first, then that channel's own:
    // composed[c][v] = own[rgb[v]].
    const ByteTable rgb = buildCurveLut(s.curves[0]);
    std::array<ByteTable, 3> composed;
    for (int c = 0; c < 3; ++c) {
        const ByteTable own = buildCurveLut(s.curves[size_t(c) + 1]);
        composed[c] = makeTable([&](int v) { return own[rgb[v]]; });
    }
    return channelTables(composed[0], composed[1], composed[2]);
}

std::array<uint64_t, 256> luminanceHistogram(const Surface& surface, QRect area)
{
    std::array<uint64_t, 256> bins{};
    // Clipping to the surface keeps every row and column read inside it.
    area &= surface.rect();
    std::mutex merge;
    parallelFor(area.top(), area.bottom() + 1, [&](int y0, int y1) {
        // Each chunk counts into its own bins and merges once under the mutex, instead of locking
        // per pixel.
        std::array<uint64_t, 256> local{};
        uint8_t p[4];
        for (int y = y0; y < y1; ++y) {
            const uint32_t* row = surface.row(y);
            for (int x = area.left(); x <= area.right(); ++x) {
                unpremultiply(row[x], p);
                // Adding 500 rounds to the nearest bin; the largest value, 255000, lands in bin
                // 255.
                ++local[(luma1000(p[0], p[1], p[2]) + 500) / 1000];
            }
        }
        std::lock_guard lock(merge);
        for (int i = 0; i < 256; ++i)
            bins[i] += local[i];
    }, 32);
    return bins;
}

void CurvesEditor::reset()
{
    for (CurvePoints& list : m_points)
        list = {{0, 0}, {255, 255}};
    m_channel = CurveChannel::Rgb;
    m_dragging = -1;
}

// Width and height each span 256 units, and y is flipped so up is larger. On a 512-wide graph,
// offsetX 100 gives x 50; offsetY 0 gives y 255.
CurvePoint CurvesEditor::toCurve(double offsetX, double offsetY, double graphWidth, double graphHeight)
{
    const double x = roundHalfUp(offsetX * 256 / graphWidth);
    const double y = roundHalfUp(255 - offsetY * 256 / graphHeight);
    return {int(std::clamp(x, 0.0, 255.0)), int(std::clamp(y, 0.0, 255.0))};
}

namespace {

bool near(CurvePoint a, CurvePoint b)
{
    // Strictly closer than kGrabDistance.
    return std::hypot(a.x - b.x, a.y - b.y) < CurvesEditor::kGrabDistance;
}

} // namespace

// This returns the first point in list order within reach, not the closest one.
int CurvesEditor::nearest(CurvePoint at) const
{
    const CurvePoints& list = points();
    for (size_t i = 0; i < list.size(); ++i)
        if (near(list[i], at))
            return int(i);
    return -1;
}

void CurvesEditor::press(CurvePoint at)
{
    m_dragging = nearest(at);
    if (m_dragging >= 0)
        return;
    CurvePoints& list = m_points[size_t(m_channel)];
    // A new point goes at the end, unsorted; buildCurveLut sorts by input when it builds the
    // table.
    list.push_back(at);
    m_dragging = int(list.size()) - 1;
}

bool CurvesEditor::move(CurvePoint at)
{
    CurvePoints& list = m_points[size_t(m_channel)];
    // The bounds check covers a channel switch during a drag that leaves the grabbed index past
    // the current list's end.
    if (m_dragging < 0 || m_dragging >= int(list.size()))
        return false;
    list[size_t(m_dragging)] = at;
    return true;
}

bool CurvesEditor::removeAt(CurvePoint at)
{
    CurvePoints& list = m_points[size_t(m_channel)];
    const auto byInput = [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; };
    // The first points with the lowest and the highest input can't be removed, so the curve always
    // keeps both ends.
    const auto lowest = std::min_element(list.begin(), list.end(), byInput);
    const auto highest = std::max_element(list.begin(), list.end(), byInput);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it == lowest || it == highest || !near(*it, at))
            continue;
        list.erase(it);
        // Erasing shifts the later indices, so no grabbed index stays valid.
        m_dragging = -1;
        return true;
    }
    return false;
}

} // namespace tc
