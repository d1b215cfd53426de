/*
 * Tests the command-line front end in two ways: parseCommandLine and runExport are called
 * in-process, while run() starts the built program through QProcess and captures its exit status
 * and both output streams. Inputs are made by gradient, encoded with encodeImage and written into
 * a QTemporaryDir. Outputs are checked against what the library's own decode, encode and filter
 * functions give for the same picture. The exports cover re-encoding, flattening to TIFF and SVG,
 * layered PSD, batch filters, project files with out-of-range effect values and adjustment layers,
 * and any refused input must leave no output file.
 */
#include "core/surface.h"
#include "host/command_line.h"
#include "imaging/filter_engine.h"
#include "io/image_codec.h"
#include "support/pixel_compare.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

// Builds a w by h test picture whose red rises with x, green rises with y and blue stays constant,
// each scaled by alpha through div255, so a translucent gradient holds colour already multiplied
// by its alpha. The integer division comes first: for w = 300 and x = 150, 150 * 255 / 300 is 127
// before the alpha scaling.
Surface gradient(int w, int h, uint8_t alpha)
{
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row(y)[x] = packArgb(alpha, div255(x * 255 / w * alpha), div255(y * 255 / h * alpha), div255(128u * alpha));
    return s;
}

TEST(CommandLine, ParsesExportsAndFiles)
{
    // The quality is given as 80 and stored as the fraction 0.8, and the one argument that is not
    // an option becomes the export input.
    const auto exporting = parseCommandLine({"tinctora", "--export-filename", "out.jpg", "--export-quality", "80", "in.png"});
    ASSERT_TRUE(exporting.exportRequest);
    EXPECT_EQ(exporting.exportRequest->output, "out.jpg");
    EXPECT_EQ(exporting.exportRequest->input, "in.png");
    EXPECT_DOUBLE_EQ(exporting.exportRequest->quality, 0.8); // a percentage
    // Without an export option, every bare argument is a file to open, kept in the order given.
    EXPECT_EQ(parseCommandLine({"tinctora", "a.png", "b.tcm"}).files, (QStringList{"a.png", "b.tcm"}));
    // An export with no input file is an error, and so is an unknown option; error holds the
    // message.
    EXPECT_FALSE(parseCommandLine({"tinctora", "--export-filename", "out.png"}).error.isEmpty());
    EXPECT_FALSE(parseCommandLine({"tinctora", "--bogus", "x.png"}).error.isEmpty());
    using Info = CommandLine::Info;
    // Each information flag given alone sets info, and -h means the same as --help.
    for (auto [flag, info] : {std::pair{"--help", Info::Help}, std::pair{"-h", Info::Help}, std::pair{"--version", Info::Version},
                              std::pair{"--list-commands", Info::ListCommands}})
        EXPECT_EQ(parseCommandLine({"tinctora", flag}).info, info) << flag;
    // A plain file list requests no information.
    EXPECT_EQ(parseCommandLine({"tinctora", "a.png"}).info, Info::None);
}

