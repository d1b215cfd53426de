#pragma once

#include "core/composite_cache.h"
#include "core/editor_hooks.h"
#include "core/layer.h"
#include "core/layer_warp.h"
#include "core/selection_record.h"
#include "core/surface.h"

#include <QPointF>
#include <QRegion>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tc {

class PixelVersion;
struct SmartFilterRenders;
struct StyledLayerCache;

// A layer as history records it: every field of the layer, with each surface held as a
// recorded version. Not recorded: the link group and the derived mask cache.
struct LayerSnapshot {
    Layer layer; // surfaces emptied; they live in the versions below
    std::shared_ptr<PixelVersion> canvas, mask, ndOriginal, smartOriginal;
};

struct HistoryEntry {
    QString label;
    std::vector<LayerSnapshot> layers;
    int active = 0;
    int docW = 0, docH = 0;
};

// A guide line: horizontal guides sit at a y, vertical ones at an x (document pixels).
struct Guide {
    enum class Axis { Horizontal, Vertical };
    Axis axis;
    double pos;
};

// The free transform's box on one layer (document coordinates). It belongs to that layer: a
// change of layer, history or tab drops it.
struct TransformState {
    LayerId layer = 0;
    QRectF orig;          // the box at the start
    QRectF box;           // the box now
    double rotation = 0;  // degrees, clockwise, about the box's centre
    std::string handle;   // "", "move", "rotate" or a handle name
    QPointF startMouse;   // the drag's start
    QRectF startBox;
    double startRotation = 0;
};

// One anchor of the pen's path; a smooth anchor has both control points (cp1 incoming, cp2
// outgoing), a corner has none.
struct PenAnchor {
    double x = 0, y = 0;
    struct Handles {
        double cp1x, cp1y, cp2x, cp2y;
    };
    std::optional<Handles> cp;
};

// A parked document (a project tab).
struct ProjectTab {
    QString name = "Untitled";
    QString projectId; // the record auto-save writes this document to; empty until it has one
    QString _projectFile; // the project file this document was loaded from or last saved to
    bool _placeholder = false; // see EditorState::_placeholder
    int docW = 1200, docH = 800;
    std::vector<Layer> layers; // copies share pixels with whoever else holds them
    int activeLayerIdx = 0;
    double zoom = 1, panX = 0, panY = 0;
    QString fgColor = "#ffffff", bgColor = "#000000";
    Surface _beforeSnapshot; // see EditorState::_beforeSnapshot
    // Only on a smart-object source tab: the tab and layer it writes back to when closed.
    // The layer is held by identity: its index changes as layers are added, moved or deleted
    // while the source is being edited.
    struct SmartObjectRef {
        int tabIdx;
        LayerId layer;
    };
    std::optional<SmartObjectRef> _smartObjectRef;
};

// The editor's own clipboard (not the system's): a piece cut out by a selection, or a whole layer.
struct ClipboardContent {
    enum class Kind { SelectionPiece, WholeLayer };
    Kind kind = Kind::WholeLayer;
    Surface pixels;      // selection piece: the selection's bounding box
    double sx = 0, sy = 0; // selection piece: the box's document position
    Layer layer;         // whole layer: its copy
    QString sourceName;
};

// The one editor state: the live document and every editor setting. Feature code adds its
// fields here. Interface thread only.
struct EditorState {
    EditorState();
    ~EditorState();
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    // ---- document ----
    int docW = 1200, docH = 800;
    std::vector<Layer> layers; // index 0 is the top
    int activeLayerIdx = 0;
    std::vector<int> selectedLayerIdxs{0}; // a set, kept in insertion order
    bool _multiSelectMode = false;        // row clicks add and remove, as with Ctrl

    // ---- view ----
    double zoom = 1;
    double panX = 0, panY = 0;
    std::optional<int> _renderScale; // unset (reads as 1) until the first updateCanvasSize
    bool editorShown = false;

