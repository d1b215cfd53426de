#include "core/app_config.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QImageReader>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    try {
        QApplication app(argc, argv);
        QApplication::setApplicationName(tc::config::kProductName);
        QApplication::setApplicationVersion(tc::config::kVersion);
        QApplication::setOrganizationDomain(tc::config::kOrganizationDomain);
        QApplication::setDesktopFileName(tc::config::kApplicationId);
        // Qt refuses images over 128 MB by default; our own limits decide instead.
        QImageReader::setAllocationLimit(0);

        tc::MainWindow window;
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running %s: %s\n", tc::config::kProductName, e.what());
        return 1;
    }
}
