#include "shell/thread.h"

#include <QThread>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/log.h"
#include "tests/shell/shell_test_support.h"

namespace quenbal::shell::test {
namespace {

using ThreadTest = QtTest;

TEST_F(ThreadTest, TerminationRunsOnTheUiThreadAfterTheWork) {
    std::atomic<bool> workOffUi{false};
    bool terminatedOnUi = false;
    std::atomic<bool> workDone{false};
    bool workDoneBeforeTermination = false;
    bool terminated = false;
    TMyThread::Anonymous(
        [&] {
            workOffUi = QThread::currentThread() != qApp->thread();
            workDone = true;
        },
        [&] {
            terminatedOnUi = QThread::currentThread() == qApp->thread();
            workDoneBeforeTermination = workDone;
            terminated = true;
        });
    ASSERT_TRUE(WaitFor([&] { return terminated; }));
    EXPECT_TRUE(workOffUi);
    EXPECT_TRUE(terminatedOnUi);
    EXPECT_TRUE(workDoneBeforeTermination);
}

TEST_F(ThreadTest, AThrowingWorkStillLeadsToTheTerminationAndIsSaid) {
    std::mutex linesMutex;
    std::vector<std::string> lines;
    log::SetSinkForTesting(
        [&](log::Level, const std::string& line) {
            std::lock_guard lock(linesMutex);
            lines.push_back(line);
        },
        log::Level::Warning);
    bool terminatedOnUi = false;
    bool terminated = false;
    TMyThread::Anonymous([] { throw std::runtime_error("lost connection"); },
                         [&] {
                             terminatedOnUi = QThread::currentThread() == qApp->thread();
                             terminated = true;
                         });
    ASSERT_TRUE(WaitFor([&] { return terminated; }));
    EXPECT_TRUE(terminatedOnUi);
    bool survivedNonStandard = false;
    TMyThread::Anonymous([] { throw 42; }, [&] { survivedNonStandard = true; });
    EXPECT_TRUE(WaitFor([&] { return survivedNonStandard; }));
    // A hand-over that throws is said too, and the next task still runs.
    TMyThread::Anonymous([] {}, [] { throw std::logic_error("bad step"); });
    bool next = false;
    TMyThread::Anonymous([] {}, [&] { next = true; });
    EXPECT_TRUE(WaitFor([&] { return next; }));
    log::SetSinkForTesting(nullptr);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"quenbal: warning: background task failed: lost connection",
                                        "quenbal: warning: background task failed with an unknown exception",
                                        "quenbal: warning: background task's hand-over failed: bad step"}));
}

TEST_F(ThreadTest, RunningWorkCountsATaskFromItsStartUntilItsWorkReturns) {
    ASSERT_TRUE(WaitForRunningWork(5000));
    std::atomic<bool> release{false};
    std::atomic<bool> workReturned{false};
    // Counted before its thread is scheduled: a program ending right away still waits for it.
    TMyThread::Anonymous([&] {
        while (!release) {
            SleepMs(2);
        }
        workReturned = true;
    });
    EXPECT_EQ(RunningWork(), 1);
    EXPECT_FALSE(WaitForRunningWork(100));
    release = true;
    EXPECT_TRUE(WaitForRunningWork(5000));
    EXPECT_TRUE(workReturned);
    EXPECT_EQ(RunningWork(), 0);
}

TEST_F(ThreadTest, WithoutWorkNothingRunsAndNoTermination) {
    bool terminated = false;
    TMyThread::Anonymous({}, [&] { terminated = true; });
    TMyThread::Anonymous(nullptr, nullptr);
    (new TMyThread())->setTerminated([&] { terminated = true; })->Start({});
    EXPECT_EQ(RunningWork(), 0);  // nothing was started
    // A termination step would have been queued by now; let every queued step run.
    ASSERT_TRUE(WaitForRunningWork(5000));
    ASSERT_TRUE(RunQueuedSteps());
    EXPECT_FALSE(terminated);
}

TEST_F(ThreadTest, TerminationsRunOneAtATimeInTheOrderTheThreadsEnd) {
    ASSERT_TRUE(WaitForRunningWork(5000));
    std::vector<int> order;
    std::atomic<int> released{-1};
    for (int i = 0; i < 3; ++i) {
        TMyThread::Anonymous(
            [i, &released] {
                while (released.load() != i) {
                    SleepMs(1);
                }
            },
            [i, &order] { order.push_back(i); });
    }
    // Later threads end first. Each ends before the next is let go; a runner leaves the running
    // count only once its termination step is queued. The interface thread takes no step until
    // all three have ended, so the steps run in the order the threads ended, not as they started.
    for (int i = 2; i >= 0; --i) {
        released = i;
        const int stillRunning = i;
        for (int spins = 0; RunningWork() > stillRunning && spins < 5000; ++spins) {
            SleepMs(1);
        }
        ASSERT_EQ(RunningWork(), stillRunning);
    }
    ASSERT_TRUE(WaitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

TEST_F(ThreadTest, RunOnUiThreadWaitsForTheStepAndPassesItsException) {
    std::atomic<bool> ranOnUi{false};
    std::atomic<bool> valueSeenAfterReturn{false};
    std::atomic<bool> exceptionReachedWorker{false};
    std::atomic<bool> done{false};
    int shared = 0;
    TMyThread::Anonymous([&] {
        RunOnUiThread([&] {
            ranOnUi = QThread::currentThread() == qApp->thread();
            shared = 5;
        });
        valueSeenAfterReturn = shared == 5;  // the hand-over has run when it returns
        try {
            RunOnUiThread([] { throw std::runtime_error("x"); });
        } catch (const std::runtime_error&) {
            exceptionReachedWorker = true;
        }
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    EXPECT_TRUE(ranOnUi);
    EXPECT_TRUE(valueSeenAfterReturn);
    EXPECT_TRUE(exceptionReachedWorker);

    bool inline_ = false;
    RunOnUiThread([&] { inline_ = true; });  // already on the interface thread: at once
    EXPECT_TRUE(inline_);
}

}  // namespace
}  // namespace quenbal::shell::test
