#pragma once

#include "tools/tool.h"

namespace tc::test {

// A pointer event at a document point, as tool tests send them.
inline PointerEvent pointerAt(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier, int64_t timeMs = -1)
{
    PointerEvent e;
    e.docX = x;
    e.docY = y;
    e.modifiers = mods;
    e.timeMs = timeMs;
    return e;
}

} // namespace tc::test