    // ---- colours and tools ----
    QString fgColor = "#ffffff", bgColor = "#000000";
    std::string tool = "move";
    double hue = 0, sat = 1, bright = 1;
    // Values of the tool options bar's controls, by control id; unset controls read their
    // defaults (tools/tool_options.h).
    struct OptionValue {
        double slider = 0; // what tools use
        double box = 0;    // what the number box beside it shows (may exceed the slider)
    };
    std::map<std::string, OptionValue, std::less<>> toolOptions;
    double _lastPressure = 1;
    bool _brushPixelMode = false;
    bool _pixelPerfect = false;
    std::string _symmetry = "none";
    bool _pencilGridEnabled = false;
    bool _userPickedTextColor = false;
    // Installed by the tool framework, which owns the tools: carries out setTool with the
    // clean-up of the tool being left. Core code cannot reach the tools any other way.
    std::function<void(const std::string& name)> _toolSwitch;
    // What `status-tool` shows instead of the tool's name (the eyedropper's colour under the
    // pointer); empty: the name. A tool change empties it.
    QString _toolStatus;

    // ---- palette popup ----
    std::string _palSource = "canvas"; // or "layer": what the palette is extracted from
    int _palCount = 6;
    std::vector<QString> _lastPalette; // "#rrggbb", lower case: what save, copy and export use
    // What the grid showed before a saved palette was previewed over it.
    std::optional<std::vector<QString>> _lastPaletteBackup;
    std::vector<QString> _paletteGrid; // the swatches shown; when empty, the message instead
    QString _paletteMessage = QString::fromUtf8("Click \U0001f3a8 to extract");

    // ---- history ----
    std::vector<HistoryEntry> history;
    int historyIdx = -1;
    int maxHistory = 20;

    // ---- selection and gestures ----
    std::optional<Selection> selection;
    int _marchOffset = 0; // the marching ants' phase, 0..9
    bool isPanning = false, isDrawing = false;
    double lastX = 0, lastY = 0, drawStartX = 0, drawStartY = 0;
    std::vector<QPointF> lassoPoints;
    std::optional<QPointF> _lastPaintPoint; // where the last brush, pencil or eraser stroke ended
    std::optional<QPointF> cloneSource, cloneOffset;
    // Quick selection: coverage of the document (Format_Alpha8), its covered pixels' bounding box,
    // and the coverage of the selection it last made (it is forgotten once that is replaced).
    QImage _qsSelectionMask;
    QRect _qsBounds;
    std::shared_ptr<const QImage> _qsProduced;
    bool _qsDrawing = false;
    // Color Range: the picked colour, whether the next document click picks it, and who wants
    // to hear of the pick (the open dialog).
    std::optional<std::array<uint8_t, 3>> colorRangeTarget;
    bool _colorRangePicking = false;
    std::function<void()> _colorRangePicked;
    // Liquify: the pixels of the layer being warped as they were before the warp (held by the
    // layer's identity), and the previous point of the drag.
    struct LiquifyBackup {
        LayerId layer = 0;
        Surface pixels;
    };
    std::optional<LiquifyBackup> _liqBackup;
    std::optional<QPointF> _liqLastPt;
    // Installed by the tool framework: finishes a pending liquify warp and commits an open text
    // editor (recording them) before history moves, the layer list changes or the live document
    // is parked or replaced. Core code cannot reach the tools otherwise.
    std::function<void()> _settlePendingWarp;
    // The pen's path, in document coordinates. It outlives tool changes and documents; only
    // Clear, "→ Selection" and quitting end it.
    std::vector<PenAnchor> penPath;
    bool _penClosed = false;
    bool _penDragging = false;
    int _penDragIdx = -1; // the anchor whose handles the drag pulls out
    std::optional<std::string> currentFilter;
    bool editingMask = false;
    int _reEditLayerIdx = -1;
    // The text layer open in the text editor: compositing leaves it out while its saved
    // visibility stays as it was, so snapshots and saved projects never store it hidden.
    LayerId _textBeingEdited = 0;

