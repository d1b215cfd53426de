/*
 * Sends every failure to one standard-error line and a failing exit. Thrown exceptions come
 * through runReportingFailures, and Qt's fatal messages through the installed handler, which
 * passes every other message to the handler it replaced.
 */
#include "host/startup_failure.h"

#include "core/app_config.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace tc {
namespace {

QtMessageHandler g_previousHandler = nullptr;

void fatalAsFailure(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (g_previousHandler)
            g_previousHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
        return;
    }
    reportFailure(message);
    // _Exit ends the process at once, without atexit handlers or static destructors, so nothing
    // runs after a fatal message.
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void reportFailure(const QString& description)
{
    std::fprintf(stderr, "error while running %s: %s\n", config::kProductName, description.toLocal8Bit().constData());
    // Flushed so the line is written even when _Exit follows.
    std::fflush(stderr);
}

int runReportingFailures(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        reportFailure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportFailure("an unknown error");
    }
    return EXIT_FAILURE;
}

void reportFatalMessagesAsFailures()
{
    g_previousHandler = qInstallMessageHandler(fatalAsFailure);
}

} // namespace tc
