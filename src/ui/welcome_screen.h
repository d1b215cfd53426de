#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace tc {

struct EditorState;

// The first screen: the recent projects as cards with thumbnails and ages, "New Project",
// "Open", and opening an image dropped on it.
class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeScreen(EditorState& state, QWidget* parent = nullptr);
    // wsRenderGrid: rebuilds the cards from the recent list.
    void renderGrid();

signals:
    void openImageRequested(); // "Open": the editor's own image chooser
    void projectOpened();

protected:
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void wsNewProjectPrompt();
    void showCardMenu(int index, QPoint globalPos);
    void openCard(int index);

    EditorState& m_state;
    QListWidget* m_grid;
    QWidget* m_empty;
    QLabel* m_dropOverlay;
    int m_dragDepth = 0;
};

} // namespace tc
