#pragma once

#include <QToolButton>

#include <functional>

namespace tc {

// A colour well: a swatch that opens the colour chooser titled `title` on a click. `picked`
// runs after the user chose a colour (not after setHex).
class ColorWell : public QToolButton {
public:
    ColorWell(const QString& title, std::function<void()> picked, QWidget* parent = nullptr);
    // "#rrggbb" as given to setHex, or as chosen (lower case).
    QString hex() const { return m_hex; }
    void setHex(const QString& hex);

private:
    QString m_hex;
    std::function<void()> m_picked;
};

} // namespace tc
