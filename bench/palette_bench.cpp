// Command palette filtering per keystroke: the ranking over 300 commands, and the whole update of
// the open palette (ranking plus its rows) in the editor window.
#include "bench_support.h"

#include "ui/command_palette.h"
#include "ui/command_palette_model.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QLineEdit>

namespace {

std::vector<tc::PaletteEntry> threeHundred()
{
    const char* words[] = {"Gaussian", "Blur", "Layer", "Mask", "Selection", "Export", "Brush", "Color",
                           "Balance", "Curves", "Levels", "Rotate", "Canvas", "Flip", "Sharpen", "Noise"};
    std::vector<tc::PaletteEntry> out;
    for (int i = 0; i < 300; ++i)
        out.push_back({QString("%1 %2 %3\u2026").arg(words[i % 16], words[(i / 16) % 16], QString::number(i)), {}, "Filter", {}, {}});
    return out;
}

void BM_RankThreeHundred(benchmark::State& state, const char* query)
{
    const auto list = threeHundred();
    const QStringList recent{"Layer Mask 3\u2026"};
    for (auto _ : state)
        benchmark::DoNotOptimize(tc::paletteRows(list, query, recent));
}
BENCHMARK_CAPTURE(BM_RankThreeHundred, empty, "");
BENCHMARK_CAPTURE(BM_RankThreeHundred, one_letter, "g");
BENCHMARK_CAPTURE(BM_RankThreeHundred, subsequence, "gsb");
BENCHMARK_CAPTURE(BM_RankThreeHundred, words, "gaussian blur");

// Typing one more letter into the open palette of the real editor: ranking and rows.
void BM_PaletteKeystroke(benchmark::State& state)
{
    tc::MainWindow window(tc::MainWindow::Start::Editor);
    window.show();
    window.commandPalette()->_cmdOpen();
    auto* input = window.commandPalette()->findChild<QLineEdit*>("cmd-input");
    int i = 0;
    for (auto _ : state)
        input->setText(++i % 2 ? "bl" : "b");
    state.counters["commands"] = double(window.commandPalette()->entries().size());
}
BENCHMARK(BM_PaletteKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tc::bench::runWithApplication<QApplication>(argc, argv);
}
