#pragma once

#include "generators/collage.h"
#include "ui/generator_widgets.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QSpinBox;
class QTabWidget;

namespace tc {

struct EditorState;

// "Auto-Collage" (modal-collage): the picture list with thumbnails, the template gallery or the
// Magic Pack note, the canvas settings and "Create Collage". Each opening starts with an empty
// list in grid mode on the first template.
class CollageDialog : public QDialog {
    Q_OBJECT
public:
    CollageDialog(EditorState& state, GeneratorFiles files, QWidget* parent);

    void showCollage();
    // Decodes the files on a worker and adds those that decode; refreshes once all are handled.
    void addPictures(const QStringList& paths);
    void removePicture(int index);
    void clearPictures();
    void _collageGenerate();

    CollageSettings settings() const;
    const std::vector<CollagePicture>& pictures() const { return m_pictures; }
    QString counterText() const;

signals:
    void picturesChanged();

private:
    QWidget* buildGallery();
    void refresh();
    void choosePictures();

    EditorState& m_state;
    GeneratorFiles m_files;
    std::vector<CollagePicture> m_pictures;

    QLabel* m_counter = nullptr;
    QWidget* m_thumbs = nullptr;
    QGridLayout* m_thumbGrid = nullptr;
    QTabWidget* m_modes = nullptr;
    QButtonGroup* m_templates = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QSpinBox* m_gap = nullptr;
    ColorWell* m_background = nullptr;
    QCheckBox* m_rounded = nullptr;
};

// The File menu's "Auto-Collage…": the window's one dialog, made on first use.
CollageDialog* showCollage(QWidget& window, EditorState& state, const GeneratorFiles& files);

} // namespace tc
