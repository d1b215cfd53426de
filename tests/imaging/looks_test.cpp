/*
 * Tests for colour looks: 3D lookup tables built from built-in functions or read from .cube and
 * .3dl files, the LookLibrary that keeps imported tables and favourites in a key-value store, and
 * LookPreview, which shows a chosen look on the active layer. Most checks push one pixel through
 * applyLook via throughLook and compare it with values worked out separately. FakeStore supplies
 * the store's read and write functions over an in-memory map and can make every write fail.
 */
#include "core/history.h"
#include "imaging/look_file.h"
#include "imaging/look_library.h"
#include "imaging/look_preview.h"
#include "imaging_support.h"
#include "support/editor_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

namespace tc {
namespace {

using test::Rgba;

QString dataFile(const char* name)
{
    // TC_TEST_DATA_DIR must expand to a string naming the test data folder; the tables sit in its
    // lut subfolder.
    return QString(TC_TEST_DATA_DIR) + "/lut/" + name;
}

// Strength 1 applies the look fully; smaller values mix between the input and the looked-up
// colour, as the Matte Fade case shows.
Rgba throughLook(const LookTable& look, Rgba p, float k = 1)
{
    Surface s = test::surfaceOf(1, 1, {p});
    applyLook(s, look, k);
    return test::pixelsOf(s)[0];
}

void expectNear(Rgba actual, Rgba expected, int tolerance)
{
    // Compares each channel separately so a failure names the channel, allowing file-based tables
    // to differ by a step or two.
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

TEST(Looks, BuiltInLatticesFollowTheirFunctionsAlongEachAxis)
{
    // Cinema Teal changes red and blue differently and leaves green: a swapped axis shows.
    const LookTable teal = buildLookFromFn(findBuiltinLook("cin")->fn);
    EXPECT_EQ(teal.size, kBuiltinLookSize);
    // Green stays at 50 while red and blue move, so a table with red and blue axes swapped would
    // give a different result.
    EXPECT_EQ(throughLook(teal, {100, 50, 20, 255}), (Rgba{115, 50, 42, 255}));
    // Intensity mixes towards the look: Matte Fade at half strength.
    const LookTable matte = buildLookFromFn(findBuiltinLook("mat")->fn);
    EXPECT_EQ(throughLook(matte, {200, 0, 100, 255}, 0.5f), (Rgba{204, 19, 112, 255})); // 111.5 to even
    // Half-transparent pixels keep their alpha and take the look on their own colour.
    expectNear(throughLook(matte, {200, 0, 100, 128}), Rgba{208, 38, 123, 128}, 1);
    // A fully transparent pixel keeps alpha 0; its colour is not checked.
    EXPECT_EQ(throughLook(matte, {9, 9, 9, 0})[3], 0);
}

TEST(Looks, OriginalAndZeroIntensityChangeNothing)
{
    std::vector<Rgba> ramp;
    for (int v = 0; v < 256; ++v)
        ramp.push_back({v, 255 - v, (v * 7) % 256, 255});
    const Surface source = test::surfaceOf(256, 1, ramp);
    for (const BuiltinLook& b : builtinLooks()) {
        const LookTable t = buildLookFromFn(b.fn);
        Surface s = source;
        // Each built-in runs at zero strength except orig, which runs at full strength because it
        // must itself change nothing.
        applyLook(s, t, b.id == "orig" ? 1.0f : 0.0f);
        // The ramp covers every value 0..255 in red and green, so any rounding in the table shows
        // as a mismatch.
        EXPECT_EQ(test::pixelsOf(s), ramp) << b.id;
    }
}

TEST(LookFiles, CubeWithShaperIsBakedWithTheShaperApplied)
{
    const auto look = readLookFile(dataFile("colour-LogC_Video.cube"));
    ASSERT_TRUE(look.ok());
    // The file's own lattice size is not kept; the table is resampled to kBakedLookSize.
    EXPECT_EQ(look->size, kBakedLookSize);
    // Reference: the 16-point shaper, then the 4-point table, evaluated directly. Without the
    // shaper the first pixel would come out near (21, 73, 202).
    expectNear(throughLook(*look, {60, 120, 200, 255}), Rgba{3, 93, 247, 255}, 2);
    expectNear(throughLook(*look, {128, 64, 32, 255}), Rgba{181, 44, 20, 255}, 2);
    expectNear(throughLook(*look, {30, 30, 30, 255}), Rgba{16, 15, 15, 255}, 2);
}

TEST(LookFiles, CubeDomainIsHonouredPerChannel)
{
    // Red's domain is 0..2 and its outputs double: red passes unchanged. Green's domain starts
    // at 1, so every input maps to its first point (0). Blue's is 0..1 with outputs doubled.
    const auto look = readLookFile(dataFile("ocio-iridas_3d.cube"));
    ASSERT_TRUE(look.ok());
    // Red 100 stays 100 because the 0..2 domain halves it and the doubled outputs undo that, green
    // 200 becomes 0, and blue 50 doubles to 100.
    EXPECT_EQ(throughLook(*look, {100, 200, 50, 255}), (Rgba{100, 0, 100, 255}));
    // Blue 200 doubled would be 400, and the output comes back clamped to 255.
    EXPECT_EQ(throughLook(*look, {255, 255, 200, 255}), (Rgba{255, 0, 255, 255}));
}

TEST(LookFiles, LustreMeshIsReadWithBlueFastestAndTwelveBitOutputs)
{
    const auto look = readLookFile(dataFile("ocio-lustre_33x33x33.3dl"));
    ASSERT_TRUE(look.ok());
    ASSERT_EQ(look->size, 33);
    // Rescales a lattice point from 0..255 to 0..4095, so the expected values read on the 12-bit
    // scale.
    auto point = [&](int r, int g, int b) {
        const float* p = look->at(r, g, b);
        return std::array<int, 3>{int(std::lround(p[0] * 4095 / 255)), int(std::lround(p[1] * 4095 / 255)),
                                  int(std::lround(p[2] * 4095 / 255))};
    };
    EXPECT_EQ(point(0, 0, 0), (std::array<int, 3>{2, 4, 4}));
    // Distinct values one step along each index pin down which index is red, which green and which
    // blue.
    EXPECT_EQ(point(0, 0, 1), (std::array<int, 3>{0, 30, 71}));
    EXPECT_EQ(point(0, 1, 0), (std::array<int, 3>{0, 74, 27}));
    EXPECT_EQ(point(1, 0, 0), (std::array<int, 3>{57, 9, 0}));
    EXPECT_EQ(throughLook(*look, {255, 255, 255, 255}), (Rgba{248, 242, 218, 255}));
}

TEST(LookFiles, MalformedFilesAreRefused)
{
    // Eight rows of six characters each, so substr(6) drops exactly the first row and size() - 6
    // the last.
    const std::string identity2 = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    // Each case breaks one rule: seven rows where size 2 needs 2*2*2 = 8, nine rows, size 1 or 130
    // outside 2..129, a nan or inf value, a row of two numbers, or a green domain whose min equals
    // its max.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no size", identity2},
        {"one entry short", "LUT_3D_SIZE 2\n" + identity2.substr(0, identity2.size() - 6)},
        {"one entry over", "LUT_3D_SIZE 2\n" + identity2 + "1 1 1\n"},
        {"size below 2", "LUT_3D_SIZE 1\n0 0 0\n"},
        {"size above 129", "LUT_3D_SIZE 130\n" + identity2},
        {"not a number", "LUT_3D_SIZE 2\nnan 0 0\n" + identity2.substr(6)},
        {"infinite", "LUT_3D_SIZE 2\ninf 0 0\n" + identity2.substr(6)},
        {"two numbers", "LUT_3D_SIZE 2\n0 0\n" + identity2.substr(6)},
        {"empty domain", "LUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 0 1\n" + identity2},
    };
    for (const auto& c : cases) {
        const auto r = parseCubeLook(QByteArray::fromStdString(c.text));
        ASSERT_FALSE(r.ok()) << c.what;
        // Every refusal reports the same kInvalidLookFile message, whatever the cause.
        EXPECT_EQ(r.error().message, kInvalidLookFile) << c.what;
    }
    // The same table, well formed, with carriage returns, comments and a title.
    const auto good = parseCubeLook(QByteArray::fromStdString("TITLE \"x\"\r\n# c\r\nLUT_3D_SIZE 2\r\n" + identity2));
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(throughLook(*good, {10, 20, 30, 255}), (Rgba{10, 20, 30, 255}));

    // Refused .3dl texts: a mesh header followed by one row, the same with three rows, and a row
    // holding a non-number.
    for (const char* text : {"Mesh 1 12\n0 0 0\n", "Mesh 1 12\n0 0 0\n4095 0 0\n0 4095 0\n", "0 0 0\n1 x 2\n"})
        EXPECT_FALSE(parse3dlLook(QByteArray(text)).ok()) << text;
}

TEST(LookFiles, ImportedNamesDropTheirEndingAndAreCut)
{
    EXPECT_EQ(lookNameOf("/a/b/Teal.CUBE"), "Teal");
    EXPECT_EQ(lookNameOf("grade.3dl"), "grade");
    // The .cube ending is removed, then the name is cut to 24 characters.
    EXPECT_EQ(lookNameOf("a-very-long-look-name-indeed.cube"), "a-very-long-look-name-in");
}

// The key-value store as a map.
struct FakeStore {
    std::map<QString, QString> values;
    // When set, every write returns this text as its error and stores nothing; reads keep working.
    std::optional<QString> failure;
    LookLibrary::Store store()
    {
        return {[this](const QString& k) -> std::optional<QString> {
                    const auto it = values.find(k);
                    // A missing key reads as nullopt.
                    return it == values.end() ? std::nullopt : std::optional(it->second);
                },
                [this](const QString& k, const QString& v) -> std::optional<QString> {
                    if (failure)
                        return failure;
                    values[k] = v;
                    return std::nullopt;
                }};
    }
};

QJsonObject storedLook(const QString& id, QJsonValue size, QJsonArray data)
{
    // Markup in the name checks that names are read back verbatim as text.
    return {{"id", id}, {"name", "<b>" + id + "</b>"}, {"size", size}, {"data", data}};
}

TEST(LookLibraryStore, CorruptEntriesAreDroppedAndGoodOnesKept)
{
    QJsonArray eight;
    // 24 numbers are 8 lattice points of three channels each, exactly what size 2 needs.
    for (int i = 0; i < 24; ++i)
        eight.append(i % 2 ? 255 : 0);
    QJsonArray short_ = eight;
    short_.removeLast();
    QJsonArray withText = eight;
    withText[3] = "x";
    FakeStore fake;
    // Only the first imp_1 is well formed and unique; short data, a fractional size, text in the
    // data, an empty id, an id used by a built-in look, a repeated id and a non-object must all be
    // dropped.
    fake.values[LookLibrary::kImportedKey] = QJsonDocument(QJsonArray{
        storedLook("imp_1", 2, eight), storedLook("imp_2", 2, short_), storedLook("imp_3", 2.5, eight),
        storedLook("imp_4", 2, withText), storedLook("", 2, eight), storedLook("kbr", 2, eight), storedLook("imp_1", 2, eight),
        QJsonValue("junk")}).toJson();
    fake.values[LookLibrary::kFavouritesKey] = "not json";
    LookLibrary library(fake.store());
    // Before load the built-ins are already listed, but nothing from the store is visible.
    EXPECT_TRUE(library.entries(LookTab::All, {}).size() > 0); // nothing is read before load
    EXPECT_TRUE(library.imported().empty());
    library.load();
    ASSERT_EQ(library.imported().size(), 1u);
    EXPECT_EQ(library.imported()[0].name, "<b>imp_1</b>");
    // Unparsable favourites text yields an empty list while the imports still load.
    EXPECT_TRUE(library.favourites().empty());
    ASSERT_TRUE(library.table("imp_1"));
    EXPECT_EQ(library.table("imp_1")->size, 2);
    EXPECT_FALSE(library.table("imp_2"));
}

TEST(LookLibraryStore, FavouritesTabsSearchAndImportsRoundTrip)
{
    FakeStore fake;
    {
        LookLibrary library(fake.store());
        library.load();
        library.toggleFavourite("noir");
        library.toggleFavourite("cin");
        // Toggling noir twice leaves cin as the only favourite.
        library.toggleFavourite("noir");
        auto teal = parseCubeLook(QByteArray("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"));
        // Success returns no error; this first import gets id imp_5 and the next one imp_6, as the
        // checks below show.
        EXPECT_FALSE(library.addImported("Mine", std::move(*teal), 5));
        fake.failure = "database or disk is full";
        EXPECT_EQ(library.addImported("Lost", buildLookFromFn(findBuiltinLook("mat")->fn), 5), "database or disk is full");
        // A failed write still keeps the look in memory, so two entries show, but only Mine
        // reaches the second library.
        EXPECT_EQ(library.imported().size(), 2u); // kept until the program closes
        EXPECT_EQ(library.imported()[1].id, "imp_6");
        fake.failure.reset();
    }
    // A fresh library over the same map sees only what was written before the failure.
    LookLibrary library(fake.store());
    library.load();
    auto ids = [&](LookTab tab, const QString& search) {
        QStringList out;
        for (const LookEntry& e : library.entries(tab, search))
            out << e.id;
        return out;
    };
    EXPECT_EQ(ids(LookTab::Favourites, {}), QStringList{"cin"});
    EXPECT_EQ(ids(LookTab::Imported, {}), QStringList{"imp_5"});
    // Search ignores case; TEAL matches two built-in looks.
    EXPECT_EQ(ids(LookTab::All, "TEAL"), (QStringList{"cin", "orn"}));
    // All lists every built-in plus the one import that was saved.
    EXPECT_EQ(ids(LookTab::All, {}).size(), int(builtinLooks().size()) + 1);
    EXPECT_EQ(library.nameOf("imp_5"), "Mine");
    EXPECT_EQ(throughLook(*library.table("imp_5"), {10, 20, 30, 255}), (Rgba{10, 20, 30, 255}));
}

class LookBrowser : public test::EditorFixture {
protected:
    // Members initialise in declaration order, so fake exists before library is built from its
    // store; swapping the two member declarations would break this.
    LookBrowser() : library(fake.store())
    {
        std::vector<Layer> layers;
        layers.push_back(solidLayer("Photo", 8, 6, 0xff6080a0));
        makeDocument(8, 6, std::move(layers));
        library.load();
    }
    Rgba pixel() { return test::pixelsOf(state.layers[0].canvas)[0]; }
    FakeStore fake;
    LookLibrary library;
};

TEST_F(LookBrowser, PreviewsComeFromTheKeptPixelsAndApplyRecordsTheLook)
{
    auto preview = LookPreview::open(state, library);
    ASSERT_TRUE(preview);
    const Rgba before = pixel();
    preview->pick("mat");
    const Rgba matte = pixel();
    EXPECT_NE(matte, before);
    preview->pick("kbr");
    // Each pick renders from the pixels kept at open, so picking mat after kbr gives the same
    // colour as the first mat.
    preview->pick("mat"); // never piled up
    EXPECT_EQ(pixel(), matte);
    preview->setBefore(true);
    EXPECT_EQ(pixel(), before);
    // Intensity is given on a 0..100 scale here, while applyLook takes 0..1.
    preview->setIntensity(0);
    preview->setBefore(false);
    EXPECT_EQ(pixel(), before);
    preview->setIntensity(100);
    preview->setBefore(true);
    preview->apply(); // the before/after box does not keep the look out
    EXPECT_EQ(pixel(), matte);
    // The history label is LUT: followed by the look's display name.
    EXPECT_EQ(test::historyLabels(state).back(), "LUT: Matte Fade");
}

TEST_F(LookBrowser, OriginalAndCancelRecordNothing)
{
    const Rgba before = pixel();
    const size_t entries = state.history.size();
    auto preview = LookPreview::open(state, library);
    preview->pick("noir");
    // Applying orig records nothing, like the cancel below.
    preview->pick("orig");
    preview->apply();
    auto again = LookPreview::open(state, library);
    again->pick("noir");
    again->cancel();
    EXPECT_EQ(pixel(), before);
    EXPECT_EQ(state.history.size(), entries);

    state.layers.clear();
    // With no layers and no active index, open refuses and shows a toast.
    state.activeLayerIdx = -1;
    EXPECT_FALSE(LookPreview::open(state, library));
    EXPECT_EQ(hooks.toasts.back(), "Select a layer first");
}

} // namespace
} // namespace tc
