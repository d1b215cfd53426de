/*
 * Tests the device and garment mockup generator. `_mockupCompose` paints a template around a
 * picture, with an optional shadow. `mockupDrawing` draws the template alone, without the shadow
 * canvas. `reducedPicture` and `mockupPictureLabel` prepare an uploaded picture, and `_mockupTab`
 * picks a template when the tab changes. `_mockupGenerate` opens the composed result as a new
 * document.
 */
#include "core/editor_state.h"
#include "generators/generator_output.h"
#include "generators/mockup.h"
#include "support/editor_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace tc {
namespace {

QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

MockupSettings on(const char* id, bool shadow)
{
    MockupSettings s;
    s.templateId = id;
    s.shadow = shadow;
    return s;
}

TEST(Mockup, OutputSizesWithAndWithoutShadow)
{
    struct Case {
        const char* id;
        bool shadow;
        QSize size;
    };
    const Case cases[] = {
        {"iphone", true, {760, 1360}}, {"iphone", false, {640, 1240}}, {"macbook", true, {1360, 920}},
        {"card", false, {1040, 640}},
    };
    const QImage picture = solid(300, 200, qRgb(20, 120, 220));
    for (const Case& c : cases)
        EXPECT_EQ(_mockupCompose(on(c.id, c.shadow), picture).size(), c.size) << c.id;
}

TEST(Mockup, TheShadowFallsUnderTheWholeDrawing)
{
    const QImage picture = solid(300, 200, qRgb(20, 120, 220));
    const Surface with = _mockupCompose(on("iphone", true), picture);
    const QRgb background = qRgb(0xf5, 0xf5, 0xf2);
    // The phone covers 80..680 × 80..1280; its shadow reaches further below than above.
    EXPECT_EQ(with.image().pixel(380, 5), background);
    // The shadow falls lower than it rises, so the row just below the phone is darker than the row
    // just above it, and darker than the bare background.
    EXPECT_LT(qGray(with.image().pixel(380, 1295)), qGray(with.image().pixel(380, 65)));
    EXPECT_LT(qGray(with.image().pixel(380, 1295)), qGray(background));
    // The screen shows the picture; without the shadow the background is untouched around it.
    EXPECT_EQ(with.image().pixel(380, 680), qRgb(20, 120, 220));
    const Surface without = _mockupCompose(on("iphone", false), picture);
    EXPECT_EQ(without.image().pixel(320, 1235), background);
    EXPECT_EQ(without.image().pixel(320, 620), qRgb(20, 120, 220));
}

TEST(Mockup, APictureIsReducedToSixteenHundredAndLabelled)
{
    // 6000 × 4000 reduced to a longer side of 1600 gives a height of 4000 × 1600 / 6000, which is
    // 1066.67 and rounds to 1067. An 800 × 600 picture is already small enough and stays as it is.
    const QImage reduced = reducedPicture(solid(6000, 4000, qRgb(1, 2, 3)), kMockupMaxSide);
    EXPECT_EQ(reduced.size(), QSize(1600, 1067));
    EXPECT_EQ(mockupPictureLabel("photo.jpg", reduced.size()), "photo.jpg (1600\u00d71067)");
    EXPECT_EQ(reducedPicture(solid(800, 600, 0), kMockupMaxSide).size(), QSize(800, 600));
}

TEST(Mockup, GarmentsBlendThePicture)
{
    // Left half transparent, right half white; on a dark shirt a black picture vanishes.
    QImage logo(240, 300, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int y = 0; y < 300; ++y)
        for (int x = 120; x < 240; ++x)
            logo.setPixel(x, y, qRgb(255, 255, 255));
    // On the light shirt the picture is multiplied, so transparent and white pixels both leave the
    // shirt's colour. On the dark shirt it is screened, so black leaves the shirt unchanged.
    const Surface light = mockupDrawing(*mockupTemplate("tshirt"), logo);
    const QRgb shirt = qRgb(0xf0, 0xf0, 0xee);
    EXPECT_EQ(light.image().pixel(300, 400), shirt); // transparent: the shirt shows, no black box
    EXPECT_EQ(light.image().pixel(460, 400), shirt); // white multiplied: the shirt's colour
    const Surface dark = mockupDrawing(*mockupTemplate("tshirt-d"), solid(240, 300, qRgb(0, 0, 0)));
    EXPECT_EQ(dark.image().pixel(400, 400), qRgb(0x1f, 0x1f, 0x22)); // black screened: gone
}

TEST(Mockup, SwitchingTabsSelectsTheTabsFirstTemplate)
{
    // A template already in the new tab is kept. Otherwise the tab's first template is chosen.
    EXPECT_EQ(_mockupTab("web", "iphone"), "browser");
    EXPECT_EQ(_mockupTab("apparel", "iphone"), "tshirt");
    EXPECT_EQ(_mockupTab("device", "watch"), "watch");
}

class MockupGenerate : public test::EditorFixture {};

TEST_F(MockupGenerate, OpensTheMockupInANewTab)
{
    // A null image is refused with a toast, and no document is opened.
    _mockupGenerate(state, MockupSettings{}, QImage());
    EXPECT_EQ(hooks.toasts, QStringList({"Choose an image first"}));

    makeDocument(300, 200, {solidLayer("Photo", 300, 200, 0xff00ff00)});
    _mockupGenerate(state, on("macbook", false), solid(400, 800, qRgb(200, 10, 10)));
    // Without a shadow, the MacBook output, 1240 × 800, becomes the new document's size whatever
    // the picture's size.
    EXPECT_EQ(QSize(state.docW, state.docH), QSize(1240, 800));
    ASSERT_EQ(state.layers.size(), 1u);
    EXPECT_EQ(state.layers[0].name, "Mockup \u2014 MacBook Pro");
    EXPECT_EQ(state.projects[size_t(state.activeTabIdx)].name, "MacBook Pro Mockup");
    EXPECT_EQ(test::historyLabels(state), QStringList({"Mockup"}));
    EXPECT_EQ(hooks.toasts.back(), "Mockup created");
}

} // namespace
} // namespace tc
