#pragma once

#include "core/surface.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

namespace tc::bench {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when missing.
inline size_t statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(key.size()));
    return 0;
}

// Starts a new peak measurement: the kernel resets the high-water mark to the current size.
inline void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline constexpr int kBigW = 6000;
inline constexpr int kBigH = 4000;

// Smooth gradients with fine grain: compresses like a photograph rather than like a flat fill
// or like pure noise.
inline Surface photoLike(int w, int h, uint32_t seed = 1, uint8_t alpha = 255)
{
    Surface s(w, h);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = s.row(y);
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int((state >> 24) & 7) - 4;
            auto ch = [&](double v) { return uint32_t(std::clamp(int(v) + grain, 0, 255)); };
            const uint32_t r = ch(128 + 100 * std::sin(x * 0.002 + seed));
            const uint32_t g = ch(128 + 90 * std::cos(y * 0.003 + x * 0.001));
            const uint32_t b = ch(255.0 * y / h);
            row[x] = packArgb(alpha, div255(r * alpha), div255(g * alpha), div255(b * alpha));
        }
    }
    return s;
}

// Processor time of every thread of the process, in milliseconds. On a machine shared with other
// work wall time says little; this, divided by the threads a kernel spreads over, is what an idle
// machine would show.
inline double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Adds the mean processor time per iteration as the counter "cpu_ms".
class CpuMeter {
public:
    explicit CpuMeter(benchmark::State& state) : m_state(state), m_start(processCpuMs()) {}
    ~CpuMeter() { m_state.counters["cpu_ms"] = (processCpuMs() - m_start) / std::max<int64_t>(1, m_state.iterations()); }

private:
    benchmark::State& m_state;
    double m_start;
};

// A benchmark program's main for code that needs a Qt application of type App (fonts,
// painting, widgets): offscreen, so that no display is needed.
template <class App>
int runWithApplication(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tc::bench
