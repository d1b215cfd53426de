/*
 * Checks the tiled cache of the composited picture at reduced levels. Each test supplies a
 * renderer callback that copies pixels from a known pattern and counts how many it draws, so
 * results can be compared with a direct 2 x 2 reduction and the drawing work can be bounded. reset
 * sets the document size, and level(k, rect, renderer) fills whatever tiles of level k the rect
 * needs. invalidate marks document areas stale, and the budget caps the bytes kept.
 */
#include "core/composite_cache.h"
#include "support/pixel_compare.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// Every channel varies from pixel to pixel, so a misplaced pixel or a wrong average shows.
Surface pattern(int w, int h)
{
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alpha runs from 128 to 255 and each colour is taken modulo alpha + 1, so every pixel
            // is validly premultiplied.
            const uint32_t a = 128 + (x * 7 + y * 3) % 128;
            s.row(y)[x] = packArgb(a, (x * 13 + y) % (a + 1), (y * 11 + x * 5) % (a + 1), (x ^ y) % (a + 1));
        }
    return s;
}

// Level k by repeated 2 x 2 averaging, the last row and column standing in for missing ones.
Surface reduced(const Surface& s, int k)
{
    Surface cur = s;
    for (int i = 0; i < k; ++i) {
        // Each level rounds up, so 600 x 300 becomes 300 x 150, then 150 x 75, then 75 x 38. The
        // min clamps below repeat the last column or row of an odd size.
        Surface next((cur.width() + 1) / 2, (cur.height() + 1) / 2);
        for (int y = 0; y < next.height(); ++y)
            for (int x = 0; x < next.width(); ++x) {
                const int x1 = std::min(2 * x + 1, cur.width() - 1), y1 = std::min(2 * y + 1, cur.height() - 1);
                next.row(y)[x] = averageOf4(cur.pixel(2 * x, 2 * y), cur.pixel(x1, 2 * y), cur.pixel(2 * x, y1), cur.pixel(x1, y1));
            }
        cur = next;
    }
    return cur;
}

struct CountingRenderer {
    const Surface* picture;
    long long pixels = 0;
    CompositeCache::Renderer renderer()
    {
        // The target holds only the requested rect, so target pixel (x, y) is picture pixel
        // (r.left() + x, r.top() + y). pixels counts every pixel drawn.
        return [this](Surface& target, QRect r) {
            pixels += (long long)r.width() * r.height();
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < r.width(); ++x)
                    target.row(y)[x] = picture->pixel(r.left() + x, r.top() + y);
        };
    }
};

TEST(CompositeCache, LevelsMatchThePictureAndItsReductionsAcrossTiles)
{
    const Surface picture = pattern(600, 300);
    CountingRenderer render{&picture};
    CompositeCache cache;
    cache.reset(picture.size());
    const QRect asked(200, 100, 333, 150); // crosses tile edges at 256 and 512
    for (int k = 0; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const Surface expected = reduced(picture, k);
        const TiledPicture& level = cache.level(k, asked, render.renderer());
        ASSERT_EQ(level.size(), expected.size());
        // The compared area is the asked rect mapped into level k and clipped to the level's
        // bounds.
        const QRect r = CompositeCache::levelRect(asked, k) & level.rect();
        EXPECT_TRUE(test::surfacesMatch(level.copy(r), Surface::fromImage(expected.image().copy(r))));
        // After the read, no part of the compared area may still be marked stale at this level.
        EXPECT_TRUE((cache.stale(k) & CompositeCache::docRectOf(r, k)).isEmpty());
    }
}

TEST(CompositeCache, DrawsOnlyWhatIsAskedAndStaleAndKeepsToItsBudget)
{
    const Surface picture = pattern(3000, 2000);
    CountingRenderer render{&picture};
    CompositeCache cache;
    cache.reset(picture.size());
    const int tileBytes = TiledPicture::kTile * TiledPicture::kTile * 4;

    // One pixel read: one tile drawn and kept.
    EXPECT_EQ(cache.level(0, QRect(1000, 1000, 1, 1), render.renderer()).pixel(1000, 1000), picture.pixel(1000, 1000));
    // Reading a single pixel at level 0 draws no more than one tile.
    EXPECT_LE(render.pixels, TiledPicture::kTile * TiledPicture::kTile);
    EXPECT_EQ(cache.bytes(), size_t(tileBytes));

    // The whole picture at 1/8 through a small budget: the lower levels are dropped on the way.
    cache.setBudget(size_t(40) * tileBytes);
    // An empty rect asks for the whole level.
    const TiledPicture& eighth = cache.level(3, {}, render.renderer());
    EXPECT_TRUE(test::surfacesMatch(eighth.copy(eighth.rect()), reduced(picture, 3)));
    EXPECT_LE(cache.bytes(), cache.budget());

    // Dropped tiles are drawn again when read; a change redraws only its own tiles.
    EXPECT_EQ(cache.level(0, QRect(10, 10, 1, 1), render.renderer()).pixel(10, 10), picture.pixel(10, 10));
    // Draws level 3 in full first, so the counter reset next measures only the redraw caused by
    // the invalidation.
    cache.level(3, {}, render.renderer());
    render.pixels = 0;
    // A 20 x 20 change shrinks to a few pixels at level 3, inside a single tile.
    cache.invalidate(QRect(700, 300, 20, 20));
    cache.level(3, {}, render.renderer());
    EXPECT_GT(render.pixels, 0);
    EXPECT_LE(render.pixels, TiledPicture::kTile * TiledPicture::kTile);
}

TEST(CompositeCache, AReducedRendererDrawsAReducedLevelAloneAtItsResolution)
{
    const Surface picture = pattern(3000, 2000);
    CountingRenderer render{&picture};
    long long reducedPixels = 0;
    // Draws level k directly from the reduced picture, recomputing the reduction on each call.
    const CompositeCache::ReducedRenderer renderReduced = [&](Surface& target, QRect r, int k) {
        reducedPixels += (long long)r.width() * r.height();
        const Surface expected = reduced(picture, k);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                target.row(y)[x] = expected.pixel(r.left() + x, r.top() + y);
    };
    CompositeCache cache;
    cache.reset(picture.size());
    const TiledPicture& eighth = cache.level(3, {}, render.renderer(), renderReduced);
    EXPECT_TRUE(test::surfacesMatch(eighth.copy(eighth.rect()), reduced(picture, 3)));
    // With a reduced renderer the full-size renderer is not called, each level-3 pixel is drawn
    // exactly once, and level 0 stays entirely stale.
    EXPECT_EQ(render.pixels, 0);
    EXPECT_EQ(reducedPixels, (long long)eighth.size().width() * eighth.size().height());
    EXPECT_EQ(cache.stale(0), QRegion(picture.rect()));

    // A change draws its own blocks again, in the level's pixels.
    reducedPixels = 0;
    cache.invalidate(QRect(700, 300, 20, 20));
    cache.level(3, {}, render.renderer(), renderReduced);
    EXPECT_GT(reducedPixels, 0);
    EXPECT_LE(reducedPixels, TiledPicture::kTile * TiledPicture::kTile);
}

} // namespace
} // namespace tc
