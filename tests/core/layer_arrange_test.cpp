/*
 * Tests for aligning, distributing and distribute-and-align on the selected layers, plus the
 * multi-select toggle, all run on an EditorFixture document. The Arrange fixture builds each
 * document from the given layers over a full-size white Base layer and selects every layer except
 * Base. Each case calls one arrange command on the shared state, then checks the moved layers'
 * visual boxes or origins and scales. It also checks the history label and the toast that the
 * command left.
 */
#include "core/layer_arrange.h"
#include "core/layer_geometry.h"
#include "support/editor_fixture.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::EditorFixture;
using test::historyLabels;

class Arrange : public EditorFixture {
protected:
    // Layers of the given sizes, all selected in the given order.
    void layers(int docW, int docH, std::vector<Layer> list)
    {
        // The count is taken before Base is appended, so Base is never in the selection and its
        // fixed full-document box can't widen a union.
        const int n = int(list.size());
        // Base goes last, which puts it at the bottom of the stack, since index 0 is the top
        // layer.
        list.push_back(solidLayer("Base", docW, docH, 0xffffffff));
        makeDocument(docW, docH, std::move(list));
        state.selectedLayerIdxs.clear();
        for (int i = 0; i < n; ++i)
            state.selectedLayerIdxs.push_back(i);
        state.activeLayerIdx = 0;
    }
    // The 0x... value is an opaque solid fill, and scale is the fx.scale percent that visualBox
    // applies around the surface's centre.
    Layer box(int w, int h, double x = 0, double y = 0, double scale = 100)
    {
        Layer l = solidLayer("L", w, h, 0xff0000ff, x, y);
        l.fx.scale = scale;
        return l;
    }
};

TEST_F(Arrange, AlignsOneLayerToTheDocumentAndSeveralToTheirUnion)
{
    struct Case {
        std::vector<Layer> layers;
        const char* mode;
        std::vector<double> expected; // each layer's visual left (or top for vertical modes)
    };
    // In the two-layer cases the union spans 100..400 across and 0..150 down, so "right" gives
    // 400-200=200 and 400-150=250. "centerH" gives 250-100=150 and 250-75=175. "bottom" gives
    // 150-100=50 for both layers.
    const Case cases[] = {
        {{box(200, 100, 300, 300, 50)}, "left", {0}},
        {{box(200, 100, 300, 300, 50)}, "right", {1000 - 100}},
        {{box(200, 100, 300, 300, 50)}, "centerV", {(800 - 50) / 2.0}},
        {{box(200, 100, 100, 0), box(150, 100, 250, 50)}, "right", {200, 250}},
        {{box(200, 100, 100, 0), box(150, 100, 250, 50)}, "centerH", {150, 175}},
        {{box(200, 100, 100, 0), box(150, 100, 250, 50)}, "bottom", {50, 50}},
    };
    for (const Case& c : cases) {
        layers(1000, 800, c.layers);
        alignLayers(state, c.mode);
        // Only the vertical modes compare the visual top, and every other mode compares the visual
        // left.
        const bool vertical = std::string_view(c.mode) == "centerV" || std::string_view(c.mode) == "bottom";
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const QRectF b = visualBox(state.layers[i]);
            EXPECT_DOUBLE_EQ(vertical ? b.top() : b.left(), c.expected[i]) << c.mode << " layer " << i;
        }
        EXPECT_EQ(historyLabels(state).last(), QString("Align ") + c.mode);
        EXPECT_EQ(hooks.toasts.last(), QString("Aligned: ") + c.mode);
    }

    // At 50 % the 200x100 surface at (300,300) shows as 100x50 centred on (400,350), so its visual
    // left is 350. Aligning it to 0 moves the origin by -350, which gives -50.
    layers(1000, 800, {box(200, 100, 300, 300, 50)});
    alignLayers(state, "left");
    EXPECT_EQ(state.layers[0].x, -50);
}

// A selected group header counts as no selection, and the history still holds only the single
// entry it started with.
TEST_F(Arrange, AlignWithNothingSelectedIsRefused)
{
    Layer group("G", 1, 1);
    group.isGroup = true;
    layers(100, 100, {group});
    alignLayers(state, "left");
    EXPECT_EQ(hooks.toasts.last(), "Select at least one layer");
    EXPECT_EQ(historyLabels(state).size(), 1);
}

