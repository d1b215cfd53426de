#pragma once

#include "core/params.h"
#include "imaging/filter_registry.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

class QFormLayout;

namespace tc {

// The controls of a parameter table, one row each: a slider with a number field that repeats its
// value and suffix, a check box, a drop-down list or a colour field. Each control's objectName
// is "param-" followed by its key. Fields take only finite values inside their range.
class ParamForm : public QWidget {
    Q_OBJECT
public:
    ParamForm(std::span<const ParamInfo> specs, const Params& initial, QWidget* parent = nullptr);

    const Params& values() const { return m_values; }
    // Sets a control as if the user had, announcing the change.
    void setValue(std::string_view key, double value);
    // Adds rows of the caller's own at the end.
    QFormLayout* form() const { return m_form; }

signals:
    void changed();

private:
    void addRow(const ParamInfo& info);
    void store(const ParamInfo& info, double value);

    QFormLayout* m_form;
    Params m_values;
    std::map<std::string, std::function<void(double)>, std::less<>> m_setters;
};

// "#rrggbb" (case and "#" optional) as 0xRRGGBB; nothing for anything else.
std::optional<unsigned> parseHexColour(const QString& text);
QString hexColourText(unsigned rgb);

} // namespace tc
