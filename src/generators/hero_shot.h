#pragma once

#include "core/surface.h"
#include "imaging/compositing_tools.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tc {

struct EditorState;

struct HeroSize {
    std::string_view label;
    int w, h;
};
inline constexpr std::array<HeroSize, 10> kHeroSizes{{
    {"OG Image", 1200, 630}, {"Blog Hero", 1600, 900}, {"YouTube", 1280, 720}, {"Square", 1080, 1080},
    {"IG Portrait", 1080, 1350}, {"Full HD", 1920, 1080}, {"Banner", 1500, 500}, {"Twitter Card", 800, 418},
    {"Story", 1080, 1920}, {"2K", 2560, 1440},
}};

enum class HeroBackground { Gradient, Solid, Image };
enum class HeroFit { Cover, Contain, Stretch };
enum class HeroPosition { Center, CenterTop, CenterBottom, LeftThird, RightThird };

// Everything the Quick Hero Shot wizard asks for; it keeps these between openings.
struct HeroSettings {
    int w = 1280, h = 720;
    HeroBackground background = HeroBackground::Gradient;
    GradientFill gradient{"#0f0c29", "#302b63", "#24243e", "to-b", true};
    QString solid = "#1a1a2e";
    std::optional<Surface> backgroundImage;
    HeroFit fit = HeroFit::Cover;
    int darken = 0, blur = 0;
    std::optional<Surface> product;
    int scale = 70;
    HeroPosition position = HeroPosition::Center;
    bool shadow = true;
    int shadowBlur = 25, shadowOpacity = 40, shadowY = 15;
    int feather = 1, colorMatch = 8;
    bool reflection = false;
    int reflectionOpacity = 25, reflectionHeight = 40;
};

// Sizes are kept within 100..8000 pixels a side.
inline constexpr int kHeroMinSide = 100, kHeroMaxSide = 8000;

// The "Background" layer's pixels, w by h.
Surface heroBackground(const HeroSettings& settings, int w, int h);
// Whether a picture has any alpha below 240, judged on a copy at most 100 by 100.
bool heroHasTransparency(const Surface& picture);
// Builds the hero shot as a new document in a new tab "Hero Shot".
void _heroBuild(EditorState& state, const HeroSettings& settings);

} // namespace tc
