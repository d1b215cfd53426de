// The fill bucket and the eyedropper: tools whose press is the whole gesture.
#include "tools/fill_tools.h"

#include "core/compositing.h"
#include "core/editor_state.h"
#include "core/history.h"
#include "core/parallel.h"
#include "tools/layer_drawing.h"
#include "tools/tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tc {
namespace {

// Whether a premultiplied pixel joins a fill seeded on `seed`. Most pixels of a fill region are
// the seed's exact word, and opaque ones need no unpremultiplying.
class BucketMatch {
public:
    explicit BucketMatch(uint32_t seed) : m_word(seed)
    {
        unpremultiply(seed, m_rgba);
    }

    bool operator()(uint32_t p) const
    {
        if (p == m_word)
            return true;
        const int a = int(alphaOf(p));
        if (std::abs(a - m_rgba[3]) > kBucketAlphaTolerance)
            return false;
        uint8_t c[4];
        if (a == 255) {
            c[0] = uint8_t(redOf(p)), c[1] = uint8_t(greenOf(p)), c[2] = uint8_t(blueOf(p));
        } else {
            unpremultiply(p, c);
        }
        return std::abs(c[0] - m_rgba[0]) + std::abs(c[1] - m_rgba[1]) + std::abs(c[2] - m_rgba[2]) <=
               kBucketColorTolerance;
    }

private:
    uint32_t m_word;
    uint8_t m_rgba[4];
};

// Marks of the fill map, one byte per layer pixel.
enum : uint8_t { kRefused = 0, kJoins = 1, kFilled = 2 };
using FillMap = std::unique_ptr<uint8_t[]>;

// The first index from `i` on (below `end`) whose mark is not kJoins, eight marks at a time.
int runEnd(const uint8_t* marks, int i, int end)
{
    constexpr uint64_t kAllJoin = 0x0101010101010101ull;
    for (uint64_t v; i + 8 <= end; i += 8) {
        std::memcpy(&v, marks + i, 8);
        if (v != kAllJoin)
            break;
    }
    while (i < end && marks[i] == kJoins)
        ++i;
    return i;
}

// The 4-connected region around (sx, sy) that `match` accepts. The layer is read once, in
// parallel, into the map (joins or not); then a scanline fill runs over the map alone: each popped
// seed grows into the widest run of its row, then seeds one point per joining run above and
// below. Returns the region's bounding box; its pixels are marked kFilled.
QRect floodRegion(const Surface& surface, int sx, int sy, const BucketMatch& match, FillMap& map)
{
    const int w = surface.width(), h = surface.height();
    map.reset(new uint8_t[size_t(w) * size_t(h)]); // every mark is written below
    parallelFor(0, h, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const uint32_t* row = surface.row(r);
            uint8_t* marks = map.get() + size_t(r) * w;
            for (int i = 0; i < w; ++i)
                marks[i] = match(row[i]) ? kJoins : kRefused;
        }
    }, 64);
    int x0 = sx, x1 = sx, y0 = sy, y1 = sy;
    std::vector<std::pair<int, int>> stack{{sx, sy}};
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        uint8_t* marks = map.get() + size_t(y) * w;
        if (marks[x] != kJoins)
            continue;
        int left = x;
        while (left > 0 && marks[left - 1] == kJoins)
            --left;
        const int right = runEnd(marks, x, w) - 1;
        std::fill(marks + left, marks + right + 1, uint8_t(kFilled));
        x0 = std::min(x0, left), x1 = std::max(x1, right), y0 = std::min(y0, y), y1 = std::max(y1, y);
        for (const int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const uint8_t* next = map.get() + size_t(ny) * w;
            // One seed at the start of each joining run.
            for (int i = left; i <= right;) {
                const void* found = std::memchr(next + i, kJoins, size_t(right + 1 - i));
                if (!found)
                    break;
                i = int(static_cast<const uint8_t*>(found) - next);
                stack.emplace_back(i, ny);
                i = runEnd(next, i, right + 1);
            }
        }
    }
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

bool insideDocument(const EditorState& state, double x, double y)
{
    return x >= 0 && y >= 0 && x < state.docW && y < state.docH;
}

class FillBucketTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        bucketFill(state, e.docX, e.docY);
        return PressResult::Done;
    }
};

class EyedropperTool : public Tool {
public:
    PressResult press(EditorState& state, const PointerEvent& e) override
    {
        eyedropperPick(state, e.docX, e.docY);
        return PressResult::Done;
    }
    void hover(EditorState& state, const PointerEvent& e) override { eyedropperHover(state, e.docX, e.docY); }
};

} // namespace

bool bucketFill(EditorState& state, double x, double y)
{
    Layer* layer = drawableLayer(state);
    if (!layer)
        return false;
    const QPointF at = documentToLayerTransform(*layer).map(QPointF(x, y));
    if (!std::isfinite(at.x()) || !std::isfinite(at.y()))
        return false;
    const QPoint seed(int(std::floor(at.x())), int(std::floor(at.y())));
    Surface& canvas = layer->canvas;
    if (!canvas.rect().contains(seed))
        return false;
    const Rgba fg = workingColor(state.fgColor);
    const uint32_t fill = packArgb(255, fg.r, fg.g, fg.b);
    const uint32_t seedWord = canvas.pixel(seed.x(), seed.y());
    if (seedWord == fill)
        return false;
    FillMap map;
    const QRect area = floodRegion(canvas, seed.x(), seed.y(), BucketMatch(seedWord), map);
    uint32_t* base = writableLayerPixels(state, canvas, area);
    const int stride = canvas.stride(), w = canvas.width();
    parallelFor(area.top(), area.bottom() + 1, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            uint32_t* dst = base + size_t(r) * stride;
            const uint8_t* marks = map.get() + size_t(r) * w;
            for (int i = area.left(); i <= area.right(); ++i)
                if (marks[i] == kFilled)
                    dst[i] = fill;
        }
    }, 64);
    finishLayerDrawing(state, *layer, area, "Fill Bucket");
    return true;
}

QString compositeColorAt(EditorState& state, double x, double y)
{
    const auto px = _readMainPixel(state, std::floor(x), std::floor(y));
    return rgbToHex(px[0], px[1], px[2]);
}

bool eyedropperPick(EditorState& state, double x, double y)
{
    if (!insideDocument(state, x, y))
        return false;
    setFgColor(state, compositeColorAt(state, x, y));
    return true;
}

void eyedropperHover(EditorState& state, double x, double y)
{
    if (!insideDocument(state, x, y))
        return;
    const QString text = "Eyedropper " + compositeColorAt(state, x, y);
    if (text == state._toolStatus)
        return;
    state._toolStatus = text;
    notify(state, DocumentChange::Kind::ToolStatus);
}

std::unique_ptr<Tool> makeFillBucketTool()
{
    return std::make_unique<FillBucketTool>();
}

std::unique_ptr<Tool> makeEyedropperTool()
{
    return std::make_unique<EyedropperTool>();
}

} // namespace tc
