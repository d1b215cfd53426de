#pragma once

#include "core/surface.h"
#include "imaging/channel_tables.h"
#include "imaging/filter_registry.h"

#include <QRect>

#include <array>

namespace tc {

// Per-pixel kernels of the tonal rows: brightness and contrast, invert, posterize, threshold,
// levels and curves. All go through tables or integer luminance; alpha is untouched.
PixelFn brightnessKernel(const FilterSettings& settings, const PointSource& source);
PixelFn invertKernel(const FilterSettings& settings, const PointSource& source);
PixelFn posterizeKernel(const FilterSettings& settings, const PointSource& source);
PixelFn thresholdKernel(const FilterSettings& settings, const PointSource& source);
PixelFn levelsKernel(const FilterSettings& settings, const PointSource& source);
PixelFn curvesKernel(const FilterSettings& settings, const PointSource& source);

// The Levels histogram: 256 bins of round(0.299 R + 0.587 G + 0.114 B) over every pixel of the
// area (transparent pixels count as black).
std::array<uint64_t, 256> luminanceHistogram(const Surface& surface, QRect area);

// A curve's 256 outputs: the points sorted by input; between two neighbours an ease-in-ease-out
// step (flat at each point), rounded half up; before the first point and after the last the
// curve holds that point's output. No points, or just the untouched (0, 0) and (255, 255): the
// identity.
ByteTable buildCurveLut(CurvePoints points);

// The Curves dialog's editing, without widgets: four point lists, the one being edited and the
// point being dragged.
class CurvesEditor {
public:
    static constexpr double kGrabDistance = 12;

    CurvesEditor() { reset(); }
    void reset();
    const std::array<CurvePoints, 4>& curves() const { return m_points; }
    const CurvePoints& points() const { return m_points[size_t(m_channel)]; }
    CurveChannel channel() const { return m_channel; }
    void setChannel(CurveChannel channel) { m_channel = channel; }
    int dragging() const { return m_dragging; }

    // A pointer position over a graph of the given size, as curve units: x to the right, y up,
    // 256 units each way, rounded and limited to 0..255.
    static CurvePoint toCurve(double offsetX, double offsetY, double graphWidth, double graphHeight);

    // Grabs the first point nearer than 12 units, else appends one there and grabs it.
    void press(CurvePoint at);
    // Moves the grabbed point; false when none is grabbed.
    bool move(CurvePoint at);
    void release() { m_dragging = -1; }
    // Removes the first point nearer than 12 units unless it is the lowest or highest in input;
    // whether one was removed.
    bool removeAt(CurvePoint at);

private:
    int nearest(CurvePoint at) const;

    std::array<CurvePoints, 4> m_points;
    CurveChannel m_channel = CurveChannel::Rgb;
    int m_dragging = -1;
};

} // namespace tc
