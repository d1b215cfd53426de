#pragma once

#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

namespace tc {

// An icon by its freedesktop name: the desktop's icon theme when it has one, else the bundled
// copy (resources/icons, from a freely licensed theme), drawn in the interface's text colour
// and, on checked buttons, in the highlighted-text colour.
QIcon themeIcon(const QString& name);

// Gives the interface's buttons their icons, by object name from one table: tools, layer
// commands, zoom, undo and redo, colours, palette and tabs. A button the table does not name keeps
// its text.
void applyInterfaceIcons(QWidget* root);

// The one close button of the interface (tabs, saved palettes): a small flat cross.
QToolButton* makeCloseButton(const QString& tooltip, QWidget* parent = nullptr);

} // namespace tc