TEST_F(Arrange, DistributesIntoRowsColumnsAndGridsInSelectionOrder)
{
    struct Case {
        const char* mode;
        int n, cols, rows;
        const char* shape;
    };
    // The "h" mode wraps into rows, so 7 layers take 4 columns and 2 rows, while "v" with 7 layers
    // takes 2 columns and 4 rows.
    for (const Case& c : {Case{"grid", 5, 3, 2, "grid"}, Case{"grid", 4, 2, 2, "grid"}, Case{"h", 3, 3, 1, "row"},
                          Case{"h", 7, 4, 2, "row"}, Case{"v", 7, 2, 4, "column"}}) {
        std::vector<Layer> list;
        for (int i = 0; i < c.n; ++i)
            list.push_back(box(10, 10, 0, 0, 40)); // small layers: shown at 100 % after arranging
        layers(1010, 610, list);
        // Selected in reverse stacking order: that order places them.
        std::reverse(state.selectedLayerIdxs.begin(), state.selectedLayerIdxs.end());
        distributeLayers(state, c.mode);
        // Cells share 10 px margins and gaps. For the 5-layer grid, cellW = (1010-40)/3 ≈ 323.3
        // and cellH = (610-30)/2 = 290, so layer 0 lands at x = round(10+161.7-5) = 167.
        const double cellW = (1010.0 - 10 * (c.cols + 1)) / c.cols, cellH = (610.0 - 10 * (c.rows + 1)) / c.rows;
        for (int k = 0; k < c.n; ++k) {
            const Layer& l = state.layers[size_t(state.selectedLayerIdxs[size_t(k)])];
            // The "v" mode fills columns first, and the other modes fill rows first.
            const int col = std::string_view(c.mode) == "v" ? k / c.rows : k % c.cols;
            const int row = std::string_view(c.mode) == "v" ? k % c.rows : k / c.cols;
            EXPECT_EQ(l.fx.scale, 100) << c.mode << c.n;
            // Each 10x10 layer is centred in its cell, so half its width, 5, is taken off the cell
            // centre.
            EXPECT_EQ(l.x, std::round(10 + col * (cellW + 10) + cellW / 2 - 5)) << c.mode << c.n << " k " << k;
            EXPECT_EQ(l.y, std::round(10 + row * (cellH + 10) + cellH / 2 - 5)) << c.mode << c.n << " k " << k;
        }
        EXPECT_EQ(hooks.toasts.last(), QString("Arranged %1 layers in %2").arg(c.n).arg(c.shape));
        EXPECT_EQ(historyLabels(state).last(), QString("Distribute ") + c.mode);
    }
}

TEST_F(Arrange, DistributeShrinksLargeLayersIntoTheirCellsButNeverBelowOnePercent)
{
    layers(420, 220, {box(800, 400), box(100, 100)});
    distributeLayers(state, "h");
    // With 2 layers in a 420x220 document the cells are 195x200, so the scale is
    // round(min(195/800, 200/400)*100) = round(24.375) = 24.
    EXPECT_EQ(state.layers[0].fx.scale, std::round(std::min(195.0 / 800, 200.0 / 400) * 100));
    // A document too small for any cell: scales stay at 1 % and positions finite.
    layers(12, 12, {box(5000, 5000), box(4000, 100), box(10, 10)});
    distributeLayers(state, "grid");
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(state.layers[size_t(i)].fx.scale, 1);
        EXPECT_TRUE(std::isfinite(state.layers[size_t(i)].x));
    }
    layers(100, 100, {box(10, 10)});
    distributeLayers(state, "grid");
    EXPECT_EQ(hooks.toasts.last(), "Select 2+ layers to distribute");
}

TEST_F(Arrange, DistributeAndAlignSortsSpacesAndAlignsAcross)
{
    // Selected in an order unlike their positions: placement follows position.
    layers(1020, 600, {box(200, 80, 300, 40), box(100, 50, 0, 200), box(100, 120, 700, 10)});
    DistributeAlignOptions options;
    EXPECT_TRUE(distributeAlignAdvanced(state, options));
    EXPECT_EQ(visualBox(state.layers[1]).left(), 10);
    EXPECT_EQ(visualBox(state.layers[0]).left(), 410);
    EXPECT_EQ(visualBox(state.layers[2]).left(), 910);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(visualBox(state.layers[size_t(i)]).top(), 10) << i; // aligned to the union's start
    EXPECT_EQ(hooks.toasts.last(), "3 layers: horizontally, equal gaps, aligned start");
    EXPECT_EQ(historyLabels(state).last(), "Distribute+Align");

    // The "edges" mode spaces the left edges evenly and ignores the widths.
    options.spacing = "edges";
    options.align = "end";
    EXPECT_TRUE(distributeAlignAdvanced(state, options));
    // step = (1000 - 100) / 2 = 450
    EXPECT_EQ(visualBox(state.layers[1]).left(), 10);
    EXPECT_EQ(visualBox(state.layers[0]).left(), 460);
    EXPECT_EQ(visualBox(state.layers[2]).left(), 910);
    EXPECT_EQ(visualBox(state.layers[1]).bottom(), visualBox(state.layers[2]).bottom());

    state.selectedLayerIdxs = {0, 1};
    EXPECT_FALSE(distributeAlignAdvanced(state, options));
    EXPECT_EQ(hooks.toasts.last(), "Select 3+ layers for Distribute & Align");
}

TEST_F(Arrange, DistributeAndAlignShrinksLayersThatDoNotFit)
{
    layers(220, 1000, {box(100, 50), box(100, 50), box(100, 50)});
    // Align "none" adds no alignment clause to the toast, as the check below shows.
    ASSERT_TRUE(distributeAlignAdvanced(state, {'h', "none", "gaps"}));
    // 200 available, minimum gap 2: f = (200 - 4) / 300
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(state.layers[size_t(i)].fx.scale, std::round(100 * 196.0 / 300));
    EXPECT_EQ(hooks.toasts.last(), "3 layers: horizontally, equal gaps");
}

// Each call flips _multiSelectMode and announces the new state in a toast.
TEST_F(Arrange, MultiSelectModeToggles)
{
    layers(10, 10, {box(5, 5)});
    _toggleMultiSelect(state);
    EXPECT_TRUE(state._multiSelectMode);
    EXPECT_EQ(hooks.toasts.last(), "Multi-select ON \u2014 tap layers to add/remove");
    _toggleMultiSelect(state);
    EXPECT_FALSE(state._multiSelectMode);
    EXPECT_EQ(hooks.toasts.last(), "Multi-select OFF");
}

} // namespace
} // namespace tc
