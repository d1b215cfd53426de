#include "ui/main_window.h"

#include "host/config.h"

namespace tc {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QString::fromUtf8(config::kWindowLabel));
    setWindowTitle(QString::fromUtf8(config::kWindowTitle));
    setMinimumSize(config::kWindowMinWidth, config::kWindowMinHeight);
    resize(config::kWindowWidth, config::kWindowHeight);
}

} // namespace tc
