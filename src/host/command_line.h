#pragma once

#include "imaging/filter_arguments.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace tc {

// tinctora [--filter TYPE[:PARAM=VALUE,...]]... --export-filename OUT [--export-scale S]
// [--export-quality Q] IN renders IN (an image or a project file) with the full-quality path and
// writes OUT in the format its extension names. The filters change the active layer first, in
// the order given, as their dialogs would. Quality is 0..1 (or a percentage); scale defaults
// to 1.
struct ExportRequest {
    QString input;
    QString output;
    double scale = 1;
    double quality = 0.92;
    std::vector<FilterRequest> filters;
};

struct CommandLine {
    // What to print instead of opening the editor.
    enum class Info { None, Help, Version, ListCommands };
    Info info = Info::None;
    std::optional<ExportRequest> exportRequest;
    QStringList files; // to open in the editor
    QString error;     // a usage error, for standard error
};

CommandLine parseCommandLine(const QStringList& arguments);

// What --help prints.
QString usageText();
// What --version prints: the product name and its version.
QString versionText();
// Prints the editor's commands (ui/command_registry's listing) to standard output. Needs a
// QApplication; builds the window's command registry without showing the window and without
// touching the user's data.
int listCommands();

// Runs an export without a window; returns the process exit status and writes failures to
// standard error.
int runExport(const ExportRequest& request);

} // namespace tc
