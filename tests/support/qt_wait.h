// Waiting in tests, in one place: for a condition while the Qt event loop runs, for a condition
// polled without one (other processes, files), for the timers and queued steps already on the
// event loop, and for a widget's animations to settle.
//
// The deadlines are generous on purpose: a passing test never reaches them, and a loaded machine
// must not turn a slow pass into a failure. Nothing here asserts that something happened within
// a wall-clock window.
#pragma once

#include <QtCore/qtestsupport_core.h>

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace quenbal::test {

// How long a test waits for something that should happen, unless it says otherwise.
inline constexpr int kWaitMs = 20000;

// Runs the event loop until `condition` holds or `timeoutMs` passed; answers the condition.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kWaitMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// Checks `condition` every `stepMs` without running an event loop (for child processes and
// files) until it holds or `timeoutMs` passed; answers the condition.
inline bool PollUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs, int stepMs = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    return true;
}

// True while an animation owned by `owner` (a child at any depth) is running.
inline bool Animating(const QObject* owner) {
    for (const QAbstractAnimation* animation : owner->findChildren<QAbstractAnimation*>()) {
        if (animation->state() == QAbstractAnimation::Running) {
            return true;
        }
    }
    return false;
}

// A point on the event loop's own timeline, `ms` after its creation. The event loop fires timers
// in the order they fall due, so once Passed() answers true every precise timer (QTimer::singleShot
// under two seconds is one) started before the mark with an interval no longer than `ms` has
// fired, however late a loaded machine ran them; and `atMark` runs before any timer that falls due
// after the mark. A coarse timer (a QTimer's default) may fall due up to 5 % of its interval
// early or late. Use it instead of sleeping for "the program's timer has had its turn".
class TimerMark {
  public:
    explicit TimerMark(int ms, std::function<void()> atMark = {}) : passed_(std::make_shared<bool>(false)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);  // never earlier than asked, unlike a coarse timer
        QObject::connect(&timer_, &QTimer::timeout, [passed = passed_, atMark = std::move(atMark)] {
            *passed = true;
            if (atMark) {
                atMark();
            }
        });
        timer_.start(ms);
    }
    bool Passed() const { return *passed_; }
    // Runs the event loop until the mark has passed.
    bool Wait(int timeoutMs = kWaitMs) const {
        return WaitFor([passed = passed_] { return *passed; }, timeoutMs);
    }

  private:
    std::shared_ptr<bool> passed_;
    QTimer timer_;
};

// Runs the event loop until every step queued on it so far (queued calls, posted events) has run:
// a step queued now runs after all of them.
inline bool RunQueuedSteps(int timeoutMs = kWaitMs) {
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return WaitFor([ran] { return *ran; }, timeoutMs);
}

// A precise timer ticking every `intervalMs` from its creation, keeping the longest gap between two
// ticks: how long the interface thread stalled while it ran.
class Heartbeat {
  public:
    explicit Heartbeat(int intervalMs = 20) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start(intervalMs);
    }
    void Stop() { timer_.stop(); }
    qint64 Longest() const { return longest_; }
    qint64 Elapsed() const { return clock_.elapsed(); }

  private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

}  // namespace quenbal::test
