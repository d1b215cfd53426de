#pragma once

#include <QFrame>

class QLabel;
class QMainWindow;
class QPushButton;

namespace tc {

// The strip across the top of the window that announces a newer release (hidden until then).
class UpdateBanner : public QFrame {
    Q_OBJECT
public:
    // How long "Download" stays busy after an attempt to open the address.
    static constexpr int kBusyMs = 800;

    explicit UpdateBanner(QWidget* parent = nullptr);
    // Fills in the two versions (plain text) and shows the banner.
    void showUpdate(const QString& latest, const QString& installed);
    void setDownloadBusy(bool busy);
    QString text() const;

signals:
    void downloadClicked();
    void dismissClicked();

private:
    QLabel* m_text;
    QPushButton* m_download;
};

// Puts a banner above everything the window shows (welcome screen and editor alike).
UpdateBanner* installUpdateBanner(QMainWindow& window);

} // namespace tc
