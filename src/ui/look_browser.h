#pragma once

#include "imaging/look_library.h"
#include "imaging/look_preview.h"

#include <QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;

namespace tc {

struct EditorState;

// "LUTs — Cinematic Looks": the look grid with search, tabs, favourites and import over a live
// preview of the active layer. Cancel, Escape and closing the window put the pixels back; Apply
// keeps the look. The dialog deletes itself once closed.
class LookBrowser : public QDialog {
    Q_OBJECT
public:
    // Asks for a look file to import; empty when none was chosen.
    using ChooseFile = std::function<QString()>;

    // showLUTBrowser: nothing (and "Select a layer first") without an active pixel layer. The
    // library is loaded on the first opening. `tab` is kept between openings by the caller.
    static LookBrowser* open(EditorState& state, LookLibrary& library, LookTab& tab, ChooseFile choose, QWidget* parent);

    LookPreview& preview() { return *m_preview; }
    // _lutImport of a chosen file.
    void importFile(const QString& path);
    void setTab(LookTab tab);
    void accept() override;
    void reject() override;

private:
    LookBrowser(EditorState& state, LookLibrary& library, LookTab& tab, ChooseFile choose,
                std::unique_ptr<LookPreview> preview, QWidget* parent);
    // _lutRenderGrid.
    void renderGrid();
    void pick(const QString& id);

    EditorState& m_state;
    LookLibrary& m_library;
    LookTab& m_tab;
    ChooseFile m_choose;
    std::unique_ptr<LookPreview> m_preview;
    QImage m_thumbSource; // _lutThumbSrc
    QLineEdit* m_search;
    QButtonGroup* m_tabs;
    QWidget* m_grid;
    QGridLayout* m_gridLayout;
    QSlider* m_intensity;
    QLabel* m_intensityValue;
    QCheckBox* m_before;
};

} // namespace tc
