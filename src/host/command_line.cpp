#include "host/command_line.h"

#include "core/document.h"
#include "core/editor_state.h"
#include "io/image_codec.h"
#include "io/image_commands.h"
#include "io/image_format.h"
#include "io/project_file.h"
#include "io/save_file.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tc {
namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "tinctora: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// Writes OUT as it is encoded: a PNG is never whole in memory.
int save(const ExportRequest& request, EditorState& state, const ExportOptions& options)
{
    std::optional<Error> failure;
    const auto saved = saveFileAtomically(request.output, [&](QIODevice& out) {
        if (auto written = writeExport(state, options, out); !written)
            failure = written.error();
        return !failure;
    });
    if (failure)
        return fail(QString::fromStdString(failure->message));
    // The path as given: the message alone names only the file.
    if (!saved)
        return fail(request.output + ": " + QString::fromStdString(saved.error().message));
    return 0;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine out;
    ExportRequest request;
    bool exporting = false;
    QStringList positional;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        auto value = [&](const char* name) -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                out.error = QString("%1 needs a value").arg(name);
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (a == "--export-filename") {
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
                request.quality = d > 1 ? d / 100.0 : d;
            }
        } else if (a.startsWith("--")) {
            out.error = "unknown option " + a;
            return out;
        } else {
            positional << a;
        }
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
        out.files = positional;
    }
    return out;
}

int runExport(const ExportRequest& request)
{
    const auto format = imageFormatFromExtension(QFileInfo(request.output).suffix());
    const ExportFormatInfo* info = format ? exportFormatInfo(*format) : nullptr;
    if (!info)
        return fail("cannot write " + request.output + ": the extension must be png, jpg, jpeg or webp");
    ExportOptions options;
    options.format = *format;
    options.quality = int(std::lround(request.quality * 100));
    options.scale = request.scale;

    // Nothing here saves a project: the PNG bytes of the layers read need not be kept.
    setEncodedImageCacheBudget(0);
    EditorState state;
    const QString suffix = QFileInfo(request.input).suffix().toLower();
    if (suffix == "tcm" || suffix == "json") {
        auto document = readProjectFile(request.input);
        if (!document)
            return fail(request.input + ": " + QString::fromStdString(document.error().message));
        if (!document->warning.isEmpty())
            std::fprintf(stderr, "tinctora: %s: %s\n", request.input.toLocal8Bit().constData(), document->warning.toLocal8Bit().constData());
        replaceDocument(state, toReplacement(std::move(*document), "Load Project"));
    } else {
        // A straight conversion of one image skips the document: nothing about it changes pixels.
        if (request.scale == 1) {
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
        replaceDocument(state, DocumentReplacement{w, h, std::move(layers), 0, true, "Open Image"});
    }

    return save(request, state, options);
}

} // namespace tc
