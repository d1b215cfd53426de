#pragma once

#include <QImage>
#include <QString>

namespace tc {

struct EditorState;
struct WcLayout;
struct WcStyle;

inline constexpr const char* kWcNothingPlaced = "Generate a cloud first";
inline constexpr const char* kWcExportName = "wordcloud.png";

// Writes the layout drawn at twice its size as a PNG file at `path`.
void _wcExport(EditorState& state, const WcLayout& layout, const WcStyle& style, const QString& path);
// The preview as a new document of its size, in a new tab "WordCloud N".
void _wcNewDoc(EditorState& state, const QImage& preview);
// The preview, fitted into the document and centred, as a layer "Word Cloud" at the bottom of
// the stack; without a document, a new document instead.
void _wcAddLayer(EditorState& state, const QImage& preview);

} // namespace tc
