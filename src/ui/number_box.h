#pragma once

#include <QSpinBox>

namespace tc {

// A whole-number field that takes any number typed and clamps it to its range when committed
// (Enter, leaving the field): 150 in a 0..100 box gives 100, not 15. The value changes once,
// at the commit, not at every keystroke.
class NumberBox : public QSpinBox {
    Q_OBJECT
public:
    explicit NumberBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

} // namespace tc