// Runs the program: its exit status, standard output and standard error.
std::tuple<int, QString, QString> run(const QStringList& arguments)
{
    QProcess p;
    // TC_TINCTORA_BINARY names the built program, and the arguments are passed without the program
    // name, unlike the lists given to parseCommandLine.
    p.start(TC_TINCTORA_BINARY, arguments);
    // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value; a
    // timeout fails the test but still returns whatever was read.
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The program itself: what each information option prints and its exit status.
TEST(CommandLine, InformationOptionsPrintAndExit)
{
    // The version output must be exactly one line, including its trailing newline, with exit
    // status 0.
    const auto [versionStatus, version, versionErrors] = run({"--version"});
    EXPECT_EQ(versionStatus, 0);
    EXPECT_EQ(version, "Tinctora 1.0.5\n");

    const auto [helpStatus, help, helpErrors] = run({"--help"});
    EXPECT_EQ(helpStatus, 0);
    // Help must start with the usage line and mention each option listed here.
    EXPECT_TRUE(help.startsWith("Usage: tinctora [FILE...]"));
    for (const char* option : {"--export-filename", "--export-scale", "--export-quality", "--filter", "--list-commands", "--version"})
        EXPECT_TRUE(help.contains(option)) << option;

    const auto [listStatus, list, listErrors] = run({"--list-commands"});
    EXPECT_EQ(listStatus, 0);
    // Each command is one line of four tab-separated fields, so it has exactly three tabs. The
    // undo line shows id, menu path, label and shortcut; the brush tool has an empty second field.
    const QStringList lines = list.split('\n', Qt::SkipEmptyParts);
    // More than 50 lines guards against a list that is cut short.
    EXPECT_GT(lines.size(), 50);
    for (const QString& line : lines)
        EXPECT_EQ(line.count('\t'), 3) << line.toStdString();
    EXPECT_TRUE(lines.contains("undo\tEdit > Undo\tUndo\tCtrl+Z"));
    EXPECT_TRUE(lines.contains("tool:brush\t\tBrush\tB"));

    const auto [badStatus, badOut, bad] = run({"--bogus"});
    // Usage errors exit with 2, unlike the 0 of the information options, and standard error names
    // the bad option and points to --help.
    EXPECT_EQ(badStatus, 2);
    EXPECT_TRUE(bad.contains("unknown option --bogus"));
    EXPECT_TRUE(bad.contains("--help"));
}

// Whether or not a conversion streams, the file written is what decoding and encoding give,
// and a broken input writes nothing.
TEST(CommandLine, ExportWritesTheConvertedImageOrNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    };
    // Inputs are encoded at quality 0.9 and exported at 0.85, so even the JPEG-to-JPEG case is
    // checked against a fresh encode at the export quality.
    const QByteArray jpeg = *encodeImage(gradient(300, 200, 255), ImageFormat::Jpeg, 0.9);
    const QByteArray png = *encodeImage(gradient(300, 200, 255), ImageFormat::Png);
    const QByteArray translucent = *encodeImage(gradient(300, 200, 128), ImageFormat::Png);
    struct Case {
        const char* name;
        QByteArray input;
        const char* output;
        ImageFormat format;
    };
    // Covers same-format JPEG and PNG, PNG to JPEG, and a half-transparent PNG. Two of the cases
    // write the same in.png, which is simply rewritten.
    const Case cases[] = {
        {"in.jpg", jpeg, "jpg-to.jpg", ImageFormat::Jpeg},
        {"in.png", png, "png-to.png", ImageFormat::Png},
        {"in.png", png, "png-to.jpg", ImageFormat::Jpeg},
        {"alpha.png", translucent, "alpha-to.png", ImageFormat::Png},
    };
    for (const Case& c : cases) {
        ExportRequest request;
        request.input = write(c.name, c.input);
        request.output = dir.filePath(c.output);
        request.quality = 0.85;
        ASSERT_EQ(runExport(request), 0) << c.output;
        QFile out(request.output);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << c.output;
        // Output must match decodeImage followed by encodeImage at 0.85 byte for byte, so the
        // export must give exactly the library's encode, whatever route it takes.
        EXPECT_EQ(out.readAll(), *encodeImage(*decodeImage(c.input), c.format, 0.85)) << c.output;
    }
    ExportRequest broken;
    // The input is the first half of a valid JPEG: runExport must return non-zero, and no partial
    // output file may remain.
    broken.input = write("cut.jpg", jpeg.left(jpeg.size() / 2));
    broken.output = dir.filePath("cut-to.jpg");
    EXPECT_NE(runExport(broken), 0);
    EXPECT_FALSE(QFile::exists(broken.output));
}

// TIFF and SVG exports are flattened on white and read back by libtiff and librsvg; a PSD
// input is read by the editor's own reader.
TEST(CommandLine, ExportsFlattenedTiffAndSvgFromImagesAndPsd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Surface translucent = gradient(30, 20, 128);
    const QString png = dir.filePath("alpha.png");
    {
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*encodeImage(translucent, ImageFormat::Png));
    }
    // This is the expected result of flattening: each channel of the translucent gradient plus 255
    // minus its alpha, which composes an alpha-multiplied pixel over opaque white. For alpha 128,
    // each channel gains 127.
    Surface onWhite(30, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const uint32_t p = translucent.pixel(x, y), under = 255 - alphaOf(p);
            onWhite.row(y)[x] = packArgb(255, redOf(p) + under, greenOf(p) + under, blueOf(p) + under);
        }
    // The PSD reference is whatever decodeImageFile reads from the test file, so the PNG and TIFF
    // exports of it must match that reading exactly.
    const QString psd = QString::fromStdString(test::testDataPath("psd/rgb.psd"));
    const auto psdPixels = decodeImageFile(psd);
    ASSERT_TRUE(psdPixels);
    struct Case {
        QString input;
        const char* output;
        // This member is a reference bound to onWhite or *psdPixels, both of which outlive the
        // cases array.
        const Surface& expected;
        int tolerance;
    };
    // SVG is allowed a difference of 1 per channel; the other outputs must match exactly.
    const Case cases[] = {
        {png, "out.tif", onWhite, 0},
        {png, "out.tiff", onWhite, 0},
        {png, "out.svg", onWhite, 1},
        {psd, "psd.png", *psdPixels, 0},
        {psd, "psd.tif", *psdPixels, 0},
    };
    for (const Case& c : cases) {
        ExportRequest request;
        request.input = c.input;
        request.output = dir.filePath(c.output);
        ASSERT_EQ(runExport(request), 0) << c.output;
        // Only the output path's extension differs between cases, and each file is read back
        // through decodeImageFile.
        const auto read = decodeImageFile(request.output);
        ASSERT_TRUE(read) << c.output << ": " << read.error().message;
        EXPECT_TRUE(test::surfacesMatch(*read, c.expected, c.tolerance, c.output)) << c.output;
    }
}

