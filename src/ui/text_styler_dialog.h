#pragma once

#include "generators/text_styler.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tc {

struct EditorState;
class TsColorWell;
class TsPreview;
struct TsSlider;

// "Text Styler" (modal-textstyler): the styler's controls, a preview drawn at display size on
// every change (coalesced to one drawing per event-loop turn) and the four outputs, which render
// the full size on a worker with progress. Built once and kept, so its controls and the styler's
// state last between openings.
class TextStylerDialog : public QDialog {
public:
    struct Files {
        std::function<QString(const QString& title, const QString& filter)> open;
        std::function<QString(const QString& title, const QString& proposedName, const QString& filter)> save;
    };
    TextStylerDialog(EditorState& state, Files files, QWidget* parent = nullptr);
    ~TextStylerDialog() override;

    // Prepares an opening: forgets the origin layer; with `fromActiveTextLayer`, pre-fills from
    // the active text layer and remembers it as the origin (or says there is none). Then draws.
    void prepare(bool fromActiveTextLayer);

    TextStylerSettings settings() const;
    void setSettings(const TextStylerSettings& settings);
    TextStylerState& stylerState() { return m_ts; }
    // The last preview drawn, and the status line.
    const Surface& preview() const { return m_preview; }
    QString status() const;
    // Draws the preview now instead of at the next event-loop turn.
    void redrawNow();

private:
    QWidget* buildControls();
    void scheduleRedraw();
    void redraw();
    void syncVisibility();
    void chooseFont(const QString& family);
    std::function<void()> redrawWhenLoaded();
    void chooseImage();
    void panByDrag(QPointF start, QPointF now);
    // The full-size picture at `scale`, rendered on a worker with progress; nothing if stopped.
    std::optional<Surface> renderFull(double scale);
    void exportPng();
    void newDocument();
    void applyToLayer();
    void addAsLayer();

    EditorState& m_state;
    Files m_files;
    TextStylerState m_ts;
    Surface m_preview;
    std::vector<std::unique_ptr<TsSlider>> m_sliders;
    QTimer* m_redraw = nullptr;
    bool m_loading = false; // controls are being filled in; their signals draw nothing

    QPlainTextEdit* m_text = nullptr;
    QComboBox* m_font = nullptr;
    TsSlider* m_size = nullptr;
    QComboBox* m_fillStyle = nullptr;
    // Rows of the form that show and hide together, by their field widgets.
    QFormLayout* m_form = nullptr;
    std::vector<QWidget*> m_solidRows, m_gradientRows, m_imageRows, m_bgRows, m_advancedRows, m_amountRows;
    TsColorWell* m_color = nullptr;
    TsColorWell* m_color1 = nullptr;
    TsColorWell* m_color2 = nullptr;
    TsSlider* m_angle = nullptr;
    QLabel* m_imageInfo = nullptr;
    TsSlider* m_zoom = nullptr;
    TsSlider* m_panX = nullptr;
    TsSlider* m_panY = nullptr;
    QCheckBox* m_perLetter = nullptr;
    QCheckBox* m_outline = nullptr;
    TsColorWell* m_outlineColor = nullptr;
    TsSlider* m_outlineWidth = nullptr;
    QCheckBox* m_shadow = nullptr;
    TsColorWell* m_shadowColor = nullptr;
    TsSlider* m_shadowBlur = nullptr;
    TsSlider* m_shadowX = nullptr;
    TsSlider* m_shadowY = nullptr;
    QCheckBox* m_transparent = nullptr;
    TsColorWell* m_bgColor = nullptr;
    QPushButton* m_advancedToggle = nullptr;
    TsSlider* m_stretchX = nullptr;
    TsSlider* m_stretchY = nullptr;
    TsSlider* m_spacing = nullptr;
    TsSlider* m_lineHeight = nullptr;
    TsSlider* m_arch = nullptr;
    QComboBox* m_aspect = nullptr;
    QComboBox* m_warp = nullptr;
    TsSlider* m_amount = nullptr;

    TsPreview* m_view = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_applyToLayer = nullptr;
    double m_viewScale = 1; // preview pixels (logical) per canvas pixel
    QPointF m_dragStartPan;
};

} // namespace tc
