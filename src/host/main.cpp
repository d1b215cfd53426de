#include "core/app_config.h"
#include "host/command_line.h"
#include "host/startup_failure.h"
#include "styles/style_render.h"
#include "text/text_codec.h"
#include "host/update_check.h"
#include "imaging/adjustment_layers.h"
#include "net/system_fonts.h"
#include "ui/main_window.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QImageReader>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void describeApplication()
{
    QCoreApplication::setApplicationName(tc::config::kProductName);
    QCoreApplication::setApplicationVersion(tc::config::kVersion);
    QCoreApplication::setOrganizationDomain(tc::config::kOrganizationDomain);
    // Qt refuses images over 128 MB by default; our own limits decide instead.
    QImageReader::setAllocationLimit(0);
}

// For the start-up benchmark: reports the moment the window is first painted (the expose is
// handled, and painted, before the queued call runs) and quits.
class StartupProbe : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("first-paint %lld\n", (long long)QDateTime::currentMSecsSinceEpoch());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char* argv[])
{
    tc::reportFatalMessagesAsFailures();
    return tc::runReportingFailures([&] {
        // Text layers travel in project files from the first read on.
        tc::registerTextDataCodec();
        // Styled layers draw, and travel in project files, everywhere: the editor, exports.
        tc::registerLayerStyles();
        // Adjustment layers draw and smart-filter stacks travel in project files everywhere.
        tc::registerAdjustmentLayers();
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const tc::CommandLine command = tc::parseCommandLine(arguments);
        if (!command.error.isEmpty()) {
            std::fprintf(stderr, "tinctora: %s\nTry 'tinctora --help'.\n", command.error.toLocal8Bit().constData());
            return 2;
        }
        using Info = tc::CommandLine::Info;
        if (command.info == Info::Help || command.info == Info::Version) {
            const QByteArray text = (command.info == Info::Help ? tc::usageText() : tc::versionText()).toUtf8();
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
            return 0;
        }
        if (command.info == Info::ListCommands) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            describeApplication();
            return tc::listCommands();
        }
        if (command.exportRequest) {
            // Headless: no display is needed to render and write a file. An export reports its
            // own failures.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            describeApplication();
            tc::installSystemFonts();
            return tc::runExport(*command.exportRequest);
        }

        QApplication app(argc, argv);
        describeApplication();
        QGuiApplication::setDesktopFileName(tc::config::kApplicationId);
        tc::applyTheme(app);
        tc::installSystemFonts();

        tc::MainWindow window;
        tc::startUpdateCheck(window);
        window.show();
        window.openFiles(command.files);
        StartupProbe probe;
        if (qEnvironmentVariableIsSet("TINCTORA_STARTUP_PROBE"))
            window.windowHandle()->installEventFilter(&probe);
        const int status = app.exec();
        if (status != 0)
            tc::reportFailure(QString("the event loop ended with status %1").arg(status));
        return status;
    });
}
