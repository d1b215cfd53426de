#include "core/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace tc {
namespace {

// A thread that waits for its own kernel never runs background parts: it would be held up by
// them for as long as they take.
TEST(Parallel, BackgroundPartsNeverRunOnAThreadWaitingForItsOwn)
{
    std::mutex m;
    std::set<std::thread::id> ranBackground;
    std::atomic<bool> done{false};
    std::thread background([&] {
        const BackgroundWork mark;
        parallelFor(0, 64, [&](int, int) {
            {
                std::lock_guard lock(m);
                ranBackground.insert(std::this_thread::get_id());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }, 1);
        done = true;
    });
    int sum = 0;
    while (!done) {
        std::atomic<int> part{0};
        parallelFor(0, 1000, [&](int a, int b) { part += b - a; }, 10);
        sum += part;
    }
    background.join();
    EXPECT_GT(sum, 0);
    EXPECT_EQ(ranBackground.count(std::this_thread::get_id()), 0u);
}

} // namespace
} // namespace tc
