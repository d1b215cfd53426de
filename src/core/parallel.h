#pragma once

#include <functional>

namespace tc {

// Runs body(begin, end) over [first, last) split into contiguous parts on the shared worker
// pool, and returns when every part is done. Parts are at least `grain` long. Calls made from
// inside a worker run serially, so kernels may nest without deadlock.
void parallelFor(int first, int last, const std::function<void(int, int)>& body, int grain = 16);

// Number of threads parallelFor spreads work over (workers plus the caller).
int parallelism();

// While one lives on a thread, that thread's parallelFor parts are background work: they queue
// behind every other thread's parts, and a thread waiting for its own parts never picks them up.
// A long job on a worker (a filter preview) thus never holds up the interface thread's kernels.
class BackgroundWork {
public:
    BackgroundWork();
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

private:
    bool m_was;
};

} // namespace tc
