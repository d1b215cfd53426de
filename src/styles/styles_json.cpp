/*
 * Converts a layer's style record to and from a JSON object by walking the shared section table
 * and field list. Each section becomes an object holding its "enabled" flag, and each field is
 * stored inside its own section's object. Writing reads values through the field accessors.
 * Reading starts from a default record and overwrites only the values that pass their type and
 * range checks.
 */
#include "styles/styles_json.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tc {
namespace {

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool isHexColour(const QString& s)
{
    // The pattern is built once and accepts only '#' followed by exactly six hex digits, so "#abc"
    // or "#aabbccdd" are refused and the default colour stays.
    static const QRegularExpression pattern("^#[0-9a-fA-F]{6}$");
    return pattern.match(s).hasMatch();
}

} // namespace

QJsonObject layerStylesToJson(const LayerStyles& styles)
{
    LayerStyles s = styles; // the accessors hand out references
    QJsonObject out;
    for (size_t i = 0; i < kStyleSections.size(); ++i)
        out.insert(text(kStyleSections[i].key), QJsonObject{{"enabled", kStyleSections[i].enabled(s)}});
    for (const StyleField& f : styleFields()) {
        const QString section = text(kStyleSections[size_t(f.section)].key);
        QJsonObject o = out.value(section).toObject();
        switch (f.kind) {
        case StyleFieldKind::Colour:
            o.insert(text(f.key), f.colour(s));
            break;
        case StyleFieldKind::Number: {
            const double v = f.number(s);
            // Non-finite numbers are written as the field's minimum.
            o.insert(text(f.key), std::isfinite(v) ? v : f.min);
            break;
        }
        case StyleFieldKind::Choice:
            // An out-of-range choice index is clamped into the list: index 5 in a three-entry list
            // saves entry 2's name.
            o.insert(text(f.key), text(f.choices[size_t(std::clamp(f.getChoice(s), 0, int(f.choices.size()) - 1))].name));
            break;
        }
        out.insert(section, o);
    }
    return out;
}

LayerStyles layerStylesFromJson(const QJsonObject& json)
{
    LayerStyles s;
    for (const StyleSection& section : kStyleSections) {
        // A missing section or a non-bool flag leaves the default record's enabled state.
        const QJsonValue v = json.value(text(section.key)).toObject().value("enabled");
        if (v.isBool())
            section.enabled(s) = v.toBool();
    }
    for (const StyleField& f : styleFields()) {
        const QJsonValue v = json.value(text(kStyleSections[size_t(f.section)].key)).toObject().value(text(f.key));
        switch (f.kind) {
        case StyleFieldKind::Colour:
            if (v.isString() && isHexColour(v.toString()))
                f.colour(s) = v.toString();
            break;
        case StyleFieldKind::Number:
            if (v.isDouble() && std::isfinite(v.toDouble()))
                f.number(s) = std::clamp(v.toDouble(), f.min, f.max);
            break;
        case StyleFieldKind::Choice: {
            const QString name = v.toString();
            // A name that matches no entry keeps the default choice.
            for (size_t i = 0; i < f.choices.size(); ++i)
                if (name == text(f.choices[i].name))
                    f.setChoice(s, int(i));
            break;
        }
        }
    }
    return s;
}

} // namespace tc
