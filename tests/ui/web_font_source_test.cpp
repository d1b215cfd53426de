/*
 * Checks fontAxesFor, which builds a FontRequest's axis string from its weights and italic flag.
 * Weights come out sorted, each appearing once, and an empty list falls back to 400. With italics,
 * every weight is listed once with 0 and once with 1.
 */
#include "ui/web_font_source.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(WebFontSource, AsksTheLoaderForTheWeightsAndStylesTheTextNeeds)
{
    struct Case {
        std::vector<int> weights;
        bool italics;
        const char* axes;
    };
    const Case cases[] = {
        {{400, 700}, false, "wght@400;700"},
        {{700, 400, 700}, false, "wght@400;700"}, // sorted, once each, as the service requires
        {{}, false, "wght@400"},
        {{400, 700}, true, "ital,wght@0,400;0,700;1,400;1,700"},
    };
    for (const Case& c : cases) {
        FontRequest request;
        request.family = "Lobster";
        request.weights = c.weights;
        request.italics = c.italics;
        EXPECT_EQ(fontAxesFor(request), QString(c.axes));
    }
}

} // namespace
} // namespace tc
