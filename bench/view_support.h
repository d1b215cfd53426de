#pragma once

#include "core/compositing.h"
#include "core/editor_state.h"
#include "ui/canvas_view.h"

#include <QPixmap>

namespace tc::bench {

// What the main window does with the model's announcements that concern the view: redraws
// reach the view, and a requested frame runs at the next paint.
class ViewHooks : public EditorHooks {
public:
    explicit ViewHooks(CanvasView*& view) : m_view(view) {}
    void changed(const DocumentChange& change) override
    {
        if (!m_view)
            return;
        if (change.kind == DocumentChange::Kind::Canvas)
            m_view->pictureChanged(change.dirty);
        else if (change.kind == DocumentChange::Kind::CanvasSize)
            m_view->sizeChanged();
        else if (change.kind == DocumentChange::Kind::View)
            m_view->viewChanged();
    }

private:
    CanvasView*& m_view;
};

// One display frame: the pending composite, then the view's repaint.
inline void paintFrame(EditorState& state, CanvasView& view)
{
    static QPixmap frame(1400, 900);
    if (state._compositeQueued)
        _doComposite(state);
    view.render(&frame);
}

} // namespace tc::bench
