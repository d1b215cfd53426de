#pragma once

#include "generators/latest_job.h"
#include "generators/mockup.h"
#include "ui/generator_widgets.h"

#include <QDialog>
#include <QIcon>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QTabBar;
class QToolButton;

namespace tc {

struct EditorState;

// "Mockup Generator" (modal-mockup): the picture, a gallery of the tab's templates drawn with it
// (on a worker), the background and shadow, and "Create Mockup". Built once and kept, so the tab,
// template and picture last between openings.
class MockupDialog : public QDialog {
    Q_OBJECT
public:
    MockupDialog(EditorState& state, GeneratorFiles files, QWidget* parent);

    void showMockup();
    void _mockupTab(const QString& tab);
    void _mockupLoadImg(const QString& path);
    void _mockupGenerate();

    MockupSettings settings() const;
    const QImage& picture() const { return m_picture; }
    QString pictureLabel() const;
    QString selectedTemplate() const { return m_template; }
    bool galleryDrawing() const { return m_job.pending(); }

signals:
    void galleryShown();

private:
    void drawGallery();
    void showGallery(const std::vector<QImage>& drawings);
    void chooseImage();

    EditorState& m_state;
    GeneratorFiles m_files;
    LatestJob m_job{this};
    QString m_tab = "device";
    QString m_template = "iphone";
    QImage m_picture;      // at most 1600 px, with its alpha
    QImage m_galleryImage; // a small copy for the gallery
    QString m_fileName;

    QLabel* m_label = nullptr;
    QTabBar* m_tabs = nullptr;
    QWidget* m_gallery = nullptr;
    QGridLayout* m_galleryGrid = nullptr;
    QButtonGroup* m_entries = nullptr;
    ColorWell* m_background = nullptr;
    QCheckBox* m_shadow = nullptr;
};

// The File menu's "Mockup Generator…": the window's one dialog, made on first use.
MockupDialog* showMockup(QWidget& window, EditorState& state, const GeneratorFiles& files);

} // namespace tc
