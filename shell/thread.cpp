#include "shell/thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "common/log.h"

namespace quenbal::shell {

namespace {
std::atomic<int> g_runningWork{0};

// Qt's event queue hands a step from one thread to another under its own locks, which ThreadSanitizer
// cannot see in a Qt built without it. Every hand-over therefore also passes this lock: the poster holds
// it until the step is queued, and the step takes it before it runs. What the poster wrote before
// queueing is then visibly ordered before the step, for the sanitizer as it already is in fact.
std::mutex g_handOver;

// The state a blocking hand-over waits on: finished once the step has run, or once it is dropped unrun
// (the application going away), so the waiting thread never waits forever.
struct Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    std::exception_ptr failure;

    void finish(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex);
            if (finished) {
                return;
            }
            finished = true;
            failure = std::move(error);
        }
        changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return finished; });
    }
};

// Finishes its completion when the last copy of the queued step goes, whether the step ran or not.
struct CompletionTicket {
    explicit CompletionTicket(std::shared_ptr<Completion> c) : completion(std::move(c)) {}
    ~CompletionTicket() { completion->finish(nullptr); }
    CompletionTicket(const CompletionTicket&) = delete;
    CompletionTicket& operator=(const CompletionTicket&) = delete;
    std::shared_ptr<Completion> completion;
};
}  // namespace

int RunningWork() {
    return g_runningWork.load();
}

bool WaitProcessingEvents(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        SleepMs(5);
    }
    return true;
}

bool WaitForRunningWork(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int left = milliseconds - static_cast<int>(clock.elapsed());
        if (!WaitProcessingEvents([] { return RunningWork() == 0; }, std::max(left, 0))) {
            return false;
        }
        // The last task's hand-over is queued, not run, when the count reaches zero, and it may
        // start the next task: run what is queued, then look again.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (RunningWork() == 0) {
            return true;
        }
    }
}

bool IsUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

namespace {
// Qt appends the step to the interface thread's posted events. Never inlined, so that the sanitizer's
// stack of what Qt does inside the post names QueueOnUiThread, which tsan.supp lists.
[[gnu::noinline]] void Post(QCoreApplication* app, TProc fn) {
    QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn)] {
            { std::lock_guard taken(g_handOver); }
            fn();
        },
        Qt::QueuedConnection);
}
}  // namespace

[[gnu::noinline]] void QueueOnUiThread(TProc fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !fn) {
        return;
    }
    std::lock_guard queued(g_handOver);
    Post(app, std::move(fn));
}

void RunOnUiThread(const TProc& fn) {
    if (!fn) {
        return;
    }
    if (IsUiThread()) {
        fn();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    // The step is queued like any other and waited for here, rather than through a blocking queued
    // call, so that its end is ordered before the caller goes on in a way the sanitizer sees too. A
    // step dropped unrun (the application shutting down) still wakes the caller.
    auto completion = std::make_shared<Completion>();
    auto ticket = std::make_shared<CompletionTicket>(completion);
    QueueOnUiThread([&fn, ticket] {
        try {
            fn();
        } catch (...) {
            ticket->completion->finish(std::current_exception());
        }
        ticket->completion->finish(nullptr);
    });
    ticket.reset();
    completion->wait();
    if (completion->failure) {
        std::rethrow_exception(completion->failure);
    }
}

void SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void TTarefas::Iniciar(TProc work, TProc onDone) {
    ++running_;
    QPointer<QObject> owner(owner_);
    TTarefas* self = this;  // lives as long as its owner
    TMyThread::Anonymous(
        [work = std::move(work), name = name_] {
            try {
                work();
            } catch (...) {
                // A task that failed midway reads as one that got no answer.
                log::CaughtException(name);
            }
        },
        [owner, self, onDone = std::move(onDone), name = name_] {
            if (!owner) {
                return;
            }
            --self->running_;
            try {
                onDone();
            } catch (...) {
                log::CaughtException(name + "'s hand-over");
            }
            if (owner && self->OnDepois) {
                self->OnDepois();
            }
        });
}

void TMyThread::Anonymous(TProc work, TProc onTerminated) {
    auto* runner = new TMyThread();
    runner->setTerminated(std::move(onTerminated));
    runner->Start(std::move(work));
}

TMyThread* TMyThread::setTerminated(TProc value) {
    terminated_ = std::move(value);
    return this;
}

void TMyThread::Start(TProc work) {
    if (!work) {
        delete this;
        return;
    }
    ++g_runningWork;
    std::thread([this, work = std::move(work)]() mutable {
        try {
            work();
        } catch (...) {
            // Work procedures report through their own hand-overs; what escapes them is a fault
            // worth a line on standard error.
            log::CaughtException("background task");
        }
        work = nullptr;  // release what the work captured on its own thread
        // Counted down last, after the hand-over (which still touches the application object)
        // and after this thread's hold on the runner is gone.
        struct Finished {
            ~Finished() { --g_runningWork; }
        } finished;
        // The queued step owns the runner, so a step dropped unrun (the application going away)
        // still frees it.
        std::shared_ptr<TMyThread> self(this, [](TMyThread* runner) { delete runner; });
        // Termination steps run on the interface thread one at a time, in the order threads end.
        QueueOnUiThread([self] {
            if (self->terminated_) {
                try {
                    self->terminated_();
                } catch (...) {
                    log::CaughtException("background task's hand-over");
                }
            }
        });
    }).detach();
}

}  // namespace quenbal::shell
