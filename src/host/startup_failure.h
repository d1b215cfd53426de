#pragma once

#include <QString>

#include <functional>

namespace tc {

// Every way the program can fail to start or to run ends the same way: "error while running
// Tinctora: " and a description on standard error, and a non-zero exit status. No dialog.

// Writes that line with `description`.
void reportFailure(const QString& description);

// Runs the program body and returns its exit status; an exception of any kind is reported in
// that form and gives status 1.
int runReportingFailures(const std::function<int()>& body);

// Qt's fatal messages (no display, no platform plugin, a failed allocation inside Qt) end the
// process in that form too, with exit status 1. Other messages go where they went before.
void reportFatalMessagesAsFailures();

} // namespace tc
