// The text tool's interface on a 6000 x 4000 document in a 1400 x 900 view:
// - a keystroke in the in-place editor, from the key event to the editor's area repainted
//   (the live restyling and placing included);
// - opening the font picker's list of 174 families for the first time (the list built, placed,
//   scrolled to the current family and painted).
#include "bench_support.h"
#include "view_support.h"
#include "core/document.h"
#include "net/font_loader.h"
#include "tools/text_tool.h"
#include "tools/tool_controller.h"
#include "ui/font_picker.h"
#include "ui/text_editor_overlay.h"
#include "ui/text_options.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListView>

namespace {

using namespace tc;

struct Fixture {
    EditorState state;
    CanvasView* view = nullptr;
    bench::ViewHooks hooks{view};
    ToolController tools{state};
    TextOptions* options = nullptr;
    Fixture()
    {
        setHooks(state, &hooks);
        std::vector<Layer> layers;
        Layer photo("Photo", 0, 0);
        photo.canvas = bench::photoLike(bench::kBigW, bench::kBigH, 3);
        layers.push_back(std::move(photo));
        replaceDocument(state, DocumentReplacement{bench::kBigW, bench::kBigH, std::move(layers), 0, true, "New Document"});
        view = new CanvasView(state);
        view->resize(1400, 900);
        state.zoom = std::min((1400.0 - 40) / state.docW, (900.0 - 40) / state.docH);
        view->show();
        tools.setTool("text");
        options = new TextOptions(state, *textTool(tools), *view, fontLoader(), view);
        bench::paintFrame(state, *view);
        PointerEvent e;
        e.docX = 2000;
        e.docY = 1500;
        tools.press(e);
        tools.release(e);
    }
    static Fixture& get()
    {
        static Fixture f;
        return f;
    }
};

void BM_KeystrokeToRepaintedEditor(benchmark::State& st)
{
    Fixture& f = Fixture::get();
    TextEditorOverlay* editor = f.options->editor();
    int typed = 0;
    for (auto _ : st) {
        // Typing and erasing in turn keeps the line the same length.
        const bool erase = typed % 2 == 1;
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier, erase ? QString() : "a");
        QApplication::sendEvent(editor, &press);
        f.view->repaint(editor->geometry());
        ++typed;
    }
    st.counters["text"] = double(textTool(f.tools)->session()->text.size());
}
BENCHMARK(BM_KeystrokeToRepaintedEditor)->Unit(benchmark::kMillisecond);

void BM_OpenFontPickerFirstTime(benchmark::State& st)
{
    QWidget window;
    window.resize(1400, 900);
    window.show();
    for (auto _ : st) {
        FontPicker picker(&window);
        picker.move(600, 10);
        picker.show();
        picker.openList();
        picker.popup()->repaint();
        st.PauseTiming();
        st.counters["rows"] = double(picker.popup()->list()->model()->rowCount());
        picker.popup()->hide();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFontPickerFirstTime)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QApplication>(argc, argv);
}
