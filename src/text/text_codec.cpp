/*
 * Writes a text layer's record to JSON and reads it back, then installs both directions as the
 * project file's text codec. Writing stores enums by their table names and stores absent optional
 * groups as null. Reading goes field by field through small helpers that fall back to a default
 * when a value is missing or of the wrong type, clamp numbers to fixed ranges and normalise
 * colours. The one hard failure is missing or empty text, which yields a null pointer instead of a
 * record.
 */
#include "text/text_codec.h"

#include "core/color.h"
#include "core/surface.h"
#include "io/project_file.h"
#include "text/text_passes.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

QString enumText(std::string_view name)
{
    // Enum names from the tables are taken as Latin-1 bytes.
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

template <class E, size_t N>
E readEnum(const QJsonObject& o, const char* key, const std::array<EnumName<E>, N>& table, E fallback)
{
    // A name not found in the table gives the fallback.
    const QByteArray name = o.value(key).toString().toLatin1();
    return enumFromName(table, std::string_view(name.constData(), size_t(name.size()))).value_or(fallback);
}

double readNumber(const QJsonObject& o, const char* key, double lo, double hi, double fallback)
{
    const QJsonValue v = o.value(key);
    // NaN and infinities take the fallback instead of being clamped, because std::clamp passes NaN
    // through unchanged.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return fallback;
    // Out-of-range values are pinned to the range: a size of 1000 reads as 800, and a size of 3
    // reads as 6.
    return std::clamp(v.toDouble(), lo, hi);
}

bool readBool(const QJsonObject& o, const char* key, bool fallback = false)
{
    const QJsonValue v = o.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

std::optional<QString> readColor(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return std::nullopt;
    // Surrounding spaces are dropped, a leading '#' is required and hexToRgb must accept the text.
    // The result is lower-cased, so " #FFAA00 " reads as "#ffaa00".
    const QString text = v.toString().trimmed();
    if (!text.startsWith('#') || !hexToRgb(text.toStdString()))
        return std::nullopt;
    return text.toLower();
}

QString readColor(const QJsonObject& o, const char* key, const QString& fallback)
{
    return readColor(o, key).value_or(fallback);
}

// A nested record: an object, else absent.
std::optional<QJsonObject> readObject(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

template <class T, class Read>
std::optional<std::vector<T>> readList(const QJsonObject& o, const char* key, Read read)
{
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        return std::nullopt;
    std::vector<T> out;
    // Items that are not objects are skipped without failing the list. A missing list stays
    // absent, which is distinct from an empty one.
    for (const QJsonValue& item : v.toArray())
        if (item.isObject())
            out.push_back(read(item.toObject()));
    return out;
}

TextFill readFill(const QJsonObject& o)
{
    TextFill f;
    f.type = readEnum(o, "type", kTextFillTypes, TextFillType::Solid);
    // A missing or invalid colour keeps TextFill's own initial value.
    f.color = readColor(o, "color", f.color);
    f.color1 = readColor(o, "color1", f.color1);
    f.color2 = readColor(o, "color2", f.color2);
    f.angle = readNumber(o, "angle", 0, 360, 0);
    return f;
}

TextOutline readOutline(const QJsonObject& o)
{
    // Values are given in the record's member order: size, then colour.
    return {readNumber(o, "size", 0, 50, 0), readColor(o, "color", "#000000")};
}

TextShadow readShadow(const QJsonObject& o)
{
    return {readNumber(o, "offsetX", -50, 50, 0), readNumber(o, "offsetY", -50, 50, 0), readNumber(o, "blur", 0, 60, 0),
            readColor(o, "color", "#000000"), readNumber(o, "opacity", 0, 100, 100)};
}

QJsonObject fillJson(const TextFill& f)
{
    return {{"type", enumText(enumName(kTextFillTypes, f.type))},
            {"color", f.color},
            {"color1", f.color1},
            {"color2", f.color2},
            {"angle", f.angle}};
}

template <class T, class Write>
QJsonValue optionalJson(const std::optional<T>& value, Write write)
{
    // Absent groups are written as JSON null, which readObject treats as absent when reading back.
    return value ? QJsonValue(write(*value)) : QJsonValue(QJsonValue::Null);
}

} // namespace

QJsonValue textDataToJson(const TextData& t)
{
    // Every scalar field and the glow group are always written. Optional groups appear either as
    // objects or as null.
    QJsonObject o{
        {"text", t.text},
        {"font", t.font},
        {"size", t.size},
        {"bold", t.bold},
        {"italic", t.italic},
        {"align", enumText(enumName(kTextAlignments, t.align))},
        {"lineHeight", t.lineHeight},
        {"letterSpacing", t.letterSpacing},
        {"underline", t.underline},
        {"strikethrough", t.strikethrough},
        {"warp", enumText(enumName(kTextWarps, t.warp))},
        {"warpAmount", t.warpAmount},
        {"glow", QJsonObject{{"enabled", t.glow.enabled}, {"blur", t.glow.blur}, {"color", t.glow.color}, {"spread", t.glow.spread}}},
        {"vertical", t.vertical},
        {"textBox", optionalJson(t.textBox, [](const TextBox& b) { return QJsonObject{{"width", b.width}, {"height", b.height}}; })},
        {"bgFill", optionalJson(t.bgFill, [](const TextBackground& b) {
             return QJsonObject{{"enabled", b.enabled}, {"color", b.color}, {"padding", b.padding}, {"radius", b.radius},
                                {"perLine", b.perLine}};
         })},
        {"mask", optionalJson(t.mask, [](const TextMask& m) { return QJsonObject{{"enabled", m.enabled}, {"imageData", m.imageData}}; })},
        {"extrusion", optionalJson(t.extrusion, [](const TextExtrusion& e) {
             return QJsonObject{{"enabled", e.enabled}, {"depth", e.depth}, {"color", e.color},
                                {"angle", enumText(enumName(kExtrusionAngles, e.angle))}};
         })},
        {"bevel", optionalJson(t.bevel, [](const TextBevel& b) {
             return QJsonObject{{"enabled", b.enabled}, {"style", enumText(enumName(kBevelStyles, b.style))},
                                {"depth", b.depth}, {"softness", b.softness}};
         })},
        {"innerShadow", optionalJson(t.innerShadow, [](const TextInnerShadow& s) {
             return QJsonObject{{"enabled", s.enabled}, {"x", s.x}, {"y", s.y}, {"blur", s.blur}, {"color", s.color}};
         })},
        {"strokeWidth", t.strokeWidth},
        {"strokeColor", t.strokeColor},
        {"shadowBlur", t.shadowBlur},
        {"shadowColor", t.shadowColor},
        {"_effectPad", t._effectPad},
        {"_extraTop", t._extraTop},
        {"x", t.x},
        {"y", t.y},
    };
    // color and fill are left out when absent rather than written as null; the reader treats both
    // cases alike.
    if (t.color)
        o.insert("color", *t.color);
    if (t.fill)
        o.insert("fill", fillJson(*t.fill));
    // Lists are written only when present, so an absent list and an empty list both survive the
    // round trip.
    if (t.outlines) {
        QJsonArray list;
        for (const TextOutline& x : *t.outlines)
            list.append(QJsonObject{{"size", x.size}, {"color", x.color}});
        o.insert("outlines", list);
    }
    if (t.shadows) {
        QJsonArray list;
        for (const TextShadow& s : *t.shadows)
            list.append(QJsonObject{{"offsetX", s.offsetX}, {"offsetY", s.offsetY}, {"blur", s.blur},
                                    {"color", s.color}, {"opacity", s.opacity}});
        o.insert("shadows", list);
    }
    return o;
}

std::shared_ptr<const TextData> textDataFromJson(const QJsonObject& o)
{
    const QJsonValue text = o.value("text");
    // Without non-empty text there is no record to build.
    if (!text.isString() || text.toString().isEmpty())
        return nullptr;
    auto t = std::make_shared<TextData>();
    t->text = leftCodePoints(text.toString(), kMaxTextLength);
    // A blank font name keeps TextData's default family; longer names are cut to 200 characters.
    if (const QString font = o.value("font").toString().trimmed(); !font.isEmpty())
        t->font = font.left(200);
    t->size = readNumber(o, "size", 6, 800, 24);
    t->bold = readBool(o, "bold");
    t->italic = readBool(o, "italic");
    // This colour stays optional: an absent or invalid value leaves it unset, with no fallback.
    t->color = readColor(o, "color");
    t->align = readEnum(o, "align", kTextAlignments, TextAlignment::Left);
    t->lineHeight = readNumber(o, "lineHeight", 80, 300, 130);
    t->letterSpacing = readNumber(o, "letterSpacing", -20, 50, 0);
    t->underline = readBool(o, "underline");
    t->strikethrough = readBool(o, "strikethrough");
    t->warp = readEnum(o, "warp", kTextWarps, TextWarp::None);
    // A missing warp amount reads as 50, although the allowed range is -100..100.
    t->warpAmount = readNumber(o, "warpAmount", -100, 100, 50);
    if (const auto fill = readObject(o, "fill"))
        t->fill = readFill(*fill);
    t->outlines = readList<TextOutline>(o, "outlines", readOutline);
    t->shadows = readList<TextShadow>(o, "shadows", readShadow);
    // Glow is read only when a glow object exists; otherwise it keeps TextData's defaults. Inside
    // the object each field falls back on its own, so {"blur": 99} gives blur 60, colour #00ffff
    // and spread 3.
    if (const auto g = readObject(o, "glow")) {
        t->glow.enabled = readBool(*g, "enabled");
        t->glow.blur = readNumber(*g, "blur", 1, 60, 15);
        t->glow.color = readColor(*g, "color", "#00ffff");
        t->glow.spread = readNumber(*g, "spread", 1, 20, 3);
    }
    t->vertical = readBool(o, "vertical");
    if (const auto b = readObject(o, "textBox"))
        t->textBox = TextBox{readNumber(*b, "width", 0, kMaxSurfaceSide, 0), readNumber(*b, "height", 0, kMaxSurfaceSide, 0)};
    if (const auto b = readObject(o, "bgFill")) {
        t->bgFill = TextBackground{readBool(*b, "enabled"), readColor(*b, "color", "#000000"),
                                   readNumber(*b, "padding", 0, 200, 8), readNumber(*b, "radius", 0, 200, 0),
                                   readBool(*b, "perLine")};
    }
    if (const auto m = readObject(o, "mask")) {
        const QString image = m->value("imageData").toString();
        // A mask whose image isAcceptedMaskImage rejects is dropped entirely, enabled flag
        // included.
        if (isAcceptedMaskImage(image))
            t->mask = TextMask{readBool(*m, "enabled"), image};
    }
    if (const auto e = readObject(o, "extrusion")) {
        // A missing or unknown angle reads as BottomRight.
        t->extrusion = TextExtrusion{readBool(*e, "enabled"), readNumber(*e, "depth", 0, 30, 0), readColor(*e, "color", "#333333"),
                                     readEnum(*e, "angle", kExtrusionAngles, ExtrusionAngle::BottomRight)};
    }
    if (const auto b = readObject(o, "bevel")) {
        t->bevel = TextBevel{readBool(*b, "enabled"), readEnum(*b, "style", kBevelStyles, BevelStyle::Raised),
                             readNumber(*b, "depth", 0, 10, 2), readNumber(*b, "softness", 0, 10, 1)};
    }
    if (const auto s = readObject(o, "innerShadow")) {
        t->innerShadow = TextInnerShadow{readBool(*s, "enabled"), readNumber(*s, "x", -20, 20, 0), readNumber(*s, "y", -20, 20, 0),
                                         readNumber(*s, "blur", 0, 20, 0), readColor(*s, "color", "#000000")};
    }
    t->strokeWidth = readNumber(o, "strokeWidth", 0, 20, 0);
    t->strokeColor = readColor(o, "strokeColor", "#000000");
    t->shadowBlur = readNumber(o, "shadowBlur", 0, 50, 0);
    t->shadowColor = readColor(o, "shadowColor", "#000000");
    // The effect padding defaults to 10 when missing.
    t->_effectPad = readNumber(o, "_effectPad", 0, 200, 10);
    t->_extraTop = readNumber(o, "_extraTop", 0, 1000, 0);
    // Positions are limited to ±1e7 document pixels.
    t->x = readNumber(o, "x", -1e7, 1e7, 0);
    t->y = readNumber(o, "y", -1e7, 1e7, 0);
    return t;
}

void registerTextDataCodec()
{
    // Text layers can be read from projects only after this installation.
    setTextDataCodec(TextDataCodec{textDataToJson, textDataFromJson});
}

} // namespace tc
