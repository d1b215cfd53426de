#pragma once

#include <Qt>
#include <QPointF>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class QPainter;

namespace tc {

struct EditorState;
struct ViewGeometry;

// A pointer event as tools see it: document coordinates, never a widget event, so tests drive
// tools with plain event lists.
struct PointerEvent {
    double docX = 0, docY = 0;
    Qt::MouseButton button = Qt::LeftButton; // the button pressed or released
    Qt::MouseButtons buttons = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    double pressure = 1; // a stylus's pressure, 1 for mice and touches
    bool stylus = false;
    bool touch = false;
    int64_t timeMs = -1; // when the event happened (monotonic); -1: the tool reads the clock

    QPointF doc() const { return QPointF(docX, docY); }
};

// A key as tools see it: a Qt::Key code and the modifiers held, never a widget event.
struct KeyEvent {
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool autoRepeat = false;
};

// What a press did: most gestures continue until the release; some are complete at once.
enum class PressResult { Continue, Done };

// One tool. The controller calls press, drag, release in gesture order (drag only between a
// press that continued and its release), hover for moves without a press.
class Tool {
public:
    virtual ~Tool() = default;
    virtual PressResult press(EditorState& state, const PointerEvent& e) = 0;
    virtual void drag(EditorState& state, const PointerEvent& e) { (void)state, (void)e; }
    virtual void release(EditorState& state, const PointerEvent& e) { (void)state, (void)e; }
    virtual void hover(EditorState& state, const PointerEvent& e) { (void)state, (void)e; }
    virtual void doubleClick(EditorState& state, const PointerEvent& e) { (void)state, (void)e; }
    // Keys reach the current tool before the editor's shortcuts (Enter applies, Escape cancels
    // what the tool has open); true when the tool used the key, which then goes no further.
    virtual bool keyPress(EditorState& state, const KeyEvent& e) { (void)state, (void)e; return false; }
    virtual bool keyRelease(EditorState& state, const KeyEvent& e) { (void)state, (void)e; return false; }
    // The tool became current, or stops being current.
    virtual void activate(EditorState& state) { (void)state; }
    virtual void deactivate(EditorState& state) { (void)state; }
    // Previews drawn over the document (screen coordinates through `view`).
    virtual void paintOverlay(QPainter& p, const EditorState& state, const ViewGeometry& view) const
    {
        (void)p, (void)state, (void)view;
    }
};

enum class ToolCursor { Move, Crosshair, Brush, TextBeam, ZoomIn, OpenHand, Arrow };

// One row of the tool table, from which the toolbar, the tool keys and the command palette are
// built. A tool is listed once its behaviour works.
struct ToolInfo {
    std::string_view id;
    std::string_view tooltip;
    char key; // 0: no key
    std::string_view optionsGroup;
    ToolCursor cursor;
    int section; // toolbar sections are separated by a gap
    bool inToolbar;
    std::unique_ptr<Tool> (*make)();
};

std::span<const ToolInfo> toolTable();
const ToolInfo* findTool(std::string_view id);
const ToolInfo* toolForKey(char upperCaseKey);

} // namespace tc
