#pragma once

#include "text/font_source.h"

namespace tc {

// Serves the text engine's font requests from the shared web-font loader: families the program
// or the system provides complete at once; web families are fetched once and then drawn in
// their own faces. Installed by the main window for its lifetime.
class WebFontSource : public FontSource {
public:
    void request(const FontRequest& request, std::function<void()> done) override;
    bool isSettled(const QString& family) const override;
};

// The loader's axis list for a request: "wght@400;700", or with italics
// "ital,wght@0,400;0,700;1,400;1,700".
QString fontAxesFor(const FontRequest& request);

} // namespace tc
