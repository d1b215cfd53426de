#pragma once

#include "generators/hero_shot.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tc {

struct EditorState;

// "✦ Quick Hero Shot": four steps (canvas, background, product, blend) that build a new
// document. Fields and loaded pictures stay between openings.
class HeroWizard : public QDialog {
    Q_OBJECT
public:
    // `pickImage` asks for one image file (empty when cancelled).
    HeroWizard(EditorState& state, std::function<QString()> pickImage, QWidget* parent = nullptr);

    // Opens on step 1, everything else as it was left.
    void showHeroWizard();
    void _heroGoStep(int step);
    int step() const { return m_step; }
    HeroSettings& settings() { return m_settings; }
    // Loads a picture into the background (false) or product (true) drop zone; a file that does
    // not decode is ignored.
    bool loadPicture(bool product, const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* canvasStep();
    QWidget* backgroundStep();
    QWidget* productStep();
    QWidget* blendStep();
    void _heroNext();
    void _heroPrev();
    void _heroBuild();
    void showZone(bool product, const QString& name);

    EditorState& m_state;
    std::function<QString()> m_pickImage;
    HeroSettings m_settings;
    int m_step = 1;
    QButtonGroup* m_tabs = nullptr;
    QButtonGroup* m_presets = nullptr;
    QStackedWidget* m_pages = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_bgZone = nullptr;
    QPushButton* m_productZone = nullptr;
    QLabel* m_sizeLabel = nullptr;
    std::function<void()> m_syncSize;
};

} // namespace tc
