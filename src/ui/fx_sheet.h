#pragma once

#include "imaging/preset_preview.h"

#include <QFrame>
#include <QWidget>

#include <span>

class QLabel;
class QSlider;
class QStackedWidget;
class QButtonGroup;

namespace tc {

class CommandRegistry;
struct EditorState;
struct FxRow;

// The preset's intensity bar: not modal, over the bottom of the editor while a preset preview
// runs.
class PresetBar : public QFrame {
    Q_OBJECT
public:
    PresetBar(PresetPreview& preview, QWidget* window);
    // Shown for the preview that just started, at 100.
    void showFor(const QString& name);
    void place();

private:
    PresetPreview& m_preview;
    QLabel* m_name;
    QSlider* m_slider;
    QLabel* m_value;
};

// The FX sheet: a panel over a dimmed backdrop with the tabs "Presets" (one-tap looks previewed
// on the active layer), "Adjust" and "Effects" (rows that run the adjustment and filter
// commands). It owns the preset preview and its bar.
class FxSheet : public QWidget {
    Q_OBJECT
public:
    FxSheet(EditorState& state, const CommandRegistry& commands, QWidget* window);

    bool isOpen() const { return isVisible(); }
    // _openFxSheet: a running preset preview is cancelled silently; shows the last tab chosen.
    void openSheet();
    // _closeFxSheet.
    void closeSheet();
    // _setFxTab: "presets", "adjust" or "effects".
    void setTab(const QString& tab);
    QString tab() const { return m_tab; }
    // _applyPreset: previews the preset and shows the bar; the sheet closes once it runs.
    void applyPreset(const QString& id);

    PresetPreview& presetPreview() { return m_preview; }
    PresetBar* bar() const { return m_bar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    // _renderFxContent: the preset tiles from the active layer as it is now.
    void renderPresets();
    QWidget* commandList(std::span<const FxRow> rows);

    EditorState& m_state;
    const CommandRegistry& m_commands;
    PresetPreview m_preview;
    PresetBar* m_bar;
    QFrame* m_panel;
    QButtonGroup* m_tabButtons;
    QStackedWidget* m_pages;
    QWidget* m_presetGrid;
    QString m_tab = "presets";
};

} // namespace tc
