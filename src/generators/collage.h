#pragma once

#include "core/surface.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <vector>

// The auto-collage: pictures arranged by a grid template or packed in full-width rows ("Magic
// Pack"), each cover-fitted into its cell, opened as a new document. Free of widgets.
namespace tc {

struct EditorState;

struct CollageCell {
    double x, y, w, h; // fractions of the canvas
    double rot = 0;    // degrees
};
struct CollageTemplate {
    const char* id;
    const char* name;
    std::span<const CollageCell> cells;
};
std::span<const CollageTemplate> collageTemplates(); // _collageTemplates

enum class CollageMode { Grid, Magic };

struct CollageSettings {
    CollageMode mode = CollageMode::Grid;
    QString templateId = "2x1";
    int width = 1600, height = 1600; // 200..8000
    int gap = 8;                     // 0..60
    QColor background{Qt::white};
    bool rounded = false;
};

// A picture of the list: where it lives and a small copy for the dialog; the full picture is
// decoded only when the collage is made.
struct CollagePicture {
    QString path;
    QString name;
    QSize size;   // the decoded picture's own size
    QImage thumb; // at most kCollageThumbSide on its longer side
};
inline constexpr int kCollageThumbSide = 256;

// A cell of the composed collage in canvas pixels, with the picture it shows.
struct CollagePlacement {
    QRectF rect;
    double rot = 0;
    int picture = 0;
};
// Grid mode: cell i shows picture i modulo the count, inset by gap/2. Magic Pack: full-width rows
// centred vertically in the inner area. Cells under 1 px wide or high are left out.
std::vector<CollagePlacement> collageLayout(const CollageSettings& settings, const std::vector<QSize>& pictures);
// The collage of `pictures` (any sizes; each is cover-fitted) on the settings' canvas, laid out
// by their own `sizes`; a picture missing from the list leaves its cells empty.
Surface composeCollage(const CollageSettings& settings, const std::vector<QSize>& sizes,
                       const std::vector<QImage>& pictures);
// How far below its own size a picture can be decoded for the layout: the largest scale any of
// its cells draws it at, at most 1.
std::vector<double> collageDecodeScales(const std::vector<CollagePlacement>& layout, const std::vector<QSize>& sizes);

inline constexpr const char* kCollageTooFew = "Add at least 2 images";

// "Create Collage": "Add at least 2 images" with fewer than two; otherwise decodes every picture
// on a worker at the size its cells need, composes the collage and opens it in a new tab "Collage
// N" (history "Auto-Collage"), then runs `done`.
void _collageGenerate(EditorState& state, const CollageSettings& settings, const std::vector<CollagePicture>& pictures,
                      std::function<void()> done = {});

} // namespace tc
