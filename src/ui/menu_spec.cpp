/*
 * Static tables describe the menu bar's seven menus and the canvas context menu as rows of command
 * ids, separators and captions, and this code turns those rows into Qt actions. fillMenu skips any
 * id the CommandRegistry does not know, so a table may list commands that are not registered and
 * they simply do not appear. buildMenuBar clears the bar and fills one QMenu per table, while
 * menuPaths and menuLabels read the same tables and the built menus back as text. Each action
 * keeps a reference to the registry, runs its command through it and asks it again for the enabled
 * state each time the menu opens, so the registry must outlive the menus.
 */
#include "ui/menu_spec.h"

#include "ui/command_registry.h"
#include "ui/key_map.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tc {
namespace {

using K = MenuEntry::Kind;
// Row builders: a null label means fillMenu and menuPaths use the command's own label, and accent
// rows get the "accent" tone property.
constexpr MenuEntry sep{K::Separator, ""};
constexpr MenuEntry cmd(const char* id, const char* label = nullptr) { return {K::Command, id, label}; }
constexpr MenuEntry accent(const char* id) { return {K::Command, id, nullptr, true}; }
constexpr MenuEntry caption(const char* text) { return {K::Caption, text}; }

constexpr MenuEntry kFile[] = {
    cmd("newDoc"), cmd("openFile"), cmd("placeImage"), sep,
    accent("showHeroWizard"), accent("showCollage"), accent("showMockup"), accent("showWordCloud"),
    accent("showPatternMaker"), accent("showAsciiMosaic"), accent("showTextStyler"), sep,
    cmd("saveProject"), cmd("saveProjectAs"), cmd("loadProject"), cmd("allProjects"), sep,
    cmd("showExport"), cmd("quickExport"), sep,
    caption("Import / Export Other Formats"), cmd("importPSD"), cmd("importSVG"), cmd("importTIFF"), cmd("openRAW"),
    cmd("exportAsPSD"), cmd("exportAsSVG"), cmd("exportAsTIFF"), sep,
    cmd("backToLanding"),
};

constexpr MenuEntry kEdit[] = {
    cmd("undo"), cmd("redo"), sep,
    cmd("ctxCut"), cmd("ctxCopy"), cmd("ctxPaste"), sep,
    cmd("clearSelection"), cmd("selectAll"), cmd("featherSelection"), sep,
    cmd("fillSelection"), cmd("patternFill"), cmd("freeTransform"),
};

constexpr MenuEntry kImage[] = {
    cmd("imageSize"), cmd("canvasSize"), sep,
    cmd("rotateCanvasCW"), cmd("rotateCanvasCCW"), cmd("rotateCanvas180"), cmd("flipCanvasH"), cmd("flipCanvasV"), cmd("straighten"),
    cmd("show3DTransform"), sep,
    cmd("flattenImage"),
};

// "flattenImage" is listed here and in kImage, so menuPaths returns two paths for it, one under
// Image and one under Layer.
constexpr MenuEntry kLayer[] = {
    cmd("addLayer"), cmd("addLayerGroup"), cmd("importImageAsLayer"), cmd("duplicateLayer"), cmd("deleteLayer"),
    cmd("exportLayer"), sep,
    cmd("addLayerMask"), cmd("deleteLayerMask"), cmd("toggleMaskEdit"), sep,
    cmd("toggleClippingMask"), cmd("showLayerStyles"), cmd("copyLayerStyles"), cmd("pasteLayerStyles"), sep,
    cmd("addAdjBrightness"), cmd("addAdjHueSat"), cmd("addAdjColorBalance"), cmd("addAdjInvert"), sep,
    cmd("rotateLayerCW"), cmd("rotateLayerCCW"), cmd("rotateLayer180"), cmd("flipLayerH"), cmd("flipLayerV"),
    cmd("scaleLayerPrompt"), sep,
    caption("\u25c6 Compositing Tools"), cmd("autoColorMatch"), cmd("autoContactShadow"), cmd("autoReflection"),
    cmd("featherLayerEdges"), cmd("generateGradientBg"), cmd("centerLayerOnCanvas"), cmd("fitLayerToCanvas"), sep,
    cmd("mergeDown"), cmd("flattenImage"),
};

// Ids such as "filter:blur" are plain registry ids; fillMenu gives them no special handling.
constexpr MenuEntry kFilter[] = {
    cmd("openFxSheet"), sep,
    cmd("filter:blur"), cmd("filter:sharpen"), sep,
    cmd("filter:brightness"), cmd("filter:huesat"), cmd("showCurves"), cmd("showLevels"), sep,
    cmd("filter:invert"), cmd("filter:grayscale"), cmd("filter:sepia"), sep,
    cmd("filter:noise"), cmd("filter:motionblur"), cmd("filter:radialblur"), cmd("selectiveBlur"),
    cmd("filter:vignette"), cmd("filter:colorbalance"), cmd("filter:channelmixer"), cmd("filter:selectivecolor"), sep,
    cmd("filter:posterize"), cmd("filter:threshold"), cmd("filter:emboss"), cmd("filter:edge"), cmd("filter:pixelate"), sep,
    cmd("showGradientMap"), cmd("showLUTBrowser"), cmd("filter:photoFilter"), cmd("filter:photoFilterCool"),
    cmd("filter:HDRTone"), sep,
    cmd("showLensCorrection"), cmd("frequencySeparation"), cmd("filter:chromaticAberration"), sep,
    cmd("contentAwareFill"), sep,
    cmd("removeBg"),
};

// These label overrides apply only here, so menuPaths reports selectAll as "Select > All" but
// under Edit with the command's own label.
constexpr MenuEntry kSelect[] = {
    cmd("selectAll", "All"), cmd("clearSelection", "Deselect"), cmd("invertSelection"), sep,
    cmd("featherSelection", "Feather…"), cmd("showColorRange"), sep,
    cmd("refineSelectionEdge"), cmd("growSelection"), cmd("shrinkSelection"), cmd("smoothSelection"),
};

constexpr MenuEntry kView[] = {
    cmd("zoomIn"), cmd("zoomOut"), cmd("zoomFit"), cmd("zoom100"), sep,
    cmd("toggleRulers"), cmd("toggleGrid"), cmd("toggleSnap"), cmd("clearGuides"), sep,
    cmd("toggleSoftProof"), cmd("toggleWorkspaceMenu"), sep,
    cmd("showNavigator"), cmd("showHistogram"), sep,
    cmd("showBefore"),
};

// "&" marks each title's Alt key.
constexpr MenuSpec kMenuBar[] = {
    {"&File", kFile}, {"&Edit", kEdit}, {"&Image", kImage}, {"&Layer", kLayer},
    {"Filte&r", kFilter}, {"&Select", kSelect}, {"&View", kView},
};

// "Filte&r" becomes "Filter"; this is used for the menus' object names and for the menu paths.
QString plainTitle(const MenuSpec& menu)
{
    return QString::fromUtf8(menu.title).remove('&');
}

// Shortcut text is left out of a menu only when the QMenu being filled has a true "context"
// property, which the caller sets.
constexpr MenuEntry kCanvasContext[] = {
    cmd("ctxCut"), cmd("ctxCopy"), cmd("ctxPaste"), sep,
    cmd("selectAll"), cmd("clearSelection"), sep,
    cmd("freeTransform"), cmd("fillSelection", "Fill with FG Color"), sep,
    cmd("duplicateLayer"), cmd("resetLayerPosition", "Reset Layer Position"), cmd("flattenImage"), sep,
    cmd("convertToSmartObject"), cmd("rasterizeSmartObject"), cmd("linkSelectedLayers"), cmd("unlinkLayer"),
};

} // namespace

