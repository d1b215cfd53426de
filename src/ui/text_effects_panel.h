#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace tc {

struct EditorState;
struct TextEffectsDraft;
class TextTool;

// The "Text Effects" panel ("text-effects-panel") of the side column: fill, outlines, shadows,
// outer glow, 3D extrusion, bevel and inner shadow of the active text layer. It edits a draft;
// nothing changes on the layer until "Apply to Text".
class TextEffectsPanel : public QWidget {
    Q_OBJECT
public:
    TextEffectsPanel(EditorState& state, TextTool& tool, QWidget* parent = nullptr);
    ~TextEffectsPanel() override;
    // Commits an open text, takes the active (or topmost) text layer and shows its effects.
    void showTextFxPanel();
    // Shows or hides the panel, and the dock holding it.
    void setOpen(bool open);
    const TextEffectsDraft& draft() const { return *m_draft; }
    // "Open Text Styler →": the panel closes and the styler opens from the active text layer.
    std::function<void()> openTextStyler;

private:
    // Builds every control again from the draft (after loading, adding, removing, resetting).
    void rebuild();
    void addFillSection(QVBoxLayout* to);
    void addOutlines(QVBoxLayout* to);
    void addShadows(QVBoxLayout* to);
    void addGlowAndDepth(QVBoxLayout* to);

    EditorState& m_state;
    TextTool& m_tool;
    // Held apart: the text records' enumerations clash with the layer styles' in moc's one unit.
    std::unique_ptr<TextEffectsDraft> m_draft;
    QWidget* m_body = nullptr;
};

} // namespace tc
