#pragma once

#include "core/layer_arrange.h"

#include <QFrame>

class QPushButton;

namespace tc {

struct EditorState;
class CommandRegistry;

// The "Distribute & Align" pop-up: the primary axis, the cross-axis alignment and the spacing
// mode, one choice per row, kept for the whole run, and "Apply to Selected Layers". It floats in
// the window 6 pixels below its button and closes on any press outside it and the button.
class DistributeAlignPopup : public QFrame {
    Q_OBJECT
public:
    DistributeAlignPopup(const CommandRegistry& commands, QPushButton* button, QWidget* parent);
    ~DistributeAlignPopup() override;

    void _toggleDA();
    // Marks `choice` as chosen in its row ("axis", "align" or "spacing").
    void _daSelect(const QString& row, const QString& choice);
    const DistributeAlignOptions& options() const { return m_options; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void place();
    QPushButton* m_button;
    DistributeAlignOptions m_options;
};

// The move tool's options: uniform or free corner scaling, free transform and perspective,
// the six alignments, the row, column and grid arrangements (the last one pressed stays
// highlighted) and the Distribute & Align pop-up. Registers the commands only it can run.
class MoveOptions : public QWidget {
    Q_OBJECT
public:
    MoveOptions(EditorState& state, CommandRegistry& commands, QWidget* popupParent);
    DistributeAlignPopup* popup() const { return m_popup; }
    void refresh();

private:
    EditorState& m_state;
    QPushButton* m_uniform = nullptr;
    DistributeAlignPopup* m_popup = nullptr;
};

} // namespace tc
