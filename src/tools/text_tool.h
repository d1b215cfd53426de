#pragma once

#include "core/layer.h"
#include "text/text_data.h"
#include "tools/tool.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tc {

// The text options of the options bar: what the next commit renders with.
struct TextToolOptions {
    QString font = "Outfit";
    double size = 24; // document px, 6 to 800
    bool bold = false, italic = false, underline = false, strikethrough = false;
    QString color = "#ffffff";
    TextAlignment align = TextAlignment::Left;
    double lineHeight = 130; // percent
    double spacing = 0;      // px
    double stroke = 0;
    QString strokeColor = "#000000";
    double shadow = 0; // blur px
    QString shadowColor = "#000000";
    TextWarp warp = TextWarp::None;
    double warpAmount = 50;
    bool vertical = false;
    bool operator==(const TextToolOptions&) const = default;
};

// The open text editor: where it sits in the document, what it edits and what has been typed.
// The layer being re-edited is held by identity; 0 for a new text.
struct TextEditSession {
    LayerId layer = 0;
    QPointF at; // document point of the editor's top-left, where the glyphs start
    std::optional<TextBox> box; // paragraph text wraps inside it
    QString text;
    std::shared_ptr<const TextData> record; // the re-edited layer's record when the editor opened
    bool waitingForFont = false; // committed, waiting for the family's face
};

// Whether a commit may wait for the family's face to arrive (Enter, a click elsewhere), or must
// happen now (tool switch, undo, tab switch, a command).
enum class CommitWait { ForFont, No };

// The text tool: a click makes point text, a drag a paragraph box, a click on a text layer opens
// it again. Editing itself happens in the interface's editor widget, which mirrors the session
// (observer) and feeds typed text back through setText. Commit renders through the text engine
// and records one entry. Interface thread only.
class TextTool : public Tool {
public:
    static constexpr int kFontWaitMs = 5000;

    TextTool();
    ~TextTool() override;

    PressResult press(EditorState& state, const PointerEvent& e) override;
    void drag(EditorState& state, const PointerEvent& e) override;
    void release(EditorState& state, const PointerEvent& e) override;
    void doubleClick(EditorState& state, const PointerEvent& e) override;
    void deactivate(EditorState& state) override;
    void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const override;

    const std::optional<TextEditSession>& session() const { return m_session; }
    // Changes whenever an editor opens, so a widget can tell a new session from the same one.
    int serial() const { return m_sessionSerial; }
    void setText(const QString& text);
    void setBox(const TextBox& box);
    // _createTextInput: opens the editor (closing any other) at a document point.
    void openEditor(EditorState& state, QPointF at, LayerId layer, const QString& text, std::optional<TextBox> box);
    // Re-editing, the same from every entry point: snaps an off-canvas layer back, loads the
    // options from its record, hides it while editing and opens the editor on it.
    void openLayer(EditorState& state, int index);
    // _commitActiveText; runs once per editor.
    void commit(EditorState& state, CommitWait wait);
    void cancel(EditorState& state);

    const TextToolOptions& options() const { return m_options; }
    // Every change restyles the open editor; nothing is rendered until commit.
    void setOptions(EditorState& state, const TextToolOptions& options);
    // The background-fill setting for the text being edited (`_activeBgFill`).
    const std::optional<TextBackground>& bgFill() const { return m_bgFill; }
    void setBgFill(std::optional<TextBackground> fill) { m_bgFill = std::move(fill); }
    // The foreground colour changed elsewhere: an open editor takes it as its text colour.
    void foregroundChanged(EditorState& state);

    // The interface's editor widget follows the session: called when it opens, closes or its
    // styling changes.
    std::function<void()> onSessionChanged;
    // How long a commit waits for a family that is still loading (tests shorten it).
    void setFontWaitMs(int ms) { m_fontWaitMs = ms; }

private:
    void finishCommit(EditorState& state);
    void closeSession(EditorState& state);
    void changed();

    TextToolOptions m_options;
    std::optional<TextBackground> m_bgFill;
    std::optional<TextEditSession> m_session;
    int m_sessionSerial = 0; // tells a late font arrival which editor it was for
    std::unique_ptr<QTimer> m_fontWait;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // tells late callbacks the tool is gone
    int m_fontWaitMs = kFontWaitMs;
    // Drag-to-create.
    bool m_dragging = false;
    QPointF m_start, m_now;
};

// The text tool among the tools a controller owns (created if needed).
class ToolController;
TextTool* textTool(ToolController& tools);

// The contrast colour for a new text under a document point: "#000000" over light or fully
// transparent areas, "#ffffff" over dark ones. Reads the cached composite.
QString _sampleBgColor(EditorState& state, double x, double y);

// The text layer the options act on: the layer being re-edited, else the active one when it is
// a text layer; -1 when there is none.
int textTargetLayer(const EditorState& state, const TextTool& tool);
// The active text layer, else the topmost one, made active and the only selected layer; -1
// without any text layer.
int activeOrTopTextLayer(EditorState& state);

// _applyWarpLive: writes the options' warp into the active (or topmost) text layer and renders it
// again. A slider drag passes Record::No for its movements and Record::Yes on release.
enum class RecordWarp { No, Yes };
void _applyWarpLive(EditorState& state, TextTool& tool, RecordWarp record);

} // namespace tc