std::span<const MenuSpec> menuBarSpec()
{
    // The span points at a static array, so it stays valid for the whole run.
    return kMenuBar;
}

std::span<const MenuEntry> canvasContextMenuSpec()
{
    return kCanvasContext;
}

void fillMenu(QMenu* menu, std::span<const MenuEntry> entries, const CommandRegistry& commands)
{
    // Separators and captions wait for an entry after them, so that none is left heading nothing.
    bool pendingSeparator = false;
    // A pending caption is emitted only together with the first present command after it.
    const MenuEntry* pendingCaption = nullptr;
    for (const MenuEntry& e : entries) {
        // Several separators in a row collapse into one flag, and one seen before anything was
        // added is dropped. A trailing separator is never emitted, because only a following
        // present command flushes it. A separator also drops a caption whose group had no present
        // command.
        if (e.kind == K::Separator) {
            pendingSeparator = !menu->actions().isEmpty();
            pendingCaption = nullptr;
            continue;
        }
        if (e.kind == K::Caption) {
            pendingCaption = &e;
            continue;
        }
        // Missing commands leave the pending separator and caption for the next present command.
        if (!commands.has(e.text))
            continue;
        // The separator goes before the caption so that the caption sits at the top of its group.
        if (pendingSeparator) {
            menu->addSeparator();
            pendingSeparator = false;
        }
        if (pendingCaption) {
            // The caption action gets no triggered connection, so it runs no command.
            QAction* a = menu->addAction(QString::fromUtf8(pendingCaption->text));
            a->setObjectName("menu-caption");
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
            // A caption only closes the menu.
            pendingCaption = nullptr;
        }
        const Command* c = commands.find(e.text);
        // "&" in a label is text, not a mnemonic.
        QString text = QString(e.label ? QString::fromUtf8(e.label) : c->label).replace('&', "&&");
        // Context menus show no shortcut labels.
        const QString keys = shortcutLabel(c->id);
        // The tab splits the label from the key text in the menu, and menuLabels cuts the text at
        // this tab.
        if (!keys.isEmpty() && !menu->property("context").toBool())
            text += '\t' + keys;
        QAction* a = menu->addAction(text);
        // Object names look like "menu-undo", built from the command id.
        a->setObjectName("menu-" + c->id);
        if (e.accent)
            a->setProperty("tone", "accent");
        const QString id = c->id;
        // The registry is captured by reference and the connection uses the menu as its context,
        // so it ends with the menu.
        QObject::connect(a, &QAction::triggered, menu, [&commands, id] { commands.run(id); });
        // Greyed out while the command cannot run, checked each time the menu opens.
        const auto follow = [a, &commands, id] { a->setEnabled(commands.isEnabled(id)); };
        QObject::connect(menu, &QMenu::aboutToShow, a, follow);
        // Sets the initial state at once, so a menu built while its command cannot run starts
        // greyed out.
        follow();
    }
}

