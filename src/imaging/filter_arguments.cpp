/*
 * Turns one batch "--filter" argument into a FilterRequest. The text before the first colon picks
 * a filter from filterTable, and each comma-separated PARAM=VALUE after it overrides one of that
 * filter's default settings. Curve channels, the seed of random filters and ordinary parameters
 * each have their own parser. The first bad item ends the parse with an Error built by fail.
 */
#include "imaging/filter_arguments.h"

#include <QString>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <optional>

namespace tc {
namespace {

Error fail(std::string_view argument, const std::string& what)
{
    // Every error leaves parseFilterArgument through here, so it always starts with "--filter "
    // followed by the whole argument as given.
    return Error{"--filter " + std::string(argument) + ": " + what};
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::string rangeText(const ParamInfo& p)
{
    const auto n = [&](double v) { return QString::number(v, 'f', p.decimals).toStdString(); };
    std::string out = n(p.min) + " to " + n(p.max);
    // For min 0, max 100, step 1 and 0 decimals this gives "a whole number from 0 to 100"; with
    // step 0.5 and 1 decimal it gives "0.0 to 100.0 in steps of 0.5".
    if (p.step != 1)
        out += " in steps of " + n(p.step);
    else
        out = "a whole number from " + out;
    return out;
}

// The value of one parameter, or what is wrong with it.
Result<double> valueOf(const ParamInfo& p, const QString& raw)
{
    const QString text = raw.trimmed();
    const std::string key(p.key);
    switch (p.kind) {
    case ParamKind::Check: {
        const QString t = text.toLower();
        // Four spellings each of on and off, in any case, give 1.0 or 0.0.
        if (t == "1" || t == "true" || t == "on" || t == "yes")
            return 1.0;
        if (t == "0" || t == "false" || t == "off" || t == "no")
            return 0.0;
        return Error{key + " takes 0 or 1, not '" + raw.toStdString() + "'"};
    }
    case ParamKind::Choice: {
        QStringList names;
        for (size_t i = 0; i < p.choices.size(); ++i) {
            const QString value = QString::fromUtf8(p.choices[i].value.data(), qsizetype(p.choices[i].value.size()));
            const QString label = QString::fromUtf8(p.choices[i].label.data(), qsizetype(p.choices[i].label.size()));
            // Either the value or the label matches, ignoring case; the result is the choice's
            // index, while the error message lists only the values.
            if (text.compare(value, Qt::CaseInsensitive) == 0 || text.compare(label, Qt::CaseInsensitive) == 0)
                return double(i);
            names << value;
        }
        return Error{key + " takes one of " + names.join(", ").toStdString() + ", not '" + raw.toStdString() + "'"};
    }
    case ParamKind::Colour: {
        QString hex = text.startsWith('#') ? text.mid(1) : text;
        bool ok = hex.size() == 6;
        const unsigned v = hex.toUInt(&ok, 16);
        // The '#' is optional but exactly six hex digits are needed; the packed 24-bit value is
        // returned as a double, so "#ff8000" gives 16744448.
        if (!ok || hex.size() != 6)
            return Error{key + " takes a colour #rrggbb, not '" + raw.toStdString() + "'"};
        return double(v);
    }
    case ParamKind::Slider:
        break;
    }
    // Sliders end up here and must be a number that acceptsValue allows for the parameter.
    const auto v = number(text);
    if (!v)
        return Error{key + "=" + raw.toStdString() + " is not a number"};
    if (!acceptsValue(p, *v))
        return Error{key + " must be " + rangeText(p) + ", not " + raw.toStdString()};
    return *v;
}

Result<CurvePoints> curveOf(const std::string& key, const QString& raw)
{
    CurvePoints points;
    // Items are ';'-separated "x/y" pairs of whole numbers in 0..255, kept in the given order;
    // empty items are skipped, so "0/0;;255/255" gives two points, but a list with no points at
    // all is an error.
    for (const QString& pair : raw.split(';', Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split('/');
        bool okX = false, okY = false;
        const int x = xy.size() == 2 ? xy[0].trimmed().toInt(&okX) : 0;
        const int y = xy.size() == 2 ? xy[1].trimmed().toInt(&okY) : 0;
        if (!okX || !okY || x < 0 || x > 255 || y < 0 || y > 255)
            return Error{key + " takes points x/y of whole numbers 0 to 255, not '" + pair.toStdString() + "'"};
        points.push_back({x, y});
    }
    if (points.empty())
        return Error{key + " needs at least one point x/y"};
    return points;
}

// Which of the four curves a "curves" parameter names.
std::optional<size_t> curveIndex(const FilterInfo& info, const std::string& key)
{
    // Only the "curves" type has curve keys; for any other type the key falls through to the seed
    // and ordinary parameters.
    if (info.type != "curves")
        return std::nullopt;
    for (size_t c = 0; c < kCurveChannelNames.size(); ++c)
        if (key == kCurveChannelNames[c])
            return c;
    return std::nullopt;
}

} // namespace

std::string filterTypeList()
{
    std::string out;
    for (const FilterInfo& f : filterTable())
        out += (out.empty() ? "" : ", ") + std::string(f.type);
    return out;
}

Result<FilterRequest> parseFilterArgument(std::string_view argument)
{
    const QString text = QString::fromUtf8(argument.data(), qsizetype(argument.size()));
    const qsizetype colon = text.indexOf(':');
    const QString type = (colon < 0 ? text : text.left(colon)).trimmed();
    FilterRequest request;
    for (const FilterInfo& f : filterTable())
        if (type.compare(QString::fromUtf8(f.type.data(), qsizetype(f.type.size())), Qt::CaseInsensitive) == 0)
            request.info = &f;
    if (!request.info)
        return fail(argument, "unknown filter type '" + type.toStdString() + "' (known: " + filterTypeList() + ")");
    const FilterInfo& info = *request.info;
    request.settings = defaultSettings(info);
    if (colon < 0)
        return request;
    // Items are split on ',' only, which is why curve points use ';' and '/'; empty items are
    // skipped, and a key given twice keeps its last value.
    for (const QString& item : text.mid(colon + 1).split(',', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf('=');
        // Keys are trimmed and lowercased for lookup; each value parser trims its own text.
        const std::string key = (eq < 0 ? item : item.left(eq)).trimmed().toLower().toStdString();
        const QString raw = eq < 0 ? QString() : item.mid(eq + 1);
        if (eq < 0)
            return fail(argument, QString("'%1' needs a value (PARAM=VALUE)").arg(item).toStdString());
        if (const auto c = curveIndex(info, key)) {
            auto points = curveOf(key, raw);
            if (!points)
                return fail(argument, points.error().message);
            request.settings.curves[*c] = std::move(*points);
            continue;
        }
        if (info.random && key == "seed") {
            const std::string digits = raw.trimmed().toStdString();
            uint64_t seed = 0;
            // After trimming, the value must be all digits and fit in 64 bits; a sign, an empty
            // value or any other character fails.
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seed);
            if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
                return fail(argument, "seed must be a whole number, not '" + raw.toStdString() + "'");
            // Zero means "draw one"; a given seed is used as it is.
            request.settings.seed = seed == 0 ? 1 : seed;
            continue;
        }
        const ParamInfo* p = findParam(info, key);
        if (!p)
            return fail(argument, "unknown parameter '" + key + "' for " + std::string(info.type));
        auto v = valueOf(*p, raw);
        if (!v)
            return fail(argument, v.error().message);
        request.settings.values[key] = *v;
    }
    return request;
}

} // namespace tc
