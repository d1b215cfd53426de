/*
 * Turns the program's arguments into an info request, a list of files to open, or a windowless
 * export, and carries out the export and the command listing. An export loads a project, or one
 * image as a one-layer document, into a fresh `EditorState`, runs the `--filter` steps in order on
 * the active layer, then writes the output through `saveFileAtomically`. Errors go to stderr with
 * the program name in front and give exit status 1; success gives 0.
 */
#include "host/command_line.h"

#include "core/app_config.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "imaging/filter_commands.h"
#include "io/exchange_export.h"
#include "io/image_codec.h"
#include "io/image_commands.h"
#include "io/image_format.h"
#include "io/project_file.h"
#include "io/psd_commands.h"
#include "io/save_file.h"
#include "ui/command_registry.h"
#include "ui/main_window.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tc {
namespace {

int fail(const QString& message)
{
    // Returns 1 so callers can return its result directly as the exit status.
    std::fprintf(stderr, "tinctora: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// Writes OUT as it is encoded: a PNG is never whole in memory.
int save(const ExportRequest& request, EditorState& state, const ExportOptions& options)
{
    // The encoder's own error is kept apart from the save's, so it is reported with its own
    // message, ahead of any save error.
    std::optional<Error> failure;
    const auto saved = saveFileAtomically(request.output, [&](QIODevice& out) {
        // TIFF and SVG go through the flattened writer with the scale; PSD takes no scale, and
        // `runExport` refuses a scale for it before this point.
        const bool flattened = options.format == ImageFormat::Tiff || options.format == ImageFormat::Svg;
        if (options.format == ImageFormat::Psd) {
            if (auto written = writePsdExport(state, out); !written)
                failure = written.error();
        } else if (auto written = flattened ? writeFlattenedExport(state, options.format, out, options.scale)
                                            : writeExport(state, options, out);
                   !written) {
            failure = written.error();
        }
        return !failure;
    });
    if (failure)
        return fail(QString::fromStdString(failure->message));
    // The path as given: the message alone names only the file.
    if (!saved)
        return fail(request.output + ": " + QString::fromStdString(saved.error().message));
    return 0;
}

// The batch filters, in order, on the active layer; what stops them, or nothing.
QString applyFilters(EditorState& state, const std::vector<FilterRequest>& filters)
{
    for (const FilterRequest& f : filters) {
        const QString type = QString::fromUtf8(f.info->type.data(), qsizetype(f.info->type.size()));
        const Layer* layer = getActiveLayer(state);
        // Checked again before each filter. The first refusal stops the run, and the filters
        // before it have already been applied.
        if (!layer)
            return "cannot apply " + type + ": there is no layer";
        if (layer->isGroup)
            return "cannot apply " + type + ": the active layer is a group";
        // A batch run has no undo: with no history holding the pixels each filter writes its
        // result into them instead of into new memory.
        state.history.clear();
        state.historyIdx = -1;
        // A layer of nothing but nearly transparent pixels has nothing to enhance: not a failure.
        runFilterNow(state, f.info->type, &f.settings);
    }
    return {};
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine out;
    ExportRequest request;
    bool exporting = false;
    QStringList positional;
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Consumes the next argument by advancing `i`. At the end of the list it records the error
        // and gives nothing, and every caller then returns `out` at once.
        auto value = [&](const char* name) -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                out.error = QString("%1 needs a value").arg(name);
                return std::nullopt;
            }
            return arguments[++i];
        };
        // These options return at once, so any arguments after them are never looked at.
        if (a == "--help" || a == "-h" || a == "--version" || a == "--list-commands") {
            out.info = a == "--version"        ? CommandLine::Info::Version
                       : a == "--list-commands" ? CommandLine::Info::ListCommands
                                                : CommandLine::Info::Help;
            return out;
        } else if (a == "--export-filename") {
            const auto v = value("--export-filename");
            if (!v)
                return out;
            request.output = *v;
            exporting = true;
        } else if (a == "--export-scale" || a == "--export-quality") {
            const auto v = value(a.toUtf8().constData());
            if (!v)
                return out;
            bool ok = false;
            const double d = v->toDouble(&ok);
            if (!ok || d <= 0) {
                out.error = QString("%1 must be a positive number").arg(a);
                return out;
            }
            if (a == "--export-scale") {
                request.scale = d;
            } else if (d > 100) {
                out.error = "--export-quality must be 0 to 1, or a percentage up to 100";
                return out;
            } else {
                // Values above 1 are read as percentages: 85 becomes 0.85, while 1 stays 1.0.
                request.quality = d > 1 ? d / 100.0 : d;
            }
        } else if (a == "--filter") {
            const auto v = value("--filter");
            if (!v)
                return out;
            auto filter = parseFilterArgument(v->toStdString());
            if (!filter) {
                out.error = QString::fromStdString(filter.error().message);
                return out;
            }
            request.filters.push_back(std::move(*filter));
        } else if (a.startsWith("--")) {
            out.error = "unknown option " + a;
            return out;
        } else {
            positional << a;
        }
    }
    if (!request.filters.empty() && !exporting) {
        out.error = "--filter needs --export-filename";
        return out;
    }
    if (exporting) {
        if (positional.size() != 1) {
            out.error = "--export-filename needs exactly one input file";
            return out;
        }
        request.input = positional.front();
        request.quality = std::clamp(request.quality, 0.0, 1.0);
        out.exportRequest = request;
    } else {
        // Without an export, the plain arguments are files to open, and any scale or quality given
        // is dropped.
        out.files = positional;
    }
    return out;
}