    // ---- move tool and free transform ----
    bool _uniformScale = true; // corner handles keep proportions (Shift inverts)
    bool _showHandles = true;
    std::optional<TransformState> transformState;
    // While a gesture reshapes a layer: what is drawn in its place (see LayerWarpPreview).
    std::optional<LayerWarpPreview> _warpPreview;
    // While a move-tool gesture runs, the view draws its visible part straight from the layers
    // rather than refreshing the document-resolution picture on every move.
    bool _liveLayerView = false;
    // The cursor a tool asks for at the pointer ("nwse-resize", "grab", ...); empty: the tool's own.
    std::string _toolCursor;

    // ---- rulers, grid, guides, snapping ----
    bool showRulers = true, showGrid = false;
    int gridSize = 20;
    std::vector<Guide> guides;
    bool snapEnabled = false;
    int snapThreshold = 6;

    // ---- compositing ----
    bool _compositeQueued = false;
    bool _interacting = false;
    QRegion _pendingDirty;
    // A gesture redrew the whole picture, so all of it is drawn on the fast path until the
    // gesture ends; then all of it is drawn again in full.
    bool _fastPicture = false;
    CompositeCache _mainCache; // the picture at document resolution and its reductions
    std::vector<Surface> _tempPool;
    // What the layer-styles renderer keeps between redraws (its own type; created on first use).
    std::shared_ptr<StyledLayerCache> _styleCache;

    // ---- non-destructive editing ----
    int _ndFilterId = 0; // the last smart-filter id given, shared by all layers; it only grows
    // Smart-filter renders running on workers (their library's own type; created on first use).
    std::shared_ptr<SmartFilterRenders> _ndRenders;
    // The picture as it was when the image was opened, for the before/after comparison; null
    // when there is none. Each tab keeps its own (copy-on-write, so parking costs nothing).
    Surface _beforeSnapshot;
    bool _showingBefore = false;

    // ---- files ----
    bool _isDirty = false;
    // The live document's record in the project store; every document has its own.
    QString wsActiveProjectId;
    // The project file the live document was loaded from or last saved to; Save writes there.
    QString _projectFile;
    // The live document is a blank stand-in nobody asked for (the editor shown with nothing open,
    // a saved project that could not be read): never stored until its first edit.
    bool _placeholder = false;
    std::optional<ClipboardContent> _clipboard;
    // The styles clipboard: independent of the layer clipboard, kept until the program quits.
    std::shared_ptr<const LayerStyles> _copiedStyles;
    std::vector<ProjectTab> projects;
    int activeTabIdx = 0;
    int _tabCounter = 1;

    // ---- layer links ----
    int _linkGroupCount = 0;
    std::vector<std::pair<QString, std::vector<QString>>> _linkGroups;

    EditorHooks* hooks;
};

// The interface installs its hooks; `nullptr` restores the silent default.
void setHooks(EditorState& state, EditorHooks* hooks);
void toast(EditorState& state, const QString& message);
void notify(EditorState& state, DocumentChange::Kind kind, QRect dirty = {});

// Makes `name` the current tool. Every tool change goes through here (or the tool framework's
// own setTool), so the tool being left finishes or drops what it has in progress.
void setTool(EditorState& state, const std::string& name);
// The editor state's part of a tool change, run by the tool framework between the old tool's
// deactivation and the new one's activation: the tool, pixel mode, the text-colour flag and
// their announcements.
void _storeTool(EditorState& state, const std::string& name);

Layer* getActiveLayer(EditorState& state);
const Layer* getActiveLayer(const EditorState& state);
// Index of the layer with this identity, or -1 when it is gone.
int layerIndexOf(const EditorState& state, LayerId id);

void _markDirty(EditorState& state);
void _markClean(EditorState& state);

} // namespace tc
