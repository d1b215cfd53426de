#pragma once

#include <QFrame>

class QLabel;

namespace tc {

// A message that stays across the top of the window until its cause is gone or the user closes
// it, for what a notification's 2.5 s would let pass unseen (auto-save failing, a damaged store
// set aside). Shows names as plain text.
class Banner : public QFrame {
    Q_OBJECT
public:
    enum class Tone { Info, Warning };
    Banner(const QString& objectName, QWidget* parent = nullptr);
    void showMessage(const QString& text, Tone tone);
    QString text() const;

private:
    QLabel* m_text;
};

} // namespace tc
