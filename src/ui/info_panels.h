#pragma once

#include "selection/saved_selections.h"
#include "ui/document_info.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QVBoxLayout;

namespace tc {

class CanvasView;
class PanelDock;

// The document as a 240 by 150 thumbnail with the visible part framed; a click pans there.
class NavigatorView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kBox{240, 150};
    NavigatorView(EditorState& state, const CanvasView& canvas, QWidget* parent = nullptr);
    void updateNavigator(const Surface& picture);
    // The frame follows zoom, pan and the canvas area's size.
    void viewChanged() { update(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    EditorState& m_state;
    const CanvasView& m_canvas;
    QImage m_thumb;
};

// Red, green, blue and luminance histograms of the displayed picture, 240 by 60.
class HistogramGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kBox{240, 60};
    explicit HistogramGraph(QWidget* parent = nullptr);
    void updateHistogram(const Histograms& h);
    const Histograms& histograms() const { return m_h; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Histograms m_h;
};

// "RGB", "Red", "Green", "Blue" and "Alpha" rows (the last four with 28 by 20 thumbnails), a
// click shows that channel alone; "Save Selection", "Load Selection" and the saved selections.
class ChannelsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kThumb{28, 20};
    ChannelsPanel(EditorState& state, CanvasView& canvas, QWidget* parent = nullptr);
    void updateChannelThumbs(const Surface& picture);
    void _showChannel(const QString& channel);
    void _renderSavedSelections();
    const QImage& thumbnail(Channel c) const { return m_thumbs[size_t(c)]; }
    const QString& activeChannel() const { return m_activeChannel; }
    // The program's saved selections: kept whatever document is shown.
    const SavedSelections& savedSelections() const { return m_savedSelections; }

private:
    void highlight();
    EditorState& m_state;
    CanvasView& m_canvas;
    std::array<QImage, 4> m_thumbs;
    std::array<QLabel*, 4> m_thumbLabels{};
    std::vector<QWidget*> m_rows;
    QListWidget* m_saved;
    QString m_activeChannel = "rgb"; // the highlighted row
    SavedSelections m_savedSelections;
};

// Keeps the navigator, histogram and channel thumbnails up to date from one reduced copy of the
// picture, once per display frame after a redraw, and during a gesture a few times a second.
// Panels that are hidden or collapsed do no work until they are shown again.
class InfoPanels : public QObject {
    Q_OBJECT
public:
    static constexpr int kGestureIntervalMs = 250;
    InfoPanels(EditorState& state, NavigatorView& nav, HistogramGraph& histogram, ChannelsPanel& channels);
    // Which dock shows each display, so that hidden and collapsed ones are skipped.
    void watch(PanelDock* nav, PanelDock* histogram, PanelDock* channels);

    void pictureChanged(QRect docDirty);
    // Brings every shown display up to date now.
    void refresh();

private:
    void schedule();
    EditorState& m_state;
    NavigatorView& m_nav;
    HistogramGraph& m_histogram;
    ChannelsPanel& m_channels;
    std::array<PanelDock*, 3> m_docks{};
    std::array<bool, 3> m_stale{true, true, true};
    InfoPicture m_picture;
    QTimer m_timer;
};

} // namespace tc
