// The FX sheet and the look browser: their commands and the stores they keep.
#include "ui/main_window.h"

#include "io/local_store.h"
#include "ui/fx_sheet.h"
#include "ui/look_browser.h"

namespace tc {

void MainWindow::registerLookCommands()
{
    EditorState& s = m_state;
    auto* sheet = new FxSheet(s, m_commands, this);
    addCommand("openFxSheet", "\u2726 FX \u2014 Presets & Effects\u2026", [sheet] { sheet->openSheet(); },
               [this] { return hasDocument(); });

    // Kept while the program runs: the stored lists are read when the browser first opens.
    LookLibrary::Store store{
        [](const QString& key) { return localStore().get(key); },
        [](const QString& key, const QString& value) -> std::optional<QString> {
            if (localStore().set(key, value))
                return std::nullopt;
            return localStore().lastError();
        }};
    auto library = std::make_shared<LookLibrary>(std::move(store));
    auto tab = std::make_shared<LookTab>(LookTab::All);
    addCommand("showLUTBrowser", "LUTs \u2014 Cinematic Looks\u2026", [this, &s, library, tab] {
        LookBrowser::open(s, *library, *tab, [this] {
            const QStringList paths = m_dialogs.open("Import Look", "Look files (*.cube *.3dl)", false);
            return paths.isEmpty() ? QString() : paths.front();
        }, this);
    }, [this] { return hasDocument(); });
}

} // namespace tc
