#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <vector>

namespace tc {

// Which faces of a family a feature wants made available.
struct FontRequest {
    QString family;
    std::vector<int> weights{400, 700}; // CSS weights
    bool italics = false;               // the italic faces of those weights as well
};

// Where font families come from. Text is always measured and drawn through Qt's font database:
// a family that is not there yet is drawn in the fallback face. A source makes families
// available (a web-font loader registers the faces it fetches with QFontDatabase) and says when
// a request has ended. Interface thread only.
class FontSource {
public:
    virtual ~FontSource() = default;
    // Asks for the family; `done` runs on the interface thread once the faces are usable or the
    // request has failed, possibly before request() returns. Repeated requests are allowed; a
    // source fetches a family at most once.
    virtual void request(const FontRequest& request, std::function<void()> done);
    // Whether text in `family` can be drawn now as it will be (its face is there, or will never
    // come); false while a fetch is still to come.
    virtual bool isSettled(const QString& family) const
    {
        (void)family;
        return true;
    }
};

// The source in use; by default the installed system families, which need no loading.
FontSource& fontSource();
// Installs a source (kept by the caller); nullptr restores the default.
void setFontSource(FontSource* source);

// The face for measuring and drawing: the family (falling back to the system's sans-serif face
// when it is missing) at the whole pixel size nearest `sizePx`. Glyph outlines and metrics of
// that face are scaled by `scale` to reach `sizePx` exactly. Reentrant.
struct TextFace {
    QFont font;
    double scale = 1;
};
TextFace textFace(const QString& family, double sizePx, bool bold, bool italic);

// The CSS font shorthand of a text: "italic " and "bold " when set, the size in px, the family in
// double quotes, as in: bold 24px "Outfit".
QString textFontString(const QString& family, double sizePx, bool bold, bool italic);

} // namespace tc
