#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tc {

class Surface;

// A parsed CSS filter list as the canvas accepts it: "none", "blur(Npx)", "brightness(f)",
// "contrast(f)" and "saturate(f)" (factors or percentages), applied in order.
struct FilterFunction {
    enum class Kind { Blur, Brightness, Contrast, Saturate };
    Kind kind;
    double value; // blur: standard deviation in pixels; others: factor
};

struct FilterChain {
    std::vector<FilterFunction> functions;

    bool isNone() const { return functions.empty(); }
    // Pixels the chain spreads beyond the drawn pixels, for a blur scale of `scale`.
    int margin(double scale = 1.0) const;
};

// Returns nothing for a string the canvas would reject (unknown functions, negative values,
// missing units): the drawing state then keeps its previous filter.
std::optional<FilterChain> parseFilter(std::string_view text);

// Applies the chain in place to a premultiplied surface. Blur radii are multiplied by
// `blurScale` (the drawing transform's scale) so a blur looks the same at any resolution.
void applyFilterChain(Surface& surface, const FilterChain& chain, double blurScale = 1.0);

} // namespace tc
