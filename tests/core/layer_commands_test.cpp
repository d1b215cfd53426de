/*
 * Tests for the layer commands and for the layer-panel row logic, each run on an EditorFixture
 * document where index 0 is the top layer. The fixture's hooks record toasts, prompts and proposed
 * texts, and queued answers supply the prompts' replies, where nullopt stands for cancel. Each
 * command either adds a labelled history entry or refuses with a toast and leaves the layers and
 * history as they were. The LayerRowsLogic fixture rebuilds a stack of four 1x1 layers named A to
 * D, and the drag, click, rename and visibility helpers act on it by row index.
 */
#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "support/editor_fixture.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tc {
namespace {

using test::EditorFixture;

class LayerCommands : public EditorFixture {};

// When all three layers are selected, the top layer A is kept, and the active index and the
// selection collapse onto it.
TEST_F(LayerCommands, DeletingEveryLayerKeepsTheTopmost)
{
    makeDocument(10, 10, {solidLayer("A", 10, 10, 0xffff0000), solidLayer("B", 10, 10, 0xff00ff00),
                          solidLayer("C", 10, 10, 0xff0000ff)});
    state.selectedLayerIdxs = {2, 0, 1};
    state.activeLayerIdx = 1;
    deleteLayer(state);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "A");
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(state.selectedLayerIdxs, std::vector<int>{0});
    EXPECT_EQ(state.history.back().label, "Delete Layers");
}

// Deleting the active bottom layer pulls the active index back to the last row that remains, and a
// single deletion takes the singular label.
TEST_F(LayerCommands, DeleteOneLayerAndClampTheActiveIndex)
{
    makeDocument(10, 10, {solidLayer("A", 10, 10, 0xffff0000), solidLayer("B", 10, 10, 0xff00ff00)});
    state.activeLayerIdx = 1;
    state.selectedLayerIdxs = {1};
    deleteLayer(state);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_EQ(state.history.back().label, "Delete Layer");
}

