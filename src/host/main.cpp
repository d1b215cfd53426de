#include "core/app_config.h"
#include "host/command_line.h"
#include "text/text_codec.h"
#include "ui/main_window.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QImageReader>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <exception>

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
    try {
        // Text layers travel in project files from the first read on.
        tc::registerTextDataCodec();
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const tc::CommandLine command = tc::parseCommandLine(arguments);
        if (!command.error.isEmpty()) {
            std::fprintf(stderr, "tinctora: %s\n", command.error.toLocal8Bit().constData());
            return 2;
        }
        if (command.exportRequest) {
            // Headless: no display is needed to render and write a file.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            describeApplication();
            return tc::runExport(*command.exportRequest);
        }

        QApplication app(argc, argv);
        describeApplication();
        QGuiApplication::setDesktopFileName(tc::config::kApplicationId);
        tc::applyTheme(app);

        tc::MainWindow window;
        window.show();
        window.openFiles(command.files);
        StartupProbe probe;
        if (qEnvironmentVariableIsSet("TINCTORA_STARTUP_PROBE"))
            window.windowHandle()->installEventFilter(&probe);
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running %s: %s\n", tc::config::kProductName, e.what());
        return 1;
    }
}
