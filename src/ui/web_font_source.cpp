/*
 * Adapts the text engine's font source to the shared font loader by turning a request's weights
 * and italic flag into the loader's axis string.
 */
#include "ui/web_font_source.h"

#include "net/font_loader.h"

#include <QStringList>

#include <algorithm>

namespace tc {

QString fontAxesFor(const FontRequest& request)
{
    std::vector<int> weights = request.weights;
    std::sort(weights.begin(), weights.end());
    // Sorted and deduplicated, so weights {700, 400, 700} become "wght@400;700". An empty list
    // falls back to 400.
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    if (weights.empty())
        weights = {400};
    QStringList tuples;
    if (!request.italics) {
        for (int w : weights)
            tuples << QString::number(w);
        return "wght@" + tuples.join(';');
    }
    for (int italic : {0, 1})
        for (int w : weights)
            tuples << QString("%1,%2").arg(italic).arg(w);
    return "ital,wght@" + tuples.join(';');
}

void WebFontSource::request(const FontRequest& request, std::function<void()> done)
{
    // The loader's success flag is dropped, so done also runs after a failed fetch.
    fontLoader().request(request.family, fontAxesFor(request), nullptr, [done = std::move(done)](bool) {
        if (done)
            done();
    });
}

bool WebFontSource::isSettled(const QString& family) const
{
    const FontLoader& loader = fontLoader();
    // Settled means no more waiting is needed: the family is either loaded or has failed.
    return loader.isLoaded(family) || loader.state(family) == FontLoader::State::Failed;
}

} // namespace tc