// The stack is a group header at 0, Photo at 1 and an adjustment layer at 2. Photo is the only
// pixel layer, so any selection that includes it is refused as a whole, even when a deletable
// group is selected with it.
TEST_F(LayerCommands, DeleteNeverLeavesADocumentWithoutAPixelLayer)
{
    struct Case {
        const char* name;
        std::vector<int> selected; // the first is the active layer
        int layersAfter;           // 3 when refused
    };
    const Case cases[] = {
        {"the one pixel layer under a group", {1}, 3},
        {"it together with the group", {1, 0}, 3},
        {"a group", {0}, 2},
        {"the adjustment and the group", {2, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer group("Group 1", 0, 0);
        group.isGroup = true;
        Layer adjustment = solidLayer("Levels", 10, 10, 0);
        adjustment.isAdjustment = true;
        makeDocument(10, 10, {group, solidLayer("Photo", 10, 10, 0xff336699), adjustment});
        // Toasts are cleared so that the refusal check can compare the whole list against exactly
        // one message.
        hooks.toasts.clear();
        const auto entries = state.history.size();
        state.activeLayerIdx = c.selected.front();
        state.selectedLayerIdxs = c.selected;
        deleteLayer(state);
        ASSERT_EQ(int(state.layers.size()), c.layersAfter);
        if (c.layersAfter == 3) {
            EXPECT_EQ(hooks.toasts, QStringList{"Cannot delete the last pixel layer"});
            EXPECT_EQ(state.history.size(), entries);
        } else {
            EXPECT_TRUE(std::any_of(state.layers.begin(), state.layers.end(), [](const Layer& l) { return l.isPixelLayer(); }));
        }
    }
}

// Each copy goes directly above its source and becomes active, so the second duplicate, taken from
// "Logo copy", is named "Logo copy copy".
TEST_F(LayerCommands, DuplicatingAppendsCopyToTheNameAndMakesANewIdentity)
{
    makeDocument(10, 10, {solidLayer("Logo", 10, 10, 0xffff0000)});
    duplicateLayer(state);
    duplicateLayer(state);
    ASSERT_EQ(state.layers.size(), 3u);
    EXPECT_EQ(state.layers[0].name, "Logo copy copy");
    EXPECT_EQ(state.layers[1].name, "Logo copy");
    EXPECT_EQ(state.activeLayerIdx, 0);
    EXPECT_NE(state.layers[0].id, state.layers[1].id);
    // The copy gets its own id, but its canvas shares pixels with the original's at index 2.
    EXPECT_TRUE(state.layers[0].canvas.sharesPixelsWith(state.layers[2].canvas));
}

TEST_F(LayerCommands, AddLayerIsNamedAfterTheCount)
{
    // With three layers the next default name is "Layer 4", even though a layer already carries
    // that name, and the new layer is as wide as the document.
    makeDocument(10, 10, {solidLayer("Layer 4", 10, 10, 0), solidLayer("B", 10, 10, 0), solidLayer("C", 10, 10, 0)});
    addLayer(state);
    EXPECT_EQ(state.layers[0].name, "Layer 4");
    EXPECT_EQ(state.layers[0].width(), 10);
    addLayerGroup(state);
    EXPECT_EQ(state.layers[0].name, "Group 1");
    EXPECT_TRUE(state.layers[0].isGroup);
    EXPECT_EQ(state.history.back().label, "New Group");
}

TEST_F(LayerCommands, MergeDownOfAHalfOpaqueMultiplyLayerOntoASmallerLayer)
{
    Layer upper = solidLayer("Upper", 20, 20, 0xff000000, 0, 0);
    upper.opacity = 0.5;
    upper.blendMode = CompositeOp::Multiply;
    // The upper layer covers document 0..20, and the 10x10 lower layer sits at (5,5), wholly under
    // it.
    makeDocument(40, 40, {upper, solidLayer("Lower", 10, 10, 0xffffffff, 5, 5)});
    mergeDown(state);
    ASSERT_EQ(state.layers.size(), 1u);
    const Layer& merged = state.layers[0];
    EXPECT_EQ(merged.name, "Lower");
    EXPECT_EQ(merged.width(), 10); // what fell outside the lower surface is lost
    // Local (3,3) is document (8,8). Multiplying black onto white at half opacity gives about 127
    // grey, and the merge keeps the lower layer's alpha of 255.
    EXPECT_TRUE(test::rgbaNear(test::rgbaAt(merged.canvas, 3, 3), {127, 127, 127, 255}, 1));
    EXPECT_EQ(state.history.back().label, "Merge Down");
}

// A group header has no pixels: merging into or from one is refused, and its copy is a header.
TEST_F(LayerCommands, GroupHeadersAreNeitherMergedNorCopiedAsLayers)
{
    makeDocument(10, 10, {solidLayer("Paint", 10, 10, 0xffff0000), solidLayer("Background", 10, 10, 0xffffffff)});
    state.activeLayerIdx = 1;
    // The new group header goes on top at index 0 and becomes active.
    addLayerGroup(state); // on top, active
    const size_t entries = state.history.size();
    struct Case {
        bool headerBelow;
        const char* message;
    };
    // The header over Paint; then Paint over the header.
    for (const Case& c : {Case{false, "Cannot merge a group"}, Case{true, "Cannot merge onto a group"}}) {
        if (c.headerBelow)
            std::swap(state.layers[0], state.layers[1]);
        state.activeLayerIdx = 0;
        hooks.toasts.clear();
        mergeDown(state);
        EXPECT_EQ(state.layers.size(), 3u) << c.message;
        EXPECT_EQ(state.history.size(), entries) << c.message;
        ASSERT_FALSE(hooks.toasts.empty());
        EXPECT_EQ(hooks.toasts.back().toStdString(), c.message);
    }
    // Both refusals left Paint's red pixels untouched.
    EXPECT_EQ(state.layers[0].canvas.pixel(5, 5), 0xffff0000u);

    state.activeLayerIdx = 1; // the header
    duplicateLayer(state);
    // Duplicating the header puts the copy at index 1, above the original, and the copy is still a
    // header.
    ASSERT_EQ(state.layers.size(), 4u);
    EXPECT_TRUE(state.layers[1].isGroup);
    EXPECT_EQ(state.layers[1].name, "Group 1 copy");
}

TEST_F(LayerCommands, RotateKeepsTheCentre)
{
    // The 300x100 surface has its centre at (150,50). After a quarter turn the 100x300 surface
    // keeps that centre, so its origin becomes (100,-100).
    makeDocument(400, 400, {solidLayer("Wide", 300, 100, 0xffff0000)});
    rotateLayer(state, 90);
    const Layer& l = state.layers[0];
    EXPECT_EQ(l.width(), 100);
    EXPECT_EQ(l.height(), 300);
    EXPECT_EQ(l.x, 100);
    EXPECT_EQ(l.y, -100);
    EXPECT_EQ(l.canvas.pixel(50, 150), 0xffff0000u);
    EXPECT_EQ(state.history.back().label, "Rotate 1 layer(s) 90\u00b0");

    // Quarter turns move pixels without resampling: four give back the very same layer.
    Layer g("Gradient", 173, 94);
    // A gradient gives the pixels varied values, so any pixel that lands in the wrong place shows
    // up in the comparison.
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            g.canvas.row(y)[x] = packArgb(255, uint32_t(x * 255 / 172), uint32_t(y * 255 / 93), uint32_t((x + y) % 256));
    const Surface before = g.canvas;
    makeDocument(400, 400, {g});
    // The turns add up to 360°, so the surface and its odd-sized 173x94 origin must come back
    // exactly.
    for (int degrees : {90, 180, 90, -90, -90, 180})
        rotateLayer(state, degrees);
    EXPECT_TRUE(test::surfacesMatch(state.layers[0].canvas, before, 0, "four-turns"));
    EXPECT_EQ(state.layers[0].x, 0);
    EXPECT_EQ(state.layers[0].y, 0);
}

TEST_F(LayerCommands, FlipMirrorsWithinTheSurface)
{
    Layer l("L", 4, 2);
    l.canvas.row(0)[0] = 0xffff0000;
    makeDocument(4, 2, {l});
    // The pixel at (0,0) mirrors to (3,0) across the 4-px width, then to (3,1) across the 2-px
    // height.
    flipLayer(state, FlipDirection::Horizontal);
    EXPECT_EQ(state.layers[0].canvas.pixel(3, 0), 0xffff0000u);
    flipLayer(state, FlipDirection::Vertical);
    EXPECT_EQ(state.layers[0].canvas.pixel(3, 1), 0xffff0000u);
    EXPECT_EQ(state.history.back().label, "Flip 1 layer(s) Vertical");
}

TEST_F(LayerCommands, ScalePromptIsRelativeToTheQuickEffectScale)
{
    makeDocument(10, 10, {solidLayer("L", 10, 10, 0xffff0000)});
    struct Case {
        const char* answer;
        double scale;
        const char* message;
    };
    // The answer is a percent of the current fx.scale. 50 % of 100 gives 50, then 50 % of 50 gives
    // 25, and invalid answers keep the scale and show the range message.
    const Case cases[] = {
        {"50", 50, "Scaled 1 layer(s) to 50%"},
        {"50", 25, "Scaled 1 layer(s) to 50%"},
        {"0.5", 1, "Scaled 1 layer(s) to 0.5%"}, // 25 * 0.005 rounds to 0; the floor is 1
        {"abc", 1, "Enter a number between 1 and 5000"},
        {"5001", 1, "Enter a number between 1 and 5000"},
        {"-3", 1, "Enter a number between 1 and 5000"},
    };
    for (const auto& c : cases) {
        hooks.answers.push_back(QString(c.answer));
        scaleLayerPrompt(state);
        EXPECT_EQ(state.layers[0].fx.scale, c.scale) << c.answer;
        EXPECT_EQ(hooks.toasts.back(), c.message) << c.answer;
    }
    // The first prompt proposes "50", and the history label follows the last accepted answer.
    EXPECT_EQ(hooks.proposals.front(), "50");
    EXPECT_EQ(state.history.back().label, "Scale 1 layer(s) 0.5%");
    // Cancelling ends silently.
    const auto entries = state.history.size();
    hooks.answers.push_back(std::nullopt);
    scaleLayerPrompt(state);
    EXPECT_EQ(state.history.size(), entries);
    // The answer is read as a number field reads it; the texts quote it as typed.
    hooks.answers.push_back(QString("400%"));
    scaleLayerPrompt(state);
    EXPECT_EQ(state.layers[0].fx.scale, 4);
    // "400%" is read as 400, so a scale of 1 becomes 4. The toast repeats the typed text and then
    // appends its own "%".
    EXPECT_EQ(hooks.toasts.back(), "Scaled 1 layer(s) to 400%%");
}

TEST_F(LayerCommands, RenameActiveLayerTrimsAndIgnoresBlankAnswers)
{
    makeDocument(10, 10, {solidLayer("Old", 10, 10, 0xffff0000)});
    // A cancel and a blank answer both keep "Old", while a padded name is trimmed before it is
    // stored.
    for (const auto& [answer, name] : {std::pair<std::optional<QString>, QString>{std::nullopt, "Old"}, {"   ", "Old"}, {"  Sky ", "Sky"}}) {
        hooks.answers.push_back(answer);
        _renameActiveLayer(state);
        EXPECT_EQ(state.layers[0].name, name);
    }
    EXPECT_EQ(hooks.prompts.back(), "Rename layer:");
    // The rename prompt proposes the layer's current name.
    EXPECT_EQ(hooks.proposals.back(), "Old");
    EXPECT_EQ(state.history.back().label, "Rename Layer");
}

TEST_F(LayerCommands, FitAndCentre)
{
    makeDocument(1000, 1000, {solidLayer("Small", 100, 100, 0xff00ff00, 7, 9)});
    fitLayerToCanvas(state);
    const Layer& l = state.layers[0];
    // A 100x100 layer is fitted to 800x800 inside the 1000x1000 document and centred at (100,100).
    EXPECT_EQ(l.width(), 800);
    EXPECT_EQ(l.height(), 800);
    EXPECT_EQ(l.x, 100);
    EXPECT_EQ(l.y, 100);
    fitLayerToCanvas(state);
    EXPECT_EQ(hooks.toasts.back(), "Layer already fits");
    // After x is moved to 3, centring puts it back to (1000-800)/2 = 100.
    state.layers[0].x = 3;
    centerLayerOnCanvas(state);
    EXPECT_EQ(state.layers[0].x, 100);
    EXPECT_EQ(hooks.toasts.back(), "Layer centered");
}

TEST_F(LayerCommands, FindLayerAtPointSkipsFaintHiddenAndGroupLayers)
{
    Layer faint("Faint", 10, 10);
    faint.canvas.fill(packArgb(10, 10, 0, 0));
    Layer hidden = solidLayer("Hidden", 10, 10, 0xff0000ff);
    hidden.visible = false;
    Layer group;
    group.isGroup = true;
    // Only Base, at index 3, covers document 5..15. The group, the faint alpha-10 layer and the
    // hidden layer lie above it.
    makeDocument(20, 20, {group, faint, hidden, solidLayer("Base", 10, 10, 0xffffffff, 5, 5)});
    EXPECT_EQ(findLayerAtPoint(state, 6.7, 6.2), 3);
    // At (2,2) only the faint layer has pixels, and because it is skipped the result is -1.
    EXPECT_EQ(findLayerAtPoint(state, 2, 2), -1);
    EXPECT_EQ(findLayerAtPoint(state, 14.9, 14.9), 3);
    // Hits at 14.9 land inside, and at 15 they fall outside, so the right and bottom edges are
    // exclusive.
    EXPECT_EQ(findLayerAtPoint(state, 15, 15), -1);
}

TEST_F(LayerCommands, RefusalsLeaveTheDocumentUnchanged)
{
    struct Case {
        const char* name;
        std::function<void(EditorState&)> command;
        const char* message;
    };
    // Each command is held in a std::function, so one loop can run it on a fresh single-layer
    // document.
    const Case cases[] = {
        {"merge at the bottom", mergeDown, "No layer below"},
        {"clip the bottom", toggleClippingMask, "No layer below to clip to"},
        {"mask edit without a mask", toggleMaskEdit, "Add a mask first"},
        {"delete a missing mask", deleteLayerMask, "No mask on this layer"},
        {"rasterize a plain layer", rasterizeSmartObject, "Not a smart object"},
        {"unlink an unlinked layer", unlinkLayer, "Layer is not linked"},
        {"link one layer", linkSelectedLayers, "Select 2+ layers to link"},
        {"delete the only layer", deleteLayer, "Cannot delete the only layer"},
    };
    for (const auto& c : cases) {
        makeDocument(10, 10, {solidLayer("Only", 10, 10, 0xffffffff)});
        const auto entries = state.history.size();
        c.command(state);
        EXPECT_EQ(state.history.size(), entries) << c.name;
        ASSERT_FALSE(hooks.toasts.isEmpty()) << c.name;
        EXPECT_EQ(hooks.toasts.back(), c.message) << c.name;
        EXPECT_EQ(state.layers.size(), 1u) << c.name;
    }
    // The document from the last case is still loaded, so these calls act on its one layer.
    addLayerMask(state);
    addLayerMask(state);
    EXPECT_EQ(hooks.toasts.back(), "Layer already has a mask");
    convertToSmartObject(state);
    convertToSmartObject(state);
    EXPECT_EQ(hooks.toasts.back(), "Already a smart object");
}

TEST_F(LayerCommands, MasksClippingSmartObjectsAndLinks)
{
    makeDocument(10, 10, {solidLayer("Top", 10, 10, 0xffff0000), solidLayer("Bottom", 10, 10, 0xffffffff)});
    addLayerMask(state);
    EXPECT_EQ(hooks.toasts.back(), "Mask added \u2014 paint black to hide, white to reveal");
    toggleMaskEdit(state);
    EXPECT_TRUE(state.editingMask);
    EXPECT_EQ(hooks.toasts.back(), "Editing mask \u2014 paint white/black");
    deleteLayerMask(state);
    EXPECT_FALSE(state.editingMask);
    toggleClippingMask(state);
    // clippedTo is set once the top layer clips to the layer below.
    EXPECT_TRUE(state.layers[0].clippedTo);
    EXPECT_EQ(state.history.back().label, "Create Clipping Mask");
    toggleClippingMask(state);
    EXPECT_EQ(hooks.toasts.back(), "Clipping mask released");
    convertToSmartObject(state);
    EXPECT_TRUE(state.layers[0]._smartOriginal.has_value());
    rasterizeSmartObject(state);
    EXPECT_FALSE(state.layers[0].isSmartObject);
    EXPECT_FALSE(state.layers[0]._smartOriginal.has_value());
    state.selectedLayerIdxs = {0, 1};
    linkSelectedLayers(state);
    EXPECT_EQ(hooks.toasts.back(), "Layers linked: Top, Bottom");
    // Linking gives both layers the group name "Link 1", and unlinkLayer then acts on the active
    // layer.
    EXPECT_EQ(state.layers[1]._linkGroup, "Link 1");
    unlinkLayer(state);
    EXPECT_EQ(hooks.toasts.back(), "Layer unlinked");
}

TEST_F(LayerCommands, MoveAndFlattenAndOpacity)
{
    // A is half-transparent red on top, and B is opaque blue.
    makeDocument(10, 10, {solidLayer("A", 10, 10, 0x80ff0000), solidLayer("B", 10, 10, 0xff0000ff)});
    // Moving A down puts it at index 1, and the active index follows it.
    moveLayerDown(state);
    EXPECT_EQ(state.layers[1].name, "A");
    EXPECT_EQ(state.activeLayerIdx, 1);
    moveLayerDown(state); // at the bottom: nothing
    EXPECT_EQ(state.activeLayerIdx, 1);
    moveLayerUp(state);
    EXPECT_EQ(state.layers[0].name, "A");
    // The selection holds index 7, which is past the last layer, and the opacity of 150 is capped
    // at 1.0.
    state.selectedLayerIdxs = {0, 1, 7};
    setLayerOpacity(state, "150");
    EXPECT_EQ(state.layers[1].opacity, 1.0);
    setLayerOpacity(state, "40");
    EXPECT_DOUBLE_EQ(state.layers[0].opacity, 0.4);
    flattenImage(state);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "Background");
    // After flattening, the single "Background" layer is opaque where A overlapped B.
    EXPECT_EQ(alphaOf(state.layers[0].canvas.pixel(5, 5)), 255u);
}

} // namespace
} // namespace tc

