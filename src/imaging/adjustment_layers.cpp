/*
 * Defines the three parameterised adjustment types and Invert, renders the three through the
 * filter kernels when the compositing hook calls, and reads adjustment layers and smart-filter
 * stacks from project files. registerAdjustmentLayers installs the renderers and the codec.
 * addAdjLayer puts a new layer on top, then notifies, composites and records history. Parameters
 * that are read or newly made pass through validAdjustmentParams or validSmartFilterParams, so
 * stored values stay within each ParamInfo range.
 */
#include "imaging/adjustment_layers.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "imaging/color_adjustments.h"
#include "imaging/filter_engine.h"
#include "imaging/smart_filters.h"
#include "imaging/tone_adjustments.h"
#include "io/project_file.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

// Every range has a default of 0, so a new layer changes nothing until it is edited.
constexpr ParamInfo kBrightness[] = {{"brightness", "Brightness", -100, 100, 0}, {"contrast", "Contrast", -100, 100, 0}};
constexpr ParamInfo kHueSat[] = {
    {"hue", "Hue", -180, 180, 0, 1, "\u00b0"},
    {"saturation", "Saturation", -100, 100, 0},
    {"lightness", "Lightness", -100, 100, 0},
};
constexpr ParamInfo kColorBalance[] = {
    {"r", "Cyan/Red", -100, 100, 0},
    {"g", "Mag/Green", -100, 100, 0},
    {"b", "Yel/Blue", -100, 100, 0},
};

// Invert has no parameter list, so validAdjustmentParams gives it empty Params.
constexpr AdjustmentType kTypes[] = {
    {"brightness", "Brightness/Contrast", "addAdjBrightness", kBrightness},
    {"huesat", "Hue/Saturation", "addAdjHueSat", kHueSat},
    {"colorbalance", "Color Balance", "addAdjColorBalance", kColorBalance},
    {"invert", "Invert", "addAdjInvert", {}, "Invert has no parameters. Toggle layer visibility to enable/disable."},
};

// The filter kernels of the same formulas, run over the composited picture's pixels. Brightness
// and colour balance are tables per channel; hue and saturation is spread over the pool by rows.
void applyWith(Surface& target, QRect area, PointKernel kernel, FilterSettings settings)
{
    // The kernel takes the target itself as its source and is built before applyPixelFn changes
    // those pixels in place.
    const PixelFn fn = kernel(settings, PointSource{target, area});
    applyPixelFn(target, area, fn);
}

// Every parameter at 0: the adjustment changes nothing, and nothing is read or written.
bool unchanged(const Params& p)
{
    // Empty Params also count as unchanged.
    return std::all_of(p.begin(), p.end(), [](const auto& kv) { return kv.second == 0; });
}

void renderBrightness(Surface& target, const Params& p, QRect area)
{
    if (unchanged(p))
        return;
    FilterSettings s;
    s.values = {{"brightness", param(p, "brightness")}, {"contrast", param(p, "contrast")}};
    applyWith(target, area, brightnessKernel, std::move(s));
}

void renderHueSat(Surface& target, const Params& p, QRect area)
{
    if (unchanged(p))
        return;
    FilterSettings s;
    s.values = {{"hue", param(p, "hue")}, {"saturation", param(p, "saturation")}, {"lightness", param(p, "lightness")}};
    applyWith(target, area, hueSaturationKernel, std::move(s));
}

void renderColorBalance(Surface& target, const Params& p, QRect area)
{
    if (unchanged(p))
        return;
    FilterSettings s;
    // The stored keys r, g and b are passed under the kernel's own setting names.
    s.values = {{"cyanred", param(p, "r")}, {"maggreen", param(p, "g")}, {"yelblue", param(p, "b")}};
    applyWith(target, area, colorBalanceKernel, std::move(s));
}

Params paramsFromJson(const QJsonObject& json)
{
    Params out;
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.value().isDouble())
            out[it.key().toStdString()] = it.value().toDouble();
    return out;
}

bool readAdjustment(const QString& typeName, const QJsonObject& params, Layer& layer)
{
    const AdjustmentType* type = findAdjustmentType(typeName.toStdString());
    // An unknown type name makes the codec turn the record down.
    if (!type)
        return false;
    layer.isAdjustment = true;
    layer.adjType = std::string(type->type);
    layer.adjParams = validAdjustmentParams(*type, paramsFromJson(params));
    return true;
}

std::vector<NDFilter> readFilters(const QJsonArray& records)
{
    std::vector<NDFilter> out;
    for (const QJsonValue& v : records) {
        const QJsonObject o = v.toObject();
        const SmartFilterType* type = findSmartFilterType(o.value("type").toString().toStdString());
        const double id = o.value("id").toDouble(0);
        // Records with an unknown type or an id outside 1..1e9 are skipped and the rest keep their
        // order. A missing id reads as 0, and NaN fails both comparisons.
        if (!type || !(id >= 1 && id <= 1e9))
            continue;
        NDFilter f;
        f.id = int(id);
        f.type = std::string(type->type);
        f.name = QString::fromUtf8(type->name.data(), qsizetype(type->name.size()));
        f.params = validSmartFilterParams(*type, paramsFromJson(o.value("params").toObject()));
        // A missing enabled flag means enabled.
        f.enabled = o.value("enabled").toBool(true);
        out.push_back(std::move(f));
    }
    return out;
}

} // namespace

std::span<const AdjustmentType> adjustmentTypes()
{
    return kTypes;
}

const AdjustmentType* findAdjustmentType(std::string_view type)
{
    for (const AdjustmentType& t : kTypes)
        if (t.type == type)
            return &t;
    return nullptr;
}

Params validAdjustmentParams(const AdjustmentType& type, const Params& given)
{
    Params out;
    for (const ParamInfo& p : type.params)
        out[std::string(p.key)] = validParam(given, p.key, p.def, p.min, p.max);
    return out;
}

void addAdjLayer(EditorState& state, std::string_view typeName)
{
    const AdjustmentType* type = findAdjustmentType(typeName);
    if (!type)
        return;
    const QString name = QString::fromUtf8(type->name.data(), qsizetype(type->name.size()));
    Layer layer(QString::fromUtf8("\u2b25 ") + name, state.docW, state.docH);
    layer.isAdjustment = true;
    layer.adjType = std::string(type->type);
    layer.adjParams = validAdjustmentParams(*type, {});
    // Index 0 is the top of the stack, so the new layer covers every other layer.
    state.layers.insert(state.layers.begin(), std::move(layer));
    state.activeLayerIdx = 0;
    state.selectedLayerIdxs = {0};
    notify(state, DocumentChange::Kind::LayersPanel);
    // Composited before pushHistory, so the recorded state includes the redrawn picture.
    composite(state);
    pushHistory(state, "Add " + name);
    toast(state, QString::fromUtf8("Adjustment layer added \u2014 double-click it to edit"));
}

void registerAdjustmentLayers()
{
    // These names match kTypes' type fields, which layers store as adjType.
    registerAdjustment("brightness", renderBrightness);
    registerAdjustment("huesat", renderHueSat);
    registerAdjustment("colorbalance", renderColorBalance);
    // "invert" is the compositing engine's own, exact on premultiplied pixels.
    setNonDestructiveCodec(NonDestructiveCodec{readAdjustment, readFilters});
}

} // namespace tc
