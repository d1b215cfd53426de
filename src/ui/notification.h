#pragma once

#include <QLabel>
#include <QTimer>

namespace tc {

// The one notification line at the bottom centre of the window ("toast"): a new message replaces
// the shown one at once and stays 2500 ms after the latest call. Takes no pointer input.
class Notification : public QLabel {
    Q_OBJECT
public:
    static constexpr int kVisibleMs = 2500;
    explicit Notification(QWidget* window);
    void show(const QString& message);
    void reposition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer* m_hide;
};

} // namespace tc
