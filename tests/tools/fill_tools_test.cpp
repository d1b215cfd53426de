/*
 * Tests for the fill bucket and the eyedropper. The bucket is called both directly through
 * bucketFill and through the tool controller. A parameterised suite pins the colour tolerance on a
 * three-pixel row. Other tests cover mapping the click through a scaled, moved layer, a refusal
 * that neither copies pixels nor records history, and agreement with a reference 4-connected flood
 * on a random maze. The eyedropper tests read the status text on hover and the foreground colour
 * on press.
 */
#include "core/editor_state.h"
#include "tools/fill_tools.h"
#include "tools/tool_controller.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"
#include "support/pointer_events.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;
using test::pointerAt;
using test::rgbaAt;

using Rgba4 = std::array<int, 4>;

// Converts an RGBA quadruple into a stored pixel word through premultiply. Each channel is
// narrowed to uint8_t, so the values must lie in 0..255.
uint32_t word(const Rgba4& c)
{
    return premultiply(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
}

class FillTools : public EditorFixture {
protected:
    Layer& layer() { return state.layers[0]; }
    ToolController tools{state};
};

// A row of three pixels: the seed, a neighbour, and the seed's colour again beyond it. A click on
// the seed reaches the third pixel only through the neighbour.
struct BucketCase {
    // Used by the lambda in INSTANTIATE_TEST_SUITE_P to name each generated test.
    const char* name;
    Rgba4 seed, neighbour;
    // Whether the neighbour, and so the third pixel beyond it, takes the fill.
    bool joins;
};

class BucketTolerance : public FillTools, public ::testing::WithParamInterface<BucketCase> {};

TEST_P(BucketTolerance, NeighbourJoinsWithinThirtyPerChannelAndThirtyInAlpha)
{
    const BucketCase& c = GetParam();
    Layer l("Layer", 3, 1);
    l.canvas.image().setPixel(0, 0, word(c.seed));
    l.canvas.image().setPixel(1, 0, word(c.neighbour));
    l.canvas.image().setPixel(2, 0, word(c.seed));
    makeDocument(3, 1, {std::move(l)});
    // The fill colour is the foreground colour, given as a hex string.
    state.fgColor = "#102030";

    // (0.5, 0.5) is the centre of the seed pixel (0, 0).
    ASSERT_TRUE(bucketFill(state, 0.5, 0.5));
    const Rgba4 fill{0x10, 0x20, 0x30, 255};
    EXPECT_EQ(rgbaAt(layer().canvas, 0, 0), fill);
    EXPECT_EQ(rgbaAt(layer().canvas, 1, 0) == fill, c.joins);
    // The third pixel matches the seed but touches it only through the neighbour, so it must
    // follow the neighbour's result.
    EXPECT_EQ(rgbaAt(layer().canvas, 2, 0) == fill, c.joins);
    EXPECT_EQ(historyLabels(state).back(), "Fill Bucket");
}

// The cases pin the boundary. The RGB differences add up as absolute values, so 30 + 30 + 30 = 90
// joins, 31 + 30 + 30 = 91 does not, and 30 + 30 + 0 joins. Alpha is tested on its own, where a
// difference of 30 joins and 31 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, BucketTolerance,
    ::testing::Values(BucketCase{"SumOf90Joins", {100, 100, 100, 255}, {130, 130, 130, 255}, true},
                      BucketCase{"SumOf91DoesNot", {100, 100, 100, 255}, {131, 130, 130, 255}, false},
                      BucketCase{"DifferencesInEitherDirectionAdd", {100, 100, 100, 255}, {70, 130, 100, 255}, true},
                      BucketCase{"AlphaDifferenceOf30Joins", {100, 100, 100, 255}, {100, 100, 100, 225}, true},
                      BucketCase{"AlphaDifferenceOf31DoesNot", {100, 100, 100, 255}, {100, 100, 100, 224}, false},
                      // Empty pixels read as black: without the alpha test black line art would
                      // flood along with the empty area around it.
                      BucketCase{"OpaqueBlackDoesNotJoinTransparency", {0, 0, 0, 0}, {0, 0, 0, 255}, false},
                      BucketCase{"FaintInkJoinsTransparency", {0, 0, 0, 0}, {20, 0, 0, 30}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FillTools, BucketOnTransparencyFillsOpaqueAndRefusesWhatIsAlreadyTheColour)
{
    makeDocument(20, 10, {Layer("Layer", 20, 10)});
    state.fgColor = "#000000";
    tools.setTool("fill-bucket");
    tools.press(pointerAt(5, 5));
    // The press alone fills and records, so no drawing or interacting state is left behind.
    EXPECT_FALSE(state.isDrawing || state._interacting) << "the press is the whole gesture";
    // The far corner (19, 9) turning opaque black shows that the whole empty layer was filled.
    EXPECT_EQ(rgbaAt(layer().canvas, 19, 9), (Rgba4{0, 0, 0, 255}));
    EXPECT_EQ(historyLabels(state), (QStringList{"New Document", "Fill Bucket"}));

    // Already opaque black; then off the layer: nothing changes, nothing is recorded.
    const Surface before = layer().canvas;
    // The first call is refused because the region already has the colour. The next two are
    // refused because x = 25 lies beyond the 20-pixel width and y = -0.5 lies above the layer.
    EXPECT_FALSE(bucketFill(state, 5, 5));
    EXPECT_FALSE(bucketFill(state, 25, 5));
    EXPECT_FALSE(bucketFill(state, 5, -0.5));
    // sharesPixelsWith shows that a refused fill did not even detach or copy the pixels.
    EXPECT_TRUE(layer().canvas.sharesPixelsWith(before));
    EXPECT_EQ(state.history.size(), 2u);
}

TEST_F(FillTools, BucketMapsThePointThroughTheLayersPositionAndScale)
{
    // 10 x 10 at (100, 0) shown at 200 %: it covers 95..115 across.
    Layer l = solidLayer("Layer", 10, 10, 0xffffffff, 100, 0);
    // At 200 % the 10-pixel layer shows 20 wide about its centre at 105, so it covers 95..115.
    l.fx.scale = 200;
    makeDocument(200, 50, {std::move(l)});
    state.fgColor = "#ff0000";
    // 94.5 is just left of the displayed edge at 95.
    EXPECT_FALSE(bucketFill(state, 94.5, 5)) << "left of the displayed layer";
    EXPECT_TRUE(bucketFill(state, 96, 5));
    // The fill spreads over the whole white layer, reaching layer pixel (9, 9).
    EXPECT_EQ(rgbaAt(layer().canvas, 9, 9), (Rgba4{255, 0, 0, 255}));
}

// The scanline fill gives the region a plain 4-connected flood gives, on mazes with runs that
// turn back up and down.
TEST_F(FillTools, BucketFillsExactlyTheFourConnectedRegion)
{
    const int w = 61, h = 47;
    // A fixed seed keeps the maze, and so any failure, reproducible.
    std::mt19937 rng(5);
    std::vector<int> wall(size_t(w) * h);
    Layer l("Layer", w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            wall[size_t(y) * w + x] = rng() % 100 < 38;
            l.canvas.image().setPixel(x, y, wall[size_t(y) * w + x] ? 0xff000000 : 0xffffffff);
        }
    // The start pixel is forced open so the fill always has a region to grow from.
    wall[size_t(20) * w + 30] = 0;
    l.canvas.image().setPixel(30, 20, 0xffffffff);
    makeDocument(w, h, {std::move(l)});

    std::vector<int> expected(wall.size(), 0);
    // This is a reference flood with an explicit stack. It skips cells that are out of bounds,
    // walls or already visited, and pushes all four neighbours of each new cell.
    std::vector<std::pair<int, int>> todo{{30, 20}};
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (x < 0 || y < 0 || x >= w || y >= h || wall[size_t(y) * w + x] || expected[size_t(y) * w + x])
            continue;
        expected[size_t(y) * w + x] = 1;
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    state.fgColor = "#00ff00";
    ASSERT_TRUE(bucketFill(state, 30.5, 20.5));
    int filled = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool green = layer().canvas.pixel(x, y) == 0xff00ff00;
            // Each pixel must be green exactly when the reference flood reached it, so the
            // scanline fill neither leaks nor misses runs.
            ASSERT_EQ(green, expected[size_t(y) * w + x] == 1) << "at " << x << ", " << y;
            filled += green;
        }
    // This guards against a seed boxed in so tightly that the comparison proves little.
    EXPECT_GT(filled, 20);
}

TEST_F(FillTools, EyedropperReadsTheCompositeAndPicksOnlyInsideTheDocument)
{
    // Red at alpha 128 over a transparent background, covering only the left half of the 20-wide
    // document.
    Layer red = solidLayer("Red", 10, 10, premultiply(255, 0, 0, 128));
    makeDocument(20, 10, {std::move(red)});
    tools.setTool("eyedropper");

    tools.move(pointerAt(4, 4));
    // The status shows the colour with its alpha taken out, so half-covered red reads as pure red.
    EXPECT_EQ(state._toolStatus, "Eyedropper #ff0000");
    tools.move(pointerAt(15, 4));
    EXPECT_EQ(state._toolStatus, "Eyedropper #000000") << "a transparent spot";
    tools.move(pointerAt(25, 4));
    // 25 lies beyond the 20-pixel document, so the previous text is kept rather than replaced.
    EXPECT_EQ(state._toolStatus, "Eyedropper #000000") << "outside the document the text stays";

    // (4.9, 9.9) still lies inside pixel (4, 9), the last row of the red layer.
    tools.press(pointerAt(4.9, 9.9));
    EXPECT_EQ(state.fgColor, "#ff0000");
    EXPECT_FALSE(state.isDrawing || state._interacting);
    tools.release(pointerAt(4.9, 9.9));
    state.fgColor = "#123456";
    tools.press(pointerAt(-1, 4));
    // Neither x = -1 nor y = 10 lies inside the 20 x 10 document, so neither press picks a colour.
    tools.press(pointerAt(4, 10));
    EXPECT_EQ(state.fgColor, "#123456");
    EXPECT_EQ(state.history.size(), 1u) << "the eyedropper records nothing";

    tools.setTool("move");
    // Switching tools clears the eyedropper's status text.
    EXPECT_TRUE(state._toolStatus.isEmpty()) << "the tool's name again";
}

} // namespace
} // namespace tc
