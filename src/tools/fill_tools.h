#pragma once

#include <QString>

namespace tc {

struct EditorState;

// The fill bucket's tolerances: a pixel joins the fill when its RGB differs from the seed's by at
// most kBucketColorTolerance in sum and its alpha by at most kBucketAlphaTolerance. Comparing
// alpha keeps a click on the empty part of a layer from flooding through its black line art.
inline constexpr int kBucketColorTolerance = 90;
inline constexpr int kBucketAlphaTolerance = 30;

// The fill bucket's press at a document point: the 4-connected region of the active layer's
// pixels around it that matches the pixel there (unpremultiplied) becomes the foreground colour,
// opaque; "Fill Bucket". Not confined to the selection. False, changing nothing, off the layer
// or on a pixel that already is the opaque foreground colour.
bool bucketFill(EditorState& state, double x, double y);

// "#rrggbb" of the composited picture at a document point (a transparent spot reads "#000000").
QString compositeColorAt(EditorState& state, double x, double y);
// The eyedropper's press: inside the document the colour there becomes the foreground colour;
// outside nothing happens (false).
bool eyedropperPick(EditorState& state, double x, double y);
// The eyedropper's hover: inside the document the status line's tool text shows "Eyedropper "
// and the colour under the pointer.
void eyedropperHover(EditorState& state, double x, double y);

} // namespace tc
