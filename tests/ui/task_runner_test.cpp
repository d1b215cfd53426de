/*
 * Tests `TaskRunner` against a bare widget. Work runs off the interface thread and reports
 * progress into a dialog named "task-progress", while the window keeps its event loop but takes no
 * input. Each `finish` runs on the interface thread in the order tasks were given. The fixture's
 * runner sends user-facing messages into `reports`. Work functions spin on atomic flags set from
 * the test thread, so a task stays busy as long as the test needs.
 */
#include "ui/task_runner.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tc {
namespace {

class Runner : public ::testing::Test {
protected:
    Runner()
    {
        window.resize(400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QProgressDialog* progressDialog() const { return window.findChild<QProgressDialog*>("task-progress"); }

    QWidget window;
    QStringList reports;
    // Declared after `window` and `reports`, so both exist when the runner is built and outlive it
    // when the fixture is destroyed.
    TaskRunner runner{&window, [this](const QString& text) { reports << text; }};
};

// Long work runs on a worker: the interface thread keeps handling events, shows a busy cursor
// and, after a moment, the task's progress; the result lands on the interface thread.
TEST_F(Runner, LongWorkKeepsTheWindowAliveAndShowsItsProgress)
{
    std::atomic<bool> release{false};
    std::thread::id workThread, finishThread;
    BackgroundTask task;
    task.label = "Opening big.jpg\u2026";
    task.work = [&](TaskProgress& progress) {
        workThread = std::this_thread::get_id();
        // 0.4 must show as dialog value 400, as checked below, so the dialog runs on a 0 to 1000
        // scale.
        progress.set(0.4);
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    task.finish = [&] { finishThread = std::this_thread::get_id(); };
    runner.run(std::move(task));

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(progressDialog() && progressDialog()->isVisible(), 3000);
    // The ticker fires every 10 ms. More than 5 ticks by the time the dialog appears means the
    // event loop kept running while the work spun.
    EXPECT_GT(ticks, 5); // the event loop ran all along
    EXPECT_EQ(progressDialog()->labelText(), QString::fromUtf8("Opening big.jpg\u2026"));
    QTRY_COMPARE(progressDialog()->value(), 400);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_FALSE(runner.idle());

    release = true;
    // Returns after `finish` has run. The thread ids then show the work ran on another thread and
    // `finish` ran on this one.
    runner.waitForIdle();
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(finishThread, std::this_thread::get_id());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTRY_VERIFY(!progressDialog() || !progressDialog()->isVisible());
}

TEST_F(Runner, TasksFinishInTheOrderGivenAndCancelledOnesAreDropped)
{
    QStringList finished;
    for (const char* name : {"a", "b", "c"}) {
        BackgroundTask task;
        task.label = name;
        task.work = [name](TaskProgress& progress) {
            // Only "b" cancels itself, so its `finish` is dropped and "a" and "c" still finish in
            // order.
            if (QByteArray(name) == "b")
                progress.cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        task.finish = [&finished, name] { finished << name; };
        runner.run(std::move(task));
    }
    // A task that hands over another when it finishes (opening a file that names more).
    BackgroundTask chaining;
    // Queues a new task from inside `finish`. Its "next" must come after "c", and the runner must
    // not report idle before it finishes.
    chaining.finish = [&] {
        BackgroundTask next;
        next.finish = [&finished] { finished << "next"; };
        runner.run(std::move(next));
    };
    runner.run(std::move(chaining));
    BackgroundTask failing;
    failing.label = "Creating a huge document";
    // `bad_alloc` thrown by the work becomes a report naming the task's label, and that task's
    // `finish` never runs.
    failing.work = [](TaskProgress&) { throw std::bad_alloc(); };
    failing.finish = [&finished] { finished << "failing"; };
    runner.run(std::move(failing));
    runner.waitForIdle();
    EXPECT_EQ(finished, (QStringList{"a", "c", "next"}));
    EXPECT_EQ(reports, QStringList{"Not enough memory to finish: Creating a huge document"});
}

// Clicks meant for the window while it works do not reach it.
TEST_F(Runner, TheWindowTakesNoInputWhileATaskRuns)
{
    int clicks = 0;
    auto* button = new QLabel("target", &window);
    button->resize(100, 40);
    button->show();
    // Counts presses that reach the label. It returns false, so events are counted, not eaten.
    struct Counter : QObject {
        int* n;
        explicit Counter(int* n) : n(n) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                ++*n;
            return false;
        }
    } counter(&clicks);
    button->installEventFilter(&counter);
    std::atomic<bool> release{false};
    BackgroundTask task;
    task.work = [&](TaskProgress&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    runner.run(std::move(task));
    // Sent while the work spins, this click must not reach the label. After `waitForIdle`, the
    // same click counts once.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    release = true;
    runner.waitForIdle();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace tc