namespace {

// The filter types as help lines under the options' text column.
QString filterTypeLines()
{
    // 25 columns lines up with the options' text column. Types are joined with spaces onto one
    // line, and a new line starts before any type that would take the line past 88 characters.
    const QString indent(25, ' ');
    QString out = indent + "TYPE is one of:", line;
    for (const QString& type : QString::fromStdString(filterTypeList()).split(", ")) {
        if (!line.isEmpty() && indent.size() + line.size() + type.size() + 2 > 88) {
            out += '\n' + indent + line;
            line.clear();
        }
        line += (line.isEmpty() ? "" : " ") + type;
    }
    return out + '\n' + indent + line + '\n';
}

} // namespace

QString usageText()
{
    return "Usage: tinctora [FILE...]\n"
           "       tinctora [--filter TYPE[:PARAM=VALUE,...]]... --export-filename OUT\n"
           "                [--export-scale S] [--export-quality Q] IN\n"
           "       tinctora --list-commands | --help | --version\n"
           "\n"
           "Opens the editor with the given images and projects (.tcm), each in its own tab.\n"
           "\n"
           "Options:\n"
           "  --export-filename OUT  render IN (an image or a project) without a window and write\n"
           "                         OUT in the format its extension names: png, jpg, jpeg, webp,\n"
           "                         tif, tiff and svg (flattened on white), or psd (layered)\n"
           "  --export-scale S       scale the export by S (default 1)\n"
           "  --export-quality Q     JPEG and WebP quality, 0 to 1 or a percentage (default 0.92)\n"
           "  --filter TYPE[:PARAM=VALUE,...]\n"
           "                         before exporting, apply a filter or adjustment to the active\n"
           "                         layer as its dialog would (repeatable, in order). PARAM is the\n"
           "                         dialog field's label in lower case without spaces or signs\n"
           "                         (radius, redred, inputblack); curves takes rgb|r|g|b=x/y;x/y...;\n"
           "                         random filters take seed. Example: --filter blur:radius=10\n" +
           filterTypeLines() +
           "  --list-commands        print the editor's commands, one a line, tab-separated:\n"
           "                         id, menu path, label, shortcut\n"
           "  -h, --help             print this help and exit\n"
           "  --version              print the version and exit\n";
}

