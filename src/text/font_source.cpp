/*
 * Holds the process-wide font source, which falls back to a built-in one that reports every
 * request done at once. It also turns a family, size and style into a CSS font string or into a Qt
 * face with a correcting scale.
 */
#include "text/font_source.h"

#include "core/font_spec.h"

#include <atomic>

namespace tc {
namespace {

std::atomic<FontSource*> g_source{nullptr};

} // namespace

void FontSource::request(const FontRequest&, std::function<void()> done)
{
    // Installed families are there already; nothing to fetch.
    if (done)
        done();
}

FontSource& fontSource()
{
    static FontSource system;
    // The atomic pointer lets an install and a read never tear; with nothing installed the
    // built-in source is used.
    FontSource* s = g_source.load();
    return s ? *s : system;
}

void setFontSource(FontSource* source)
{
    g_source.store(source);
}

QString textFontString(const QString& family, double sizePx, bool bold, bool italic)
{
    return QString(italic ? "italic " : "") + (bold ? "bold " : "") + QString::number(sizePx) + "px \"" + family + '"';
}

TextFace textFace(const QString& family, double sizePx, bool bold, bool italic)
{
    FontSpec font;
    font.families = {family, "sans-serif"};
    font.sizePx = sizePx;
    font.weight = bold ? 700 : 400;
    font.italic = italic;
    TextFace face{font.toQFont(), 1.0};
    // The scale makes up the gap to the face's whole pixel size: 24.4 px on a 24 px face gives
    // 24.4 / 24 ≈ 1.0167.
    face.scale = sizePx / face.font.pixelSize();
    return face;
}

} // namespace tc
