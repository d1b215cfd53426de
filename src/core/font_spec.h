#pragma once

#include <QFont>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

namespace tc {

// A CSS font shorthand such as "bold 48px Inter, sans-serif" or "italic 300 12.5px 'Open Sans'".
struct FontSpec {
    bool italic = false;
    int weight = 400; // CSS weight 100..900
    double sizePx = 10;
    QStringList families{"sans-serif"};

    // A Qt font for this description at a whole pixel size; scale outlines by sizePx / pixelSize.
    QFont toQFont() const;
    std::string toCss() const;
};

std::optional<FontSpec> parseFontSpec(std::string_view css);

} // namespace tc