QString versionText()
{
    return QString("%1 %2\n").arg(config::kProductName, config::kVersion);
}

int listCommands()
{
    // The window reads its store when it is built: give it an empty one of its own.
    QTemporaryDir data;
    if (!data.isValid())
        return fail("cannot create a temporary folder");
    // The variable stays set for the rest of the process; the folder is removed when `data` goes
    // out of scope on return.
    qputenv("TINCTORA_DATA_DIR", data.path().toLocal8Bit());
    MainWindow window;
    const QByteArray text = commandListing(window.commands()).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // A failed flush, for example into a closed pipe, gives exit status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runExport(const ExportRequest& request)
{
    const auto format = imageFormatFromExtension(QFileInfo(request.output).suffix());
    // `info` is null both for an unknown extension and for formats without export info, which is
    // why TIFF, SVG and PSD are tested separately.
    const ExportFormatInfo* info = format ? exportFormatInfo(*format) : nullptr;
    // TIFF and SVG are flattened; a PSD keeps the layers.
    const bool flattened = format == ImageFormat::Tiff || format == ImageFormat::Svg;
    const bool layered = format == ImageFormat::Psd;
    // An unsupported extension fails before the input is read.
    if (!info && !flattened && !layered)
        return fail("cannot write " + request.output + ": the extension must be png, jpg, jpeg, webp, tif, tiff, svg or psd");
    if (layered && request.scale != 1)
        return fail("--export-scale does not apply to a PSD: its layers keep the document's size");
    ExportOptions options;
    options.format = *format;
    // Quality goes from 0..1 to a whole percentage: 0.92 becomes 92.
    options.quality = int(std::lround(request.quality * 100));
    options.scale = request.scale;

    // Nothing here saves a project: the PNG bytes of the layers read need not be kept.
    setEncodedImageCacheBudget(0);
    EditorState state;
    const QString suffix = QFileInfo(request.input).suffix().toLower();
    // A .json input is read as a project too.
    if (suffix == "tcm" || suffix == "json") {
        auto document = readProjectFile(request.input);
        if (!document)
            return fail(request.input + ": " + QString::fromStdString(document.error().message));
        // A project warning is printed and the export goes on.
        if (!document->warning.isEmpty())
            std::fprintf(stderr, "tinctora: %s: %s\n", request.input.toLocal8Bit().constData(), document->warning.toLocal8Bit().constData());
        replaceDocument(state, toReplacement(std::move(*document), "Load Project"));
    } else {
        // A straight conversion of one image skips the document: nothing about it changes pixels.
        if (request.scale == 1 && request.filters.empty() && !flattened && !layered) {
            // An empty result means the shortcut cannot be taken and the image is decoded below. A
            // result holding an error fails, and a successful one finishes the export.
            if (const auto direct = transcodeImageFile(request.input, request.output, *format, encoderQuality(options))) {
                if (!*direct)
                    return fail(QString::fromStdString(direct->error().message));
                return 0;
            }
        }
        const auto bytes = readImageFile(request.input);
        if (!bytes)
            return fail(request.input + ": " + QString::fromStdString(bytes.error().message));
        auto image = decodeImageFileData(*bytes, request.input);
        if (!image)
            return fail(request.input + ": " + QString::fromStdString(image.error().message));
        Layer layer(QFileInfo(request.input).fileName(), 0, 0);
        layer.canvas = std::move(*image);
        const int w = layer.width(), h = layer.height();
        std::vector<Layer> layers;
        layers.push_back(std::move(layer));
        // The document takes the image's size, with its single layer at (0, 0), named after the
        // file and active.
        replaceDocument(state, DocumentReplacement{w, h, std::move(layers), 0, true, "Open Image"});
    }

    if (const QString refused = applyFilters(state, request.filters); !refused.isEmpty())
        return fail(request.input + ": " + refused);
    return save(request, state, options);
}

} // namespace tc
