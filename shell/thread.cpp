#include "shell/thread.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <exception>
#include <thread>

namespace quenbal::shell {

bool IsUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void QueueOnUiThread(TProc fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !fn) {
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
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
    // A blocking queued call wakes the caller even when the event is dropped unrun (the
    // application shutting down), so a background task never waits forever.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        app,
        [&fn, &failure] {
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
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
    std::thread([this, work = std::move(work)]() mutable {
        try {
            work();
        } catch (...) {
            // Swallowed on purpose: work procedures report through their own hand-overs.
        }
        work = nullptr;  // release what the work captured on its own thread
        TMyThread* self = this;
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) {
            delete self;
            return;
        }
        // Termination steps run on the interface thread one at a time, in the order threads end.
        const bool queued = QMetaObject::invokeMethod(
            app,
            [self] {
                if (self->terminated_) {
                    try {
                        self->terminated_();
                    } catch (...) {
                    }
                }
                delete self;
            },
            Qt::QueuedConnection);
        if (!queued) {
            delete self;
        }
    }).detach();
}

}  // namespace quenbal::shell
