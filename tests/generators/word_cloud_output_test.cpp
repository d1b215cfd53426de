/*
 * Tests for the word cloud outputs, run against an EditorFixture editor: adding a preview as a
 * layer, opening it as a new document, adding when no document is shown, and exporting a layout to
 * PNG. The preview helper makes an opaque red image of any size, so any transparent pixels in a
 * result come from fitting it into the document.
 */
#include "core/editor_state.h"
#include "core/history.h"
#include "generators/word_cloud.h"
#include "generators/word_cloud_output.h"
#include "support/editor_fixture.h"

#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

class WordCloudOutput : public test::EditorFixture {
protected:
    static QImage preview(int w, int h)
    {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(qRgba(200, 20, 20, 255));
        return image;
    }
};

TEST_F(WordCloudOutput, AddAsLayerFitsThePreviewIntoANewBottomLayer)
{
    makeDocument(400, 300, {solidLayer("Top", 400, 300, 0xff00ff00), solidLayer("Bottom", 400, 300, 0xff0000ff)});
    _wcAddLayer(state, preview(800, 800));
    ASSERT_EQ(state.layers.size(), 3u);
    const Layer& added = state.layers.back();
    EXPECT_EQ(added.name, "Word Cloud");
    EXPECT_EQ(state.activeLayerIdx, 2);
    EXPECT_EQ(added.canvas.size(), QSize(400, 300));
    // Scaled by 300 / 800 and centred: 300 x 300 from x = 50.
    EXPECT_EQ(qAlpha(added.canvas.image().pixel(40, 150)), 0);
    EXPECT_EQ(qAlpha(added.canvas.image().pixel(60, 150)), 255);
    // The fitted square ends at x = 350, so x = 360 lies past its right edge.
    EXPECT_EQ(qAlpha(added.canvas.image().pixel(360, 150)), 0);
    EXPECT_EQ(test::historyLabels(state).back(), "Word Cloud");
    EXPECT_EQ(hooks.toasts.back(), "Added word cloud as layer");
}

TEST_F(WordCloudOutput, NewDocumentOpensATabOfThePreviewsSize)
{
    makeDocument(400, 300, {solidLayer("Photo", 400, 300, 0xff00ff00)});
    const qsizetype tabs = state.projects.size();
    _wcNewDoc(state, preview(800, 600));
    EXPECT_EQ(state.docW, 800);
    EXPECT_EQ(state.docH, 600);
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "Word Cloud");
    EXPECT_EQ(qsizetype(state.projects.size()), tabs + 1);
    EXPECT_TRUE(state.projects[size_t(state.activeTabIdx)].name.startsWith("WordCloud "));
    EXPECT_EQ(test::historyLabels(state), QStringList({"Word Cloud (new doc)"}));
    EXPECT_EQ(hooks.toasts.back(), "New document \u2014 800\u00d7600");
}

TEST_F(WordCloudOutput, WithoutADocumentAddAsLayerMakesOne)
{
    state.editorShown = false;
    // With no document shown, the layer output opens a new document at the preview's size instead.
    _wcAddLayer(state, preview(300, 200));
    EXPECT_TRUE(state.editorShown);
    EXPECT_EQ(state.docW, 300);
    EXPECT_EQ(test::historyLabels(state).back(), "Word Cloud (new doc)");
}

TEST_F(WordCloudOutput, ExportWritesTheLayoutAtTwiceItsSize)
{
    WcLayout layout;
    layout.canvas = QSize(120, 80);
    // A single placed word on a 120 × 80 layout; the export renders at twice that size, 240 × 160.
    layout.placed.push_back(WcPlacedWord{"hi", 30, 60, 40, 0, 0, std::nullopt, 0});
    QTemporaryDir dir;
    const QString path = dir.filePath("wordcloud.png");
    _wcExport(state, layout, WcStyle{}, path);
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.size(), QSize(240, 160));
    EXPECT_EQ(hooks.toasts.back(), "Word cloud exported (2\u00d7 scale)");
}

} // namespace
} // namespace tc