// A PSD keeps the layers: a picture becomes a one-layer PSD whose merged image is the picture;
// scaling does not apply to it.
TEST(CommandLine, ExportsALayeredPsd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Surface translucent = gradient(30, 20, 128);
    const QString png = dir.filePath("alpha.png");
    {
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*encodeImage(translucent, ImageFormat::Png));
    }
    // No scale or quality is set, so the request's defaults apply.
    ExportRequest request;
    request.input = png;
    request.output = dir.filePath("out.psd");
    ASSERT_EQ(runExport(request), 0);
    const auto read = decodeImageFile(request.output);
    ASSERT_TRUE(read) << read.error().message;
    // The export is compared with the translucent picture itself, not a flattened one, within a
    // tolerance of 1.
    EXPECT_TRUE(test::surfacesMatch(*read, translucent, 1, "cli-psd"));

    request.output = dir.filePath("scaled.psd");
    // A scale of 2 is refused for PSD output, and the refusal writes no file.
    request.scale = 2;
    EXPECT_NE(runExport(request), 0);
    EXPECT_FALSE(QFile::exists(request.output));
}

// Batch filters change the picture exactly as the dialogs would, in the order given; a bad
// filter is refused before anything is read or written.
TEST(CommandLine, FiltersApplyInOrderAsTheDialogsWouldOrAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Surface picture = gradient(90, 60, 255);
    const QString input = dir.filePath("in.png");
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*encodeImage(picture, ImageFormat::Png));
    }
    // Runs one filter argument in-process over the whole source rectangle, as the in-process
    // counterpart of one --filter option.
    const auto through = [](std::string_view argument, const Surface& source) {
        auto request = parseFilterArgument(argument);
        EXPECT_TRUE(request) << argument;
        FilterRun r{request->info, request->settings, source, source.rect(), nullptr};
        Work work;
        return runFilter(r, work).pixels;
    };

    const QString output = dir.filePath("out.png");
    // Two filters run through the real program, and blur must act before levels.
    const auto [status, printed, errors] = run({"--filter", "blur:radius=3", "--filter", "levels:inputblack=40,midtone=1.5",
                                      "--export-filename", output, input});
    ASSERT_EQ(status, 0) << errors.toStdString();
    QFile written(output);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const auto decoded = decodeImage(written.readAll());
    ASSERT_TRUE(decoded);
    // through is applied to the blur result, so levels acts second. Comparing the readPixels data
    // requires every byte to match, with no tolerance.
    const Surface expected = through("levels:inputblack=40,midtone=1.5", through("blur:radius=3", picture));
    EXPECT_EQ(decoded->readPixels().data, expected.readPixels().data);

    struct Refusal {
        const char* argument;
        const char* message;
    };
    // Each refusal covers one check: an unknown filter name, an unknown parameter for a known
    // filter, and a value out of range. Each must exit 2 before any output file appears.
    for (const Refusal& r : {Refusal{"sharpness", "unknown filter type 'sharpness'"},
                             Refusal{"huesat:sat=20", "unknown parameter 'sat' for huesat"},
                             Refusal{"blur:radius=0", "radius must be a whole number from 1 to 50, not 0"}}) {
        const QString refusedOutput = dir.filePath("refused.png");
        const auto [code, printed, message] = run({"--filter", r.argument, "--export-filename", refusedOutput, input});
        EXPECT_EQ(code, 2) << r.argument;
        EXPECT_TRUE(message.contains(r.message)) << message.toStdString();
        EXPECT_FALSE(QFile::exists(refusedOutput));
    }
    // --filter without an export is a parse error, even when an input file is given.
    EXPECT_FALSE(parseCommandLine({"tinctora", "--filter", "invert", "in.png"}).error.isEmpty())
        << "filters only go with an export";
}

