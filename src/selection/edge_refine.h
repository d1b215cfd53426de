#pragma once

#include <QImage>
#include <QRect>

#include <functional>

namespace tc {

class Surface;

// Colour-aware refinement of a coverage mask's edge band, the pixels within `radius` of an edge
// (their (2r + 1)-square window holds both covered and uncovered pixels). Each band pixel takes
// the coverage given by where its colour lies between the mean colours of the sure inside and
// sure outside pixels within 2r: the edge moves onto the nearest colour boundary, and blended
// colours (hair, soft edges) get partial coverage. Where the two sides look alike the coverage
// stays; pixels farther from any edge keep theirs exactly. `readPicture(r)` returns the picture
// inside `r` (mask coordinates) as a surface of r's size; it may be called from several threads.
void refineEdgeByColour(QImage& mask, const std::function<Surface(QRect)>& readPicture, int radius);

} // namespace tc
