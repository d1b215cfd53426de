#pragma once

#include <QMainWindow>

namespace tc {

// The one editor window ("main").
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace tc
