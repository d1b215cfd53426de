/*
 * A spin box that lets any number be typed and repairs it only when the value is committed.
 * validate sorts the typed text into acceptable, unfinished or rejected, and fixup, which the spin
 * box calls on a commit that is not acceptable, clamps the number or falls back to the current
 * value.
 */
#include "ui/number_box.h"

#include <QRegularExpression>

#include <algorithm>

namespace tc {
namespace {

// The digits typed, without the box's prefix and suffix.
QString typedNumber(const QSpinBox& box, const QString& input)
{
    QString t = input;
    if (!box.prefix().isEmpty() && t.startsWith(box.prefix()))
        t.remove(0, box.prefix().size());
    if (!box.suffix().isEmpty() && t.endsWith(box.suffix()))
        t.chop(box.suffix().size());
    return t.trimmed();
}

} // namespace

NumberBox::NumberBox(QWidget* parent) : QSpinBox(parent)
{
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State NumberBox::validate(QString& input, int&) const
{
    const QString t = typedNumber(*this, input);
    // A bare sign or an empty field is unfinished, so typing can go on.
    if (t.isEmpty() || t == "-" || t == "+")
        return QValidator::Intermediate;
    // Nine digits at most, so the number always fits.
    static const QRegularExpression number("^[-+]?[0-9]{1,9}$");
    if (!number.match(t).hasMatch())
        return QValidator::Invalid;
    const int v = t.toInt();
    // A number outside the range is unfinished, not rejected, so 150 can be typed into a 0..100
    // box and clamped by fixup.
    return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void NumberBox::fixup(QString& input) const
{
    const QString t = typedNumber(*this, input);
    bool ok = false;
    const int v = t.toInt(&ok);
    // Text that does not parse keeps the current value.
    input = textFromValue(ok ? std::clamp(v, minimum(), maximum()) : value());
    input = prefix() + input + suffix();
}

} // namespace tc
