#pragma once

#include "core/color.h"
#include "core/layer.h"
#include "core/surface.h"
#include "core/tile_backup.h"

#include <QPoint>
#include <QPointF>
#include <QRegion>
#include <QTransform>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

class QPainter;

namespace tc {

struct EditorState;
struct ViewGeometry;

// Mirror painting in pixel mode. "h" copies across the document's horizontal centre line (top to
// bottom), "v" across the vertical one (left to right), "both" adds the diagonal copy.
enum class Symmetry { None, H, V, Both };

struct SymmetryInfo {
    Symmetry value;
    std::string_view name; // the value of EditorState::_symmetry
    std::string_view label;
};

// In the order the pencil's Mirror control lists them.
inline constexpr std::array<SymmetryInfo, 4> kSymmetries{{
    {Symmetry::None, "none", "Off"},
    {Symmetry::H, "h", "\u2194"},
    {Symmetry::V, "v", "\u2195"},
    {Symmetry::Both, "both", "\u2726"},
}};

Symmetry symmetryOf(const EditorState& state);

// The pencil's switches. The options bar reads and writes them through its controls; the
// toggles are the quick switches, which confirm with a toast.
void setPixelPerfect(EditorState& state, bool on);
void togglePixelPerfect(EditorState& state);
void setPencilGrid(EditorState& state, bool on);
void togglePencilGrid(EditorState& state);
void setSymmetry(EditorState& state, Symmetry symmetry);

// How one drawBrush call paints.
struct BrushDab {
    double size = 12; // diameter in the surface's pixels
    double opacity = 1;
    double hardness = 0.8; // 0..1; from 0.5 up the edge is the plain anti-aliased one
    Rgba colour{0, 0, 0, 1.0};
    bool erase = false;
    double pressure = 1; // smooth mode: size x (0.3 + 0.7 p), opacity x p
    bool pixelMode = false;
    bool pixelPerfect = false;
    Symmetry symmetry = Symmetry::None; // pixel mode only
};

// Paints the segment from (x0, y0) to (x1, y1), in the surface's coordinates, and returns the
// area it may have changed. Pixel mode stamps squares along Bresenham's line; `trail` holds the
// pixels stamped so far in the stroke (consecutive segments share their end points) and lets
// pixel-perfect take back an L-shaped corner. Smooth mode's soft dabs lie every 8 % of the size
// along the stroke: `nextDab` is the distance from the segment's start to the next dab (0 at
// the press), and is left as the distance from its end, for the next segment.
QRegion drawBrush(Surface& surface, double x0, double y0, double x1, double y1, const BrushDab& dab,
                  std::vector<QPoint>& trail, double& nextDab);

enum class PaintKind { Brush, Eraser, Pencil };

// A stroke from press to release. Dabs collect at full strength in `buffer` (document
// coordinates); the target is rebuilt from `backup` and the buffer at `opacity`, so a stroke
// never builds up on itself while successive strokes do.
struct BrushStroke {
    PaintKind kind = PaintKind::Brush;
    LayerId layer = 0;   // owns the target
    bool onMask = false; // the target is the layer's mask, else its pixels
    Surface buffer;      // docW x docH, transparent at the press
    TileBackup backup;   // the target's pixels at the press, kept tile by tile as dabs reach them
    double opacity = 1;
    bool erase = false; // merge by removing instead of painting over
    Rgba colour;
    std::vector<QPoint> trail;   // pixel mode: stamped pixels, in order
    double nextDab = 0;          // soft dabs: distance along the path to the next one
    QRect touched;               // target pixels rebuilt so far (layer pixels)
    bool createdPaintLayer = false;
    int activeBefore = 0; // the active layer before a paint layer was created
    std::vector<int> selectedBefore;
};

// Why the active layer cannot take paint (or any tool that writes its pixels), or nothing when
// it can: paint on a hidden layer would not show, and a group header has no pixels.
QString paintRefusal(const EditorState& state);

// A layer whose name begins with "Paint" or "Brush".
bool isPaintLayerName(const QString& name);
// Whether a surface holds picture content: more than 20 of the 625 alpha values sampled from
// its top-left 50 x 50 block (every fourth pixel in row order) are above 10.
bool _looksLikeImage(const Surface& surface);
// The layer a brush or pencil stroke goes to: the active layer, or a new transparent "Paint
// Layer" inserted above it when the active layer holds a picture. -1 without an active layer.
int _ensurePaintLayer(EditorState& state);

// The press: picks target, colour and erase rule, empties the buffer and paints the first dab.
// Nothing when there is nothing to paint on.
std::optional<BrushStroke> beginStroke(EditorState& state, PaintKind kind, QPointF at);
// A drag from `from` to `to` with the size and hardness read now.
void continueStroke(EditorState& state, BrushStroke& stroke, QPointF from, QPointF to);
// The release: one history entry ("Brush", "Erase", "Pencil") when the target changed; a paint
// layer created for a stroke that changed nothing is taken away again.
void endStroke(EditorState& state, BrushStroke& stroke);

// Rebuilds the target from the backup and the buffer inside `docArea` only (confined to the
// selection when there is one), writing the layer in place where history allows, and asks for
// the redraw of what that changes (effects included). Returns the document area redrawn.
QRegion _mergeStrokePreview(EditorState& state, BrushStroke& stroke, const QRegion& docArea);

// The pencil's pixel grid over the document, in the canvas area's coordinates: a line at every
// whole document coordinate, one screen pixel wide, while the pencil is the tool, the grid is on
// and the zoom is at least 4.
void _drawPixelGrid(QPainter& p, const EditorState& state, const ViewGeometry& view);

} // namespace tc
