// The creative generators' commands: each opens its dialog, which produces the document or layer.
#include "ui/main_window.h"

#include "ui/ascii_mosaic_dialog.h"
#include "ui/collage_dialog.h"
#include "ui/mockup_dialog.h"
#include "ui/pattern_maker_dialog.h"
#include "ui/hero_wizard.h"
#include "ui/text_styler_dialog.h"

namespace tc {

void MainWindow::registerGeneratorCommands()
{
    // The generator commands pass `{}` where the filter commands pass an enabling predicate.
    m_commands.add(Command{"showTextStyler", QString::fromUtf8("Text Styler\u2026"), [this] { showTextStyler(); }, {}});
    // The dialogs ask through the window's file dialogs, so tests' fixed answers reach them too.
    const GeneratorFiles files{
        [this](const QString& title, const QString& filter, bool multiple) { return m_dialogs.open(title, filter, multiple); },
        [this](const QString& title, const QString& proposed, const QString& filter) {
            return m_dialogs.save(title, proposed, filter);
        }};
    m_commands.add(Command{"showCollage", QString::fromUtf8("Auto-Collage\u2026"),
                           [this, files] { showCollage(*this, m_state, files); }, {}});
    m_commands.add(Command{"showMockup", QString::fromUtf8("Mockup Generator\u2026"),
                           [this, files] { showMockup(*this, m_state, files); }, {}});
    m_commands.add(Command{"showPatternMaker", QString::fromUtf8("Pattern Maker\u2026"),
                           [this, files] { showPatternMaker(*this, m_state, files); }, {}});
    m_commands.add(Command{"showAsciiMosaic", QString::fromUtf8("ASCII Mosaic\u2026"),
                           [this, files] { showAsciiMosaic(*this, m_state, files); }, {}});
    // Also from the welcome screen: it builds its own document.
    m_commands.add(Command{"showHeroWizard", QString::fromUtf8("Quick Hero Shot\u2026"), [this] { showHeroWizard(); }, {}});
}

void MainWindow::showHeroWizard()
{
    // The wizard is created on first use and reused; its image chooser asks for a single file.
    if (!m_heroWizard) {
        m_heroWizard = new HeroWizard(m_state, [this] {
            const QStringList paths = m_dialogs.open("Choose Image", "Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)", false);
            // The first path of the selection, or an empty string when none was picked.
            return paths.isEmpty() ? QString() : paths.front();
        }, this);
    }
    m_heroWizard->showHeroWizard();
}

void MainWindow::showTextStyler(bool fromActiveTextLayer)
{
    // The styler is created once; its open adapter allows one file and reduces the result to that
    // path or an empty string.
    if (!m_textStyler) {
        TextStylerDialog::Files files;
        files.open = [this](const QString& title, const QString& filter) {
            const QStringList paths = m_dialogs.open(title, filter, false);
            return paths.isEmpty() ? QString() : paths.front();
        };
        files.save = [this](const QString& title, const QString& proposed, const QString& filter) {
            return m_dialogs.save(title, proposed, filter);
        };
        m_textStyler = new TextStylerDialog(m_state, std::move(files), this);
    }
    // Prepared on every showing with the caller's flag, before it opens.
    m_textStyler->prepare(fromActiveTextLayer);
    m_textStyler->open();
}

} // namespace tc
