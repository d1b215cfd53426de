#pragma once

#include "core/params.h"
#include "core/surface.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tc {

class OutputRows;
class Work;

// ---- settings ----

struct CurvePoint {
    int x = 0, y = 0; // input, output: 0..255
    bool operator==(const CurvePoint&) const = default;
};
using CurvePoints = std::vector<CurvePoint>;
enum class CurveChannel { Rgb, R, G, B };
inline constexpr std::array<std::string_view, 4> kCurveChannelNames{"rgb", "r", "g", "b"};

// What a filter runs with: its numbers by parameter key (a choice as its index, a colour as
// 0xRRGGBB, a check box as 0 or 1), the four curves of "curves", and the seed of random filters.
struct FilterSettings {
    Params values;
    std::array<CurvePoints, 4> curves{}; // rgb, r, g, b; empty lists count as the identity
    uint64_t seed = 0;
};

// ---- parameters ----

enum class ParamKind { Slider, Check, Choice, Colour };

struct ChoiceOption {
    std::string_view value; // "reds", "source-over"
    std::string_view label; // "Reds", "Normal"
};

// One control of a filter dialog. `key` is the label in lower case with everything but letters
// and digits removed: the name the command line takes.
struct ParamInfo {
    std::string_view key;
    std::string_view label;
    double min = 0, max = 0, def = 0, step = 1;
    std::string_view suffix = {};
    ParamKind kind = ParamKind::Slider;
    std::span<const ChoiceOption> choices = {};
    int decimals = 0;
    bool dividerBefore = false; // a rule above the control
};

// Whether `value` can stand for the parameter: finite, inside the range, a valid choice index or
// colour.
bool acceptsValue(const ParamInfo& param, double value);

// ---- kernels ----

// Changes n pixels of unpremultiplied RGBA in place; (x, y) is the first one's place in the
// region. Alpha is the kernel's to keep: the engine stores the colours with the pixel's alpha.
using PixelFn = std::function<void(uint8_t* rgba, int n, int x, int y)>;

// What a per-pixel kernel may look at while preparing: the pixels it will change.
struct PointSource {
    const Surface& surface;
    QRect region;
};
// Builds the per-pixel function once per run (tables, analysis). An empty function means there is
// nothing to change.
using PointKernel = PixelFn (*)(const FilterSettings& settings, const PointSource& source);

// Computes the region's new pixels from `src` (the region, unpremultiplied) into `out`, band by
// band through `work`; false when the work was abandoned.
using AreaKernel = bool (*)(const FilterSettings& settings, const PixelBlock& src, OutputRows& out, Work& work);

// ---- the registry ----

inline constexpr int kWholeRegion = -1;

// How the interface reaches a filter: its dialog, at once from a menu entry, or through a dialog
// or button of its own (curves, levels, gradient map, auto enhance).
enum class FilterRoute { Dialog, Immediate, Own };
// Which pixels of the active layer change: the filter region (the selection's rectangle, else the
// whole surface) or always the whole surface.
enum class FilterArea { Region, Surface };

struct FilterInfo {
    std::string_view type;
    std::string_view title;     // dialog title and history label
    std::string_view menuLabel; // the Filter menu's entry
    FilterRoute route;
    FilterArea area;
    std::span<const ParamInfo> params;
    PointKernel point = nullptr; // exactly one of point and area
    AreaKernel areaKernel = nullptr;
    // Source pixels needed around an output pixel (rows and columns), for callers that cut work
    // into pieces; kWholeRegion when every output pixel may need any pixel of the region.
    int (*margin)(const FilterSettings&) = nullptr;
    std::string_view doneMessage = {}; // notification after the run
    bool random = false;              // draws from `seed`
};

// The one table of filters and adjustments, in menu order.
std::span<const FilterInfo> filterTable();
const FilterInfo* findFilter(std::string_view type);
const ParamInfo* findParam(const FilterInfo& info, std::string_view key);
// The dialog's defaults; curves start as the identity.
FilterSettings defaultSettings(const FilterInfo& info);
int filterMargin(const FilterInfo& info, const FilterSettings& settings);

// Lower case with everything but letters and digits removed ("Red → Red" gives "redred").
std::string paramKeyOf(std::string_view label);

} // namespace tc
