#pragma once

#include <QStackedWidget>

#include <functional>
#include <map>
#include <string>

class QSlider;
class QSpinBox;
class QComboBox;
class QCheckBox;

namespace tc {

struct EditorState;
class CommandRegistry;

// The tool options bar: one row per options group, built from the option table, wrapping onto a
// second row where the window is too narrow. Slider and number box move in step; every change
// goes to the editor state.
class OptionsBar : public QStackedWidget {
    Q_OBJECT
public:
    OptionsBar(EditorState& state, const CommandRegistry& commands, QWidget* parent = nullptr);
    // Shows the current tool's group (none for tools without options).
    void showGroupForTool();
    // Brings every control in line with the state.
    void refreshValues();
    // A group whose controls are built by hand (the move tool's), shown for the tools naming it.
    void addPage(const std::string& group, QWidget* page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kRowHeight = 32;
    // The bar wraps onto more rows when the window is too narrow for the current group.
    void fitHeight();

    EditorState& m_state;
    const CommandRegistry& m_commands;
    std::map<std::string, int> m_pageOf;
    std::vector<std::function<void()>> m_refreshers;
    bool m_updating = false;
};

} // namespace tc
