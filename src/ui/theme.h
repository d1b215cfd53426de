#pragma once

class QApplication;
class QColor;
class QPixmap;

namespace tc {

// Whether the desktop asks for dark interfaces: TINCTORA_THEME ("dark" or "light") first, then
// the freedesktop appearance setting, then GTK_THEME, then the platform palette.
bool systemPrefersDark();

// The interface's icons and style sheet in Qt's resource system; applyTheme and the main window
// call it, so widgets find them with or without a theme.
void registerUiResources();

// The interface's style, palette (light or dark, following the system), style sheet and icon.
void applyTheme(QApplication& app);

// A thumbnail with a thin frame just inside its edge, so that a white picture on a white
// ground still shows its extent.
QPixmap framedThumbnail(QPixmap picture, const QColor& frame);

} // namespace tc
