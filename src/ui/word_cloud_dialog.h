#pragma once

#include "generators/word_cloud.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <random>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QWidget;

namespace tc {

struct EditorState;
class FontLoader;
class WordService;

// What the dialog asks of its surroundings; tests give fixed answers.
struct WordCloudServices {
    std::function<QString(const QString& proposedName)> savePath;     // "" when cancelled
    std::function<QString()> openImage;                                 // "" when cancelled
    FontLoader* fonts = nullptr;                                        // the process's when null
    WordService* words = nullptr;                                       // the process's when null
};

// The word cloud dialog ("modal-wordcloud"): controls on the left, the preview on the right.
// Built once and kept with its controls and last layout for the application's lifetime.
class WordCloudDialog : public QDialog {
    Q_OBJECT
public:
    WordCloudDialog(EditorState& state, WordCloudServices services, QWidget* parent);
    ~WordCloudDialog() override;

    // Shows the dialog; the first opening generates a first cloud.
    void showWordCloud();
    // "⚡ Generate": ignored while a generation runs.
    void _wcGenerate();
    // Draws the preview again from the last layout (palette, outline, background, font).
    void _wcRender();

    bool isGenerating() const { return m_generating; }
    const WcLayout& layout() const { return m_layout; }
    const QImage& preview() const { return m_preview; }
    QString statusText() const;
    // The settings a generation would read now.
    WcSettings snapshot();
    WcStyle style() const;
    // Makes the dialog's randomness repeatable.
    void setSeed(quint32 seed) { m_rng.seed(seed); }

signals:
    void generationFinished();
    void suggestionsShown();

private:
    QWidget* buildControls();
    QWidget* buildWordsSection();
    QWidget* buildTierSection();
    QWidget* buildShapeSection();
    QWidget* buildPaletteSection();
    QWidget* buildOptionsSection();
    void updateWordCounter();
    void updateTiers();
    void updateShapeControls();
    void updatePaletteControls();
    void setStatus(const QString& text);
    void fontChanged();
    void chooseCustomImage();
    // Whether a cloud was generated; says so when not.
    bool hasCloud();
    void exportPng();
    void newDocument();
    void addAsLayer();
    void suggestIntoList();
    void suggestIntoTiers();
    void showListChips(const QStringList& fetched);
    void showTierChips(const QStringList& fetched, int target, int count);
    void setBusy(QPushButton* go, bool busy);

    EditorState& m_state;
    WordCloudServices m_services;
    std::mt19937 m_rng;
    WcLayout m_layout;
    QImage m_preview;
    QImage m_customImage;
    bool m_generating = false;
    bool m_generatedOnce = false;
    std::shared_ptr<std::atomic<bool>> m_cancel;

    QPlainTextEdit* m_words = nullptr;
    QLabel* m_wordCount = nullptr;
    QWidget* m_suggestPanel = nullptr;
    QLineEdit* m_theme = nullptr;
    QPushButton* m_suggestGo = nullptr;
    QLabel* m_suggestMessage = nullptr;
    QListWidget* m_suggestChips = nullptr;
    QLabel* m_tierBanner = nullptr;
    std::array<QPlainTextEdit*, kWcTierCount> m_tiers{};
    std::array<QSlider*, kWcTierCount> m_tierSizes{};
    std::array<QLabel*, kWcTierCount> m_tierCounts{};
    QComboBox* m_tierTarget = nullptr;
    QComboBox* m_tierCount = nullptr;
    QLineEdit* m_tierTheme = nullptr;
    QPushButton* m_tierGo = nullptr;
    QLabel* m_tierMessage = nullptr;
    QListWidget* m_tierChips = nullptr;
    QButtonGroup* m_shapes = nullptr;
    QString m_shape = "heart";
    QLineEdit* m_shapeText = nullptr;
    QCheckBox* m_invert = nullptr;
    QButtonGroup* m_palettes = nullptr;
    QString m_palette = "sunset";
    QWidget* m_customWells = nullptr;
    std::array<QString, 4> m_customColours;
    QComboBox* m_font = nullptr;
    QSlider* m_density = nullptr;
    QSlider* m_spacing = nullptr;
    QCheckBox* m_center = nullptr;
    QCheckBox* m_repeat = nullptr;
    QComboBox* m_curve = nullptr;
    QSlider* m_curveAmount = nullptr;
    QWidget* m_curveAmountRow = nullptr;
    QComboBox* m_outline = nullptr;
    QString m_outlineColour = "#ffffff";
    QPushButton* m_outlineWell = nullptr;
    QSlider* m_thickness = nullptr;
    QWidget* m_outlineRow = nullptr;
    QCheckBox* m_transparent = nullptr;
    QComboBox* m_canvasSize = nullptr;
    QWidget* m_previewView = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_generate = nullptr;
};

// The File menu's "Word Cloud…": the window's one dialog, made on first use.
WordCloudDialog* showWordCloud(QWidget& window, EditorState& state, const WordCloudServices& services);

} // namespace tc