void buildMenuBar(QMenuBar* bar, const CommandRegistry& commands)
{
    // Clearing first keeps a rebuild from stacking duplicate menus.
    bar->clear();
    for (const MenuSpec& definition : menuBarSpec()) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(definition.title));
        menu->setObjectName("menu-" + plainTitle(definition));
        fillMenu(menu, definition.entries, commands);
        // A menu with no registered commands is hidden rather than removed, so the others keep
        // their place.
        menu->menuAction()->setVisible(!menu->actions().isEmpty());
    }
}

QStringList menuPaths(const QString& id, const CommandRegistry& commands)
{
    QStringList out;
    const Command* c = commands.find(id);
    // An unregistered id gives an empty list even when the tables mention it.
    if (!c)
        return out;
    // Only the menu bar is searched; the context menu's entries never appear in the paths.
    for (const MenuSpec& menu : menuBarSpec())
        for (const MenuEntry& e : menu.entries)
            if (e.kind == K::Command && id == QLatin1String(e.text))
                out << plainTitle(menu) + " > " + (e.label ? QString::fromUtf8(e.label) : c->label);
    return out;
}

std::vector<QString> menuLabels(const QMenu* menu)
{
    std::vector<QString> out;
    for (const QAction* a : menu->actions())
        out.push_back(a->isSeparator() ? QStringLiteral("\u2014") : a->text().section('\t', 0, 0).replace("&&", "&"));
    return out;
}

} // namespace tc