// A project exports through the same reading as the editor's: numbers beyond what the editor
// writes are drawn as their limit, and a newer file still exports.
TEST(CommandLine, ProjectsExportWithTheirValuesInRange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The layer image is a PNG data URL, and base64 text is plain ASCII, so fromLatin1 keeps it
    // unchanged.
    const QString layer = "data:image/png;base64," + QString::fromLatin1(encodeImage(gradient(60, 40, 255), ImageFormat::Png)->toBase64());
    // Writes a project of the given version whose single 60 by 40 layer sits at (70, 40) on a 200
    // by 120 document, with the fx text inserted as the layer's effect members.
    const auto project = [&](const QString& name, const QString& version, const QString& fx) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The multi-argument arg fills %1, %2 and %3 in a single pass, so a percent sign inside
        // the inserted text is not substituted again.
        f.write(QString(R"({"version":%1,"docW":200,"docH":120,"layers":[{"x":70,"y":40,"fx":{%2},"data":"%3"}]})")
                    .arg(version, fx, layer)
                    .toUtf8());
        return path;
    };
    // Exports to the input path with .png appended and returns the written bytes, which are empty
    // if the file could not be read.
    const auto exported = [&](const QString& input) {
        ExportRequest request;
        request.input = input;
        request.output = input + ".png";
        EXPECT_EQ(runExport(request), 0) << input.toStdString();
        QFile out(request.output);
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        return out.readAll();
    };
    const QByteArray limit = exported(project("limit.tcm", "3", R"("shadowBlur":60,"shadowOpacity":100,"shadowX":50,"shadowY":60)"));
    // Values far beyond the limits must export to the same bytes as the limit values, so each one
    // ends up drawn at its limit.
    const QByteArray hostile = exported(project("hostile.tcm", "3", R"("shadowBlur":1e7,"shadowOpacity":1e9,"shadowX":1e6,"shadowY":1e6)"));
    ASSERT_FALSE(limit.isEmpty());
    EXPECT_EQ(hostile, limit);
    // A project whose version number is higher than 3 still reads and draws the same.
    EXPECT_EQ(exported(project("newer.tcm", "9", R"("shadowBlur":60,"shadowOpacity":100,"shadowX":50,"shadowY":60)")), limit);
}

// The program draws adjustment layers in what it exports, as the editor shows them.
TEST(CommandLine, ExportsDrawAdjustmentLayers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Surface white(30, 20);
    white.fill(0xffffffff);
    // Every layer, adjustment or not, carries the same white 30 by 20 PNG as its data.
    const QString data = "data:image/png;base64," + QString::fromLatin1(encodeImage(white, ImageFormat::Png)->toBase64());
    const QString path = dir.filePath("adjusted.tcm");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The brightness adjustment is listed first and the white picture last; as the comment below
    // works out, brightness applies to white before invert.
    f.write(QString(R"({"version":3,"docW":30,"docH":20,"layers":[)"
                    R"({"name":"Adj","isAdjustment":true,"adjType":"brightness","adjParams":{"brightness":-50,"contrast":0},"data":"%1"},)"
                    R"({"name":"Adj 2","isAdjustment":true,"adjType":"invert","adjParams":{},"data":"%1"},)"
                    R"({"name":"White","data":"%1"}]})")
                .arg(data)
                .toUtf8());
    // Closing flushes the file before the separate process opens it.
    f.close();
    const QString out = dir.filePath("adjusted.png");
    // Runs the real program rather than runExport, so the built program's own drawing of
    // adjustment layers is what gets checked.
    const auto [status, stdOut, stdErr] = run({"--export-filename", out, path});
    ASSERT_EQ(status, 0) << stdErr.toStdString();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const auto image = decodeImage(written.readAll());
    ASSERT_TRUE(image);
    // Brightness -50 on top first (255 - 127.5, rounded up), then invert.
    EXPECT_EQ(test::rgbaAt(*image, 10, 10), (std::array<int, 4>{127, 127, 127, 255}));
}

} // namespace
} // namespace tc
