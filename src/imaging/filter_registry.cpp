/*
 * Holds the table of every filter and adjustment, with its dialog parameters, kernels and margin
 * function, and the lookups the rest of the program uses to reach it. Callers find a filter by
 * type, then its parameters by key. defaultSettings builds the starting FilterSettings from the
 * parameters' defaults, acceptsValue checks a value against a parameter's range, kind and step,
 * and filterMargin asks the filter how many source pixels it needs around each output pixel. The
 * table is static, so the pointers that findFilter and findParam return stay valid for the whole
 * run.
 */
#include "imaging/filter_registry.h"

#include "imaging/auto_enhance.h"
#include "imaging/blur_filters.h"
#include "imaging/color_adjustments.h"
#include "imaging/convolution_filters.h"
#include "imaging/gradient_map.h"
#include "imaging/photo_filters.h"
#include "imaging/stylize_filters.h"
#include "imaging/tone_adjustments.h"

#include <cctype>
#include <cmath>

namespace tc {
namespace {

using K = ParamKind;
using R = FilterRoute;
using A = FilterArea;

// Each entry fills ParamInfo in field order: key, label, min, max, default, step, suffix, then
// kind, choices, decimals and divider. Fields left out keep their defaults, so a plain slider
// steps by 1.
constexpr ParamInfo kBlur[] = {{"radius", "Radius", 1, 50, 5, 1, "px"}};
constexpr ParamInfo kSharpen[] = {{"amount", "Amount", 0, 100, 50, 1, "%"}};
constexpr ParamInfo kBrightness[] = {{"brightness", "Brightness", -100, 100, 0}, {"contrast", "Contrast", -100, 100, 0}};
constexpr ParamInfo kHueSat[] = {
    {"hue", "Hue", -180, 180, 0, 1, "\u00b0"},
    {"saturation", "Saturation", -100, 100, 0},
    {"lightness", "Lightness", -100, 100, 0},
};
constexpr ParamInfo kNoise[] = {{"amount", "Amount", 1, 100, 25}, {"monochrome", "Monochrome", 0, 1, 0, 1, {}, K::Check}};
constexpr ParamInfo kMotionBlur[] = {{"distance", "Distance", 1, 50, 10, 1, "px"}, {"angle", "Angle", 0, 360, 0, 1, "\u00b0"}};
constexpr ParamInfo kRadialBlur[] = {{"amount", "Amount", 1, 30, 5}};
constexpr ParamInfo kVignette[] = {{"amount", "Amount", 0, 100, 50}, {"size", "Size", 20, 100, 60, 1, "%"}};
constexpr ParamInfo kColorBalance[] = {
    {"cyanred", "Cyan/Red", -100, 100, 0},
    {"maggreen", "Mag/Green", -100, 100, 0},
    {"yelblue", "Yel/Blue", -100, 100, 0},
};
// The trailing true on "redgreen" sets dividerBefore, which draws a rule above the green-output
// controls.
constexpr ParamInfo kChannelMixer[] = {
    {"redred", "Red \u2192 Red", 0, 200, 100, 1, "%"},
    {"greenred", "Green \u2192 Red", -100, 100, 0, 1, "%"},
    {"bluered", "Blue \u2192 Red", -100, 100, 0, 1, "%"},
    {"redgreen", "Red \u2192 Green", -100, 100, 0, 1, "%", K::Slider, {}, 0, true},
    {"greengreen", "Green \u2192 Green", 0, 200, 100, 1, "%"},
    {"bluegreen", "Blue \u2192 Green", -100, 100, 0, 1, "%"},
};
constexpr ParamInfo kSelectiveColor[] = {
    {"target", "Target", 0, 5, 0, 1, {}, K::Choice, kSelectiveColorTargets},
    {"cyan", "Cyan", -100, 100, 0},
    {"magenta", "Magenta", -100, 100, 0},
    {"yellow", "Yellow", -100, 100, 0},
};
// "midtone" is the one fractional parameter here. It steps by 0.05 and shows two decimals, so
// acceptsValue takes 1.05 but not 1.02.
constexpr ParamInfo kLevels[] = {
    {"inputblack", "Input Black", 0, 255, 0},
    {"midtone", "Midtone", 0.1, 3, 1, 0.05, {}, K::Slider, {}, 2},
    {"inputwhite", "Input White", 0, 255, 255},
    {"outputblack", "Output Black", 0, 255, 0},
    {"outputwhite", "Output White", 0, 255, 255},
};
constexpr ParamInfo kGradientMap[] = {
    {"dark", "Dark", 0, 0xffffff, 0x000022, 1, {}, K::Colour},
    {"mid", "Mid", 0, 0xffffff, 0x884400, 1, {}, K::Colour},
    {"light", "Light", 0, 0xffffff, 0xffdd88, 1, {}, K::Colour},
    {"blend", "Blend", 0, 6, 0, 1, {}, K::Choice, kGradientMapBlends},
    {"opacity", "Opacity", 1, 100, 100, 1, "%"},
};

// Entries follow FilterInfo's field order and stand in menu order. Each entry names either a point
// kernel or an area kernel, and only area kernels carry a margin function. The trailing true on
// "noise" marks it random, so a preview draws a seed for it.
constexpr FilterInfo kFilters[] = {
    {"blur", "Gaussian Blur", "Gaussian Blur\u2026", R::Dialog, A::Region, kBlur, nullptr, boxBlurKernel, boxBlurMargin},
    {"sharpen", "Sharpen", "Sharpen\u2026", R::Dialog, A::Region, kSharpen, nullptr, sharpenKernel, convolutionMargin},
    {"brightness", "Brightness / Contrast", "Brightness / Contrast\u2026", R::Dialog, A::Region, kBrightness, brightnessKernel},
    {"huesat", "Hue / Saturation", "Hue / Saturation\u2026", R::Dialog, A::Region, kHueSat, hueSaturationKernel},
    {"curves", "Curves", "Curves\u2026", R::Own, A::Surface, {}, curvesKernel},
    {"levels", "Levels", "Levels\u2026", R::Own, A::Surface, kLevels, levelsKernel},
    {"invert", "Invert", "Invert", R::Immediate, A::Region, {}, invertKernel},
    {"grayscale", "Grayscale", "Grayscale", R::Immediate, A::Region, {}, grayscaleKernel},
    {"sepia", "Sepia", "Sepia", R::Immediate, A::Region, {}, sepiaKernel},
    {"noise", "Add Noise", "Add Noise\u2026", R::Dialog, A::Region, kNoise, noiseKernel, nullptr, nullptr, {}, true},
    {"motionblur", "Motion Blur", "Motion Blur\u2026", R::Dialog, A::Region, kMotionBlur, nullptr, motionBlurKernel,
     motionBlurMargin},
    {"radialblur", "Radial Blur", "Radial Blur\u2026", R::Dialog, A::Region, kRadialBlur, nullptr, radialBlurKernel,
     radialBlurMargin},
    {"vignette", "Vignette", "Vignette\u2026", R::Dialog, A::Region, kVignette, vignetteKernel},
    {"colorbalance", "Color Balance", "Color Balance\u2026", R::Dialog, A::Region, kColorBalance, colorBalanceKernel},
    {"channelmixer", "Channel Mixer", "Channel Mixer\u2026", R::Dialog, A::Region, kChannelMixer, channelMixerKernel},
    {"selectivecolor", "Selective Color", "Selective Color\u2026", R::Dialog, A::Region, kSelectiveColor,
     selectiveColorKernel},
    {"posterize", "Posterize", "Posterize", R::Immediate, A::Region, {}, posterizeKernel},
    {"threshold", "Threshold", "Threshold", R::Immediate, A::Region, {}, thresholdKernel},
    {"emboss", "Emboss", "Emboss", R::Immediate, A::Region, {}, nullptr, embossKernel, convolutionMargin},
    {"edge", "Edge", "Find Edges", R::Immediate, A::Region, {}, nullptr, edgeKernel, convolutionMargin},
    {"pixelate", "Pixelate", "Pixelate", R::Immediate, A::Region, {}, nullptr, pixelateKernel, pixelateMargin},
    {"gradientmap", "Gradient Map", "Gradient Map\u2026", R::Own, A::Surface, kGradientMap, gradientMapKernel, nullptr,
     nullptr, "Gradient map applied"},
    {"photoFilter", "Photo Filter (Warming)", "Photo Filter (Warming)\u2026", R::Immediate, A::Surface, {}, warmingKernel,
     nullptr, nullptr, "Warming filter applied"},
    {"photoFilterCool", "Photo Filter (Cooling)", "Photo Filter (Cooling)\u2026", R::Immediate, A::Surface, {},
     coolingKernel, nullptr, nullptr, "Cooling filter applied"},
    {"HDRTone", "HDR Toning", "HDR Toning\u2026", R::Immediate, A::Surface, {}, hdrToningKernel, nullptr, nullptr,
     "HDR toning applied"},
    {"chromaticAberration", "Fix Chromatic Aberration", "Fix Chromatic Aberration", R::Immediate, A::Surface, {}, nullptr,
     chromaticAberrationKernel, chromaticAberrationMargin, "Chromatic aberration fixed"},
    {"autoenhance", "Auto Enhance", "Auto Enhance", R::Own, A::Surface, {}, autoEnhanceKernel, nullptr, nullptr,
     "Auto enhancement applied"},
};

bool onStep(const ParamInfo& param, double value)
{
    const double steps = (value - param.min) / param.step;
    return std::abs(steps - std::round(steps)) < 1e-6;
}

} // namespace

bool acceptsValue(const ParamInfo& param, double value)
{
    if (!std::isfinite(value) || value < param.min || value > param.max)
        return false;
    // The range test above holds for every kind, so each case only adds its own shape rule.
    switch (param.kind) {
    case ParamKind::Check:
        return value == 0 || value == 1;
    case ParamKind::Choice:
        // A choice must be a whole index below the number of options, whatever max says.
        return value == std::floor(value) && value < double(param.choices.size());
    case ParamKind::Colour:
        return value == std::floor(value);
    case ParamKind::Slider:
        return onStep(param, value);
    }
    return false;
}

std::span<const FilterInfo> filterTable()
{
    return kFilters;
}

// Searches the table linearly, and the first entry whose type matches wins. An unknown type gives
// nullptr.
const FilterInfo* findFilter(std::string_view type)
{
    for (const FilterInfo& f : kFilters)
        if (f.type == type)
            return &f;
    return nullptr;
}

const ParamInfo* findParam(const FilterInfo& info, std::string_view key)
{
    for (const ParamInfo& p : info.params)
        if (p.key == key)
            return &p;
    return nullptr;
}

// Every parameter starts at its default, and all four curves start as the two-point identity, even
// for filters that never read them. The seed stays 0.
FilterSettings defaultSettings(const FilterInfo& info)
{
    FilterSettings s;
    for (const ParamInfo& p : info.params)
        s.values[std::string(p.key)] = p.def;
    for (CurvePoints& c : s.curves)
        c = {{0, 0}, {255, 255}};
    return s;
}

// Filters without a margin function need no pixels around the output and get 0.
int filterMargin(const FilterInfo& info, const FilterSettings& settings)
{
    return info.margin ? info.margin(settings) : 0;
}

// Builds a key from a label; for example, "Cyan/Red" gives "cyanred". The cast to unsigned char
// keeps bytes above 127, such as those of multi-byte characters, from reaching isalnum and tolower
// as negative values, which the standard leaves undefined.
std::string paramKeyOf(std::string_view label)
{
    std::string key;
    for (char c : label)
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

} // namespace tc
