#pragma once

#include "core/background_task.h"
#include "core/layer.h"

#include <QString>

#include <vector>

namespace tc {

struct EditorState;

// Resets the render scale to 2 and announces the new document size, then updateTransform.
void updateCanvasSize(EditorState& state);
// Announces zoom and pan and adapts the render scale: the zoom rounded up, clamped to 2..4,
// applied 100 ms after the last change.
void updateTransform(EditorState& state);
// The render-scale timer fired: the scale follows the zoom. Only export supersampling reads it,
// so nothing is redrawn.
void onRenderScaleTimer(EditorState& state);
// Device pixels per document pixel of the document surface (1 until first sized).
int renderScale(const EditorState& state);

void zoomIn(EditorState& state);
void zoomOut(EditorState& state);
void zoom100(EditorState& state);
void zoomFit(EditorState& state);
inline constexpr double kMinZoom = 0.05;
inline constexpr double kMaxZoom = 32;

enum class NewDocBackground { White, Black, Transparent };

inline constexpr int kMaxNewDocSide = 8000;

// The New Document dialog's fields as typed: empty, zero or unreadable sizes take 1200 x 800;
// other values are clamped to 1..kMaxNewDocSide, and the clamping is reported.
struct NewDocFields {
    QString width = "1920";
    QString height = "1080";
    NewDocBackground background = NewDocBackground::White;
};

struct NewDocPreset {
    const char* label;
    int width, height;
};
inline constexpr NewDocPreset kNewDocPresets[] = {
    {"HD 1920\u00d71080", 1920, 1080},   {"720p 1280\u00d7720", 1280, 720},
    {"Square 1080\u00d71080", 1080, 1080}, {"Story 1080\u00d71920", 1080, 1920},
    {"YouTube Thumbnail", 1280, 720},      {"Facebook Post", 1200, 630},
    {"Instagram Post", 1080, 1350},        {"Twitter Banner", 1500, 500},
    {"Letter 8.5\u00d711\"", 2550, 3300},  {"A4", 2480, 3508},
    {"Poster 3000\u00d73000", 3000, 3000}, {"Small 800\u00d7600", 800, 600},
};

// A layer of w x h filled with one premultiplied colour, reporting its progress: how blank pages
// are made on a worker.
Layer _filledLayer(const QString& name, int w, int h, uint32_t argb, TaskProgress& progress);

// The Create button of the New Document dialog: a new document in a new tab.
void createNewDoc(EditorState& state, const NewDocFields& fields);
// Shows the editor; with no layers it makes a white "Background" document first, a placeholder
// that is not stored until edited.
void launchEditor(EditorState& state);

// Every way a document comes to be (new, open, load, restore, generators) replaces the live one
// through this sequence.
struct DocumentReplacement {
    int docW = 0, docH = 0;
    std::vector<Layer> layers;
    int activeLayerIdx = 0;
    bool clearSelection = true;
    QString historyLabel;
};
void replaceDocument(EditorState& state, DocumentReplacement replacement);
// What a tool left unfinished on the document being replaced goes with it: a polygon being
// drawn, the point a Shift-click would draw a line from.
void _dropUnfinishedGestures(EditorState& state);

} // namespace tc
