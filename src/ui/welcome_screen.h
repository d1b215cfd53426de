#pragma once

#include <QWidget>

class QLabel;

namespace tc {

struct EditorState;
class ProjectCards;

// The first screen: the recent projects as cards with thumbnails and ages, "New Project",
// "Open", and opening an image dropped on it.
class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeScreen(EditorState& state, QWidget* parent = nullptr);
    // wsRenderGrid: rebuilds the cards from the recent list.
    void renderGrid();
    // "All projects…": every stored project, with the card menu.
    void showAllProjects();
    ProjectCards* grid() const { return m_grid; }

signals:
    void openRequested(); // "Open": the window's chooser for images and projects

protected:
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void wsNewProjectPrompt();
    void openCard(const QString& id);

    EditorState& m_state;
    ProjectCards* m_grid;
    QWidget* m_empty;
    QLabel* m_dropOverlay;
    int m_dragDepth = 0;
};

} // namespace tc
