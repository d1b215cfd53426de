// The editor's own commands (layers, selection, view, tools, colours) with when each can run; the
// File menu's are in file_commands.cpp.
#include "ui/main_window.h"

#include "core/color.h"
#include "core/document.h"
#include "core/canvas_transforms.h"
#include "core/history.h"
#include "core/layer_arrange.h"
#include "core/layer_commands.h"
#include "selection/selection_ops.h"
#include "selection/selection_refine.h"
#include "tools/tool.h"
#include "tools/tool_controller.h"
#include "tools/liquify.h"
#include "tools/tool_options.h"
#include "tools/free_transform.h"
#include "tools/pattern_fill.h"
#include "tools/pen_tool.h"
#include "tools/viewport.h"
#include "ui/canvas_dialogs.h"
#include "ui/palette_popup.h"
#include "ui/selection_dialogs.h"
#include "ui/perspective_dialog.h"
#include "ui/word_cloud_dialog.h"

#include <QMenuBar>

namespace tc {
namespace {

// "Brush (B)" and "Pen Tool — Bezier paths (N)" name the tools "Brush" and "Pen Tool".
QString toolLabel(const ToolInfo& info)
{
    // Turns the tooltip into a QString, then cuts it at the first " —" and afterwards at the first
    // " (": "Pen Tool — Bezier paths (N)" loses " — Bezier paths (N)" in the first pass and has no
    // " (" left, while "Brush (B)" is cut only in the second pass. The at > 0 test keeps a tooltip
    // that starts with a separator from becoming empty.
    QString label = QString::fromUtf8(info.tooltip.data(), qsizetype(info.tooltip.size()));
    for (const QString& end : {QStringLiteral(" \u2014"), QStringLiteral(" (")})
        if (const qsizetype at = label.indexOf(end); at > 0)
            label.truncate(at);
    return label;
}

} // namespace

// Every editor and file command is registered here: the label is read as UTF-8, and the action and
// its condition are moved into the Command that m_commands keeps.
void MainWindow::addCommand(const char* id, const char* label, std::function<void()> run, std::function<bool()> when)
{
    m_commands.add(Command{id, QString::fromUtf8(label), std::move(run), std::move(when)});
}

// A document counts only while the editor page is shown and at least one layer exists, so once
// editorShown is false, as Back to Home sets it, every condition built on this is false.
bool MainWindow::hasDocument() const
{
    return m_state.editorShown && !m_state.layers.empty();
}

// A selection counts only inside a document; one left in the state while the editor is hidden does
// not.
bool MainWindow::hasSelection() const
{
    return hasDocument() && m_state.selection.has_value();
}

void MainWindow::registerCommands()
{
    // Adapts a free function taking EditorState& into an argument-free action; it reaches m_state
    // through the captured this when the action runs, not when it is built.
    auto op = [this](void (*f)(EditorState&)) { return [this, f] { f(m_state); }; };
    EditorState& s = m_state;
    const auto document = [this] { return hasDocument(); };
    const auto selection = [this] { return hasSelection(); };
    // active needs a document with an active layer; activeIs adds a test on that layer, calling
    // getActiveLayer again first so the test never receives a null layer.
    const auto active = [this, &s] { return hasDocument() && getActiveLayer(s); };
    const auto activeIs = [this, &s](bool (*test)(const Layer&)) {
        return [this, &s, test] { return hasDocument() && getActiveLayer(s) && test(*getActiveLayer(s)); };
    };
    // True when some layer follows the active index: with 3 layers, index 1 gives 1 < 2, true, and
    // index 2 gives 2 < 2, false. Merge Down, Move Down and the clipping toggle share it, while
    // Move Up needs an index above 0 instead.
    const auto layerBelow = [this, &s] { return hasDocument() && s.activeLayerIdx < int(s.layers.size()) - 1; };

    addCommand("newDoc", "New", [this] { showNewDocumentDialog(); });
    // Undo needs a history position above 0; Redo needs an entry after it, so with 3 entries
    // position 1 allows Redo and position 2 does not.
    addCommand("undo", "Undo", op(undo), [this, &s] { return hasDocument() && s.historyIdx > 0; });
    addCommand("redo", "Redo", op(redo), [this, &s] { return hasDocument() && s.historyIdx + 1 < int(s.history.size()); });

    addCommand("imageSize", "Image Size\u2026", [this, &s] { showImageSizeDialog(this, s); }, document);
    addCommand("canvasSize", "Canvas Size\u2026", [this, &s] { showCanvasSizeDialog(this, s); }, document);
    // Rotations pass signed degrees, 90 clockwise and -90 counter-clockwise; the layer rotations
    // below use the same values.
    addCommand("rotateCanvasCW", "Rotate 90\u00b0 CW", [&s] { rotateCanvas(s, 90); }, document);
    addCommand("rotateCanvasCCW", "Rotate 90\u00b0 CCW", [&s] { rotateCanvas(s, -90); }, document);
    addCommand("rotateCanvas180", "Rotate 180\u00b0", [&s] { rotateCanvas(s, 180); }, document);
    addCommand("flipCanvasH", "Flip Horizontal", [&s] { flipCanvas(s, FlipDirection::Horizontal); }, document);
    addCommand("flipCanvasV", "Flip Vertical", [&s] { flipCanvas(s, FlipDirection::Vertical); }, document);
    addCommand("flattenImage", "Flatten Image", op(flattenImage), document);
    addCommand("addLayer", "New Layer", [&s] { addLayer(s); }, document);
    addCommand("addLayerGroup", "New Group", op(addLayerGroup), document);
    addCommand("duplicateLayer", "Duplicate Layer", op(duplicateLayer), active);
    // Offered only while two or more layers exist, so this command never removes the last layer.
    addCommand("deleteLayer", "Delete Layer", op(deleteLayer), [this, &s] { return hasDocument() && s.layers.size() > 1; });
    // Add needs an active layer without a mask, while Delete and Toggle Mask Edit share the
    // opposite test, so only one side is offered for any active layer.
    addCommand("addLayerMask", "Add Layer Mask", op(addLayerMask), activeIs([](const Layer& l) { return !l.mask; }));
    const auto masked = activeIs([](const Layer& l) { return l.mask.has_value(); });
    addCommand("deleteLayerMask", "Delete Layer Mask", op(deleteLayerMask), masked);
    addCommand("toggleMaskEdit", "Toggle Mask Edit", op(toggleMaskEdit), masked);
    addCommand("toggleClippingMask", "Create/Release Clipping Mask", op(toggleClippingMask), layerBelow);
    addCommand("rotateLayerCW", "Rotate Layer 90\u00b0 CW", [&s] { rotateLayer(s, 90); }, active);
    addCommand("rotateLayerCCW", "Rotate Layer 90\u00b0 CCW", [&s] { rotateLayer(s, -90); }, active);
    addCommand("rotateLayer180", "Rotate Layer 180\u00b0", [&s] { rotateLayer(s, 180); }, active);
    addCommand("flipLayerH", "Flip Layer Horizontal", [&s] { flipLayer(s, FlipDirection::Horizontal); }, active);
    addCommand("flipLayerV", "Flip Layer Vertical", [&s] { flipLayer(s, FlipDirection::Vertical); }, active);
    addCommand("scaleLayerPrompt", "Scale Layer\u2026", op(scaleLayerPrompt), active);
    addCommand("centerLayerOnCanvas", "Center Layer on Canvas", op(centerLayerOnCanvas), active);
    addCommand("fitLayerToCanvas", "Fit Layer to Canvas (80%)", op(fitLayerToCanvas), active);
    addCommand("mergeDown", "Merge Down", op(mergeDown), layerBelow);
    addCommand("moveLayerUp", "Move Up", op(moveLayerUp), [this, &s] { return hasDocument() && s.activeLayerIdx > 0; });
    addCommand("moveLayerDown", "Move Down", op(moveLayerDown), layerBelow);
    addCommand("renameActiveLayer", "Rename Layer", op(_renameActiveLayer), active);
    addCommand("resetLayerPosition", "Reset Position", op(resetLayerPosition), active);
    // Free Transform, the 3D dialog and Pattern Fill all need the active layer to be a pixel
    // layer.
    const auto pixels = activeIs([](const Layer& l) { return l.isPixelLayer(); });
    addCommand("freeTransform", "Free Transform", op(freeTransform), pixels);
    addCommand("show3DTransform", "Perspective / 3D Transform\u2026", [this] { show3DTransform(m_state, this); }, pixels);
    // One command per alignment; each action keeps its own mode pointer, and string literals last
    // for the whole program, so the pointers stay valid after this function returns.
    struct Align {
        const char *id, *label, *mode;
    };
    for (const Align& a : {Align{"alignLayers:left", "Align Left", "left"}, Align{"alignLayers:centerH", "Align Center Horizontal", "centerH"},
                           Align{"alignLayers:right", "Align Right", "right"}, Align{"alignLayers:top", "Align Top", "top"},
                           Align{"alignLayers:centerV", "Align Center Vertical", "centerV"},
                           Align{"alignLayers:bottom", "Align Bottom", "bottom"}})
        addCommand(a.id, a.label, [&s, mode = a.mode] { alignLayers(s, mode); }, document);
    addCommand("toggleMultiSelect", "Toggle Multi-Select", op(_toggleMultiSelect), document);
    // Convert is offered for any layer not yet a smart object; Rasterize also for a plain layer
    // carrying smart filters.
    addCommand("convertToSmartObject", "Convert to Smart Object", op(convertToSmartObject),
               activeIs([](const Layer& l) { return !l.isSmartObject; }));
    addCommand("rasterizeSmartObject", "Rasterize Smart Object", op(rasterizeSmartObject),
               activeIs([](const Layer& l) { return l.isSmartObject || l.hasSmartFilters(); }));
    // Linking needs at least two selected layer indices; Unlink needs the active layer to have a
    // non-empty link group.
    addCommand("linkSelectedLayers", "Link Selected Layers", op(linkSelectedLayers),
               [this, &s] { return hasDocument() && s.selectedLayerIdxs.size() >= 2; });
    addCommand("unlinkLayer", "Unlink Layer", op(unlinkLayer), activeIs([](const Layer& l) { return !l._linkGroup.isEmpty(); }));

    // Size, opacity and hardness of each preset are copied into its action, and no condition is
    // passed, as with the tool and colour commands below.
    struct Preset {
        const char *id, *label;
        int size, opacity, hardness;
    };
    for (const Preset& p : {Preset{"brushPreset:2H", "Brush Preset: Hard 2px", 2, 100, 100},
                            Preset{"brushPreset:5", "Brush Preset: Fine 5px", 5, 100, 90},
                            Preset{"brushPreset:12", "Brush Preset: Medium 12px", 12, 100, 80},
                            Preset{"brushPreset:30S", "Brush Preset: Soft 30px", 30, 80, 50},
                            Preset{"brushPreset:60A", "Brush Preset: Airbrush 60px", 60, 60, 30},
                            Preset{"brushPreset:100S", "Brush Preset: Soft 100px", 100, 40, 20}})
        addCommand(p.id, p.label, [&s, p] { setBrushPreset(s, p.size, p.opacity, p.hardness); });

    addCommand("selectAll", "Select All", op(selectAll), document);
    // Deselect, Inverse and Feather need a selection; Fill needs only an active layer, and Delete
    // Selection needs both.
    addCommand("clearSelection", "Deselect", op(clearSelection), selection);
    addCommand("invertSelection", "Inverse", op(invertSelection), selection);
    addCommand("featherSelection", "Feather Selection\u2026", [this] { showFeatherDialog(); }, selection);
    addCommand("fillSelection", "Fill\u2026", op(fillSelection), active);
    addCommand("patternFill", "Pattern Fill\u2026", op(patternFill), pixels);
    // The pen's refusals ("Draw a path first", "Close the path first") are its own answers.
    addCommand("strokePenPath", "Stroke Path", op(strokePenPath), document);
    addCommand("fillPenPath", "Fill Path", op(fillPenPath), document);
    addCommand("penToSelection", "Convert Path to Selection", op(penToSelection), document);
    addCommand("clearPenPath", "Clear Path", op(clearPenPath), document);
    addCommand("deleteSelection", "Delete Selection", op(deleteSelection), [this, &s] { return hasSelection() && getActiveLayer(s); });
    // Their refusals ("No selection", "Make a selection first") are the commands' own answers.
    addCommand("showColorRange", "Color Range\u2026", [this, &s] { showColorRangeDialog(this, s); }, document);
    addCommand("refineSelectionEdge", "Select and Mask (Refine Edge)\u2026", [this, &s] { showRefineEdgeDialog(this, s); }, document);
    addCommand("growSelection", "Grow Selection", op(growSelection), document);
    addCommand("shrinkSelection", "Shrink Selection", op(shrinkSelection), document);
    addCommand("smoothSelection", "Smooth Selection", op(smoothSelection), document);
    // Apply and Cancel Liquify depend only on the current tool being "liquify", with no document
    // check.
    const auto liquifying = [&s] { return s.tool == "liquify"; };
    addCommand("applyLiquify", "Apply Liquify", op(applyLiquify), liquifying);
    addCommand("cancelLiquify", "Cancel Liquify", op(cancelLiquify), liquifying);

    addCommand("zoomIn", "Zoom In", op(zoomIn), document);
    addCommand("zoomOut", "Zoom Out", op(zoomOut), document);
    addCommand("zoomFit", "Fit to Screen", op(zoomFit), document);
    addCommand("zoom100", "100%", op(zoom100), document);
    addCommand("toggleRulers", "Toggle Rulers", op(toggleRulers), document);
    addCommand("toggleGrid", "Toggle Grid", op(toggleGrid), document);
    addCommand("toggleSnap", "Toggle Snap to Guides", op(toggleSnap), document);
    addCommand("clearGuides", "Clear Guides", op(clearGuides), [this, &s] { return hasDocument() && !s.guides.empty(); });

    // Tools and colours are settings: they need no document.
    for (const ToolInfo& t : toolTable()) {
        if (!t.inToolbar)
            continue; // entered through its own command (Free Transform)
        // The id is copied into a std::string owned by the action, so the action keeps it after
        // the loop; the command id is "tool:" followed by it.
        const std::string id(t.id);
        m_commands.add(Command{"tool:" + QString::fromStdString(id), toolLabel(t), [this, id] { m_tools->setTool(id); }, {}});
    }
    // Steps are -1 and +1 with the same 0.15 passed along; both are offered only for tools whose
    // toolSizeControl result is non-empty.
    addCommand("toolSizeDown", "Decrease Tool Size", [&s] { changeToolSize(s, -1, 0.15); },
               [&s] { return !toolSizeControl(s.tool).empty(); });
    addCommand("toolSizeUp", "Increase Tool Size", [&s] { changeToolSize(s, +1, 0.15); },
               [&s] { return !toolSizeControl(s.tool).empty(); });
    addCommand("swapColors", "Swap Colors", op(swapColors));
    addCommand("pickForegroundColor", "Foreground Color\u2026", [this] { pickColor(true); });
    addCommand("pickBackgroundColor", "Background Color\u2026", [this] { pickColor(false); });
    addCommand("togglePalette", "Extract Color Palette", [this] { m_palette->togglePalette(); }, document);
    addCommand("togglePaletteSource", "Switch Palette Source", [this] { m_palette->togglePaletteSource(); }, document);
    addCommand("savePalette", "Save Palette", [this] { m_palette->savePalette(); }, document);
    addCommand("copyPaletteMenu", "Copy Palette as Code", [this] {
        // The copy menu is anchored to m_palette's child widget named "palette-copy"; findChild
        // yields null when there is none.
        m_palette->copyPaletteMenu(m_palette->findChild<QWidget*>("palette-copy"));
    }, document);
    addCommand("exportPalettePng", "Export Palette as PNG", [this] { m_palette->exportPalettePng(); }, document);

    // savePath asks through the save dialog with a PNG filter; openImage asks for one image and
    // returns its path, or an empty string when nothing was chosen.
    addCommand("showWordCloud", "Word Cloud\u2026", [this, &s] {
        WordCloudServices services;
        services.savePath = [this](const QString& name) { return m_dialogs.save("Export PNG", name, "PNG (*.png)"); };
        services.openImage = [this] {
            const QStringList paths = m_dialogs.open("Choose Image", "Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)", false);
            return paths.isEmpty() ? QString() : paths.front();
        };
        showWordCloud(*this, s, services);
    });

    // Offered only while the menu bar is visible; showEditor hides it on the welcome screen.
    addCommand("openMenuBar", "Open Menu Bar", [this] { openMenuBar(); }, [this] { return menuBar()->isVisible(); });
}

// Makes the first visible top-level entry that has a menu the active one, as a keyboard user
// opening the menu bar would; when none qualifies nothing happens.
void MainWindow::openMenuBar()
{
    for (QAction* a : menuBar()->actions())
        if (a->isVisible() && a->menu()) {
            menuBar()->setActiveAction(a);
            return;
        }
}

} // namespace tc