namespace tc {
namespace {

// SetUp can be called again inside a test to rebuild the A..D stack between cases.
class LayerRowsLogic : public test::EditorFixture {
protected:
    void SetUp() override
    {
        makeDocument(10, 10, {solidLayer("A", 1, 1, 0), solidLayer("B", 1, 1, 0), solidLayer("C", 1, 1, 0), solidLayer("D", 1, 1, 0)});
    }
    QStringList names() const
    {
        QStringList out;
        for (const Layer& l : state.layers)
            out << l.name;
        return out;
    }
};

TEST_F(LayerRowsLogic, DragAndDropTakesTheTargetsPlace)
{
    struct Case {
        int from, to;
        QStringList order;
    };
    // The moved layer takes the target's index and the others shift to make room, and a drop onto
    // the same row changes nothing.
    const Case cases[] = {
        {0, 2, {"B", "C", "A", "D"}},
        {3, 1, {"A", "D", "B", "C"}},
        {1, 1, {"A", "B", "C", "D"}},
    };
    for (const auto& c : cases) {
        SetUp();
        state.activeLayerIdx = c.from;
        const auto entries = state.history.size();
        moveLayerTo(state, c.from, c.to);
        EXPECT_EQ(names(), c.order);
        // Drag reordering adds no history entry.
        EXPECT_EQ(state.history.size(), entries); // no history entry
        if (c.from != c.to) {
            EXPECT_EQ(state.activeLayerIdx, c.to);
        }
    }
}

TEST_F(LayerRowsLogic, ClicksWithShiftAndCtrl)
{
    state.activeLayerIdx = 0;
    state.selectedLayerIdxs = {0};
    // A range click from row 0 to row 3 selects all four rows and makes row 3 active.
    layerRowClicked(state, 3, RowClick::Range);
    EXPECT_EQ(state.activeLayerIdx, 3);
    EXPECT_EQ(state.selectedLayerIdxs.size(), 4u);
    layerRowClicked(state, 3, RowClick::Toggle); // Ctrl on the active row keeps it
    EXPECT_EQ(state.selectedLayerIdxs.size(), 4u);
    layerRowClicked(state, 1, RowClick::Toggle); // Ctrl on another selected row drops it
    EXPECT_EQ(state.selectedLayerIdxs.size(), 3u);
    EXPECT_EQ(state.activeLayerIdx, 3);
    // A plain click narrows the selection to the clicked row.
    layerRowClicked(state, 2, RowClick::Plain);
    EXPECT_EQ(state.selectedLayerIdxs, std::vector<int>{2});

    // Another row leaves mask editing; the lone active row changes nothing, mask editing included.
    state.editingMask = true;
    layerRowClicked(state, 2, RowClick::Plain);
    EXPECT_TRUE(state.editingMask);
    layerRowClicked(state, 0, RowClick::Plain);
    EXPECT_FALSE(state.editingMask);
}

TEST_F(LayerRowsLogic, RenamingAndVisibility)
{
    const auto entries = state.history.size();
    // A blank name or an unchanged name returns false and adds no history entry.
    EXPECT_FALSE(renameLayer(state, 0, "   "));
    EXPECT_FALSE(renameLayer(state, 0, "A"));
    EXPECT_EQ(state.history.size(), entries);
    EXPECT_TRUE(renameLayer(state, 0, "  Sky  "));
    EXPECT_EQ(state.layers[0].name, "Sky");
    EXPECT_EQ(state.history.back().label, "Rename Layer");
    toggleLayerVisibility(state, 1);
    EXPECT_FALSE(state.layers[1].visible);
    // Toggling visibility adds one history entry, unlike a drag reorder.
    EXPECT_EQ(state.history.size(), entries + 1);
}

TEST_F(LayerRowsLogic, NamesGivenByRenamingAreCutTo255Characters)
{
    // Surrounding spaces are trimmed before the name is cut, so the stored name holds only 'n'
    // characters.
    const QString huge = " " + QString(100000, QChar('n')) + " ";
    EXPECT_TRUE(renameLayer(state, 0, huge));
    EXPECT_EQ(state.layers[0].name, QString(kMaxLayerNameLength, QChar('n')));
    hooks.answers.push_back(QString(300, QChar('p')));
    _renameActiveLayer(state);
    EXPECT_EQ(state.layers[size_t(state.activeLayerIdx)].name, QString(kMaxLayerNameLength, QChar('p')));
}

} // namespace
} // namespace tc
