// Background work and the hand-over of steps to the interface thread.
//
// A TMyThread runs one work procedure on its own thread and frees itself; its termination
// procedure runs afterwards on the interface thread, whether the work ended normally or threw.
// Exceptions of the work procedure do not travel: background work reports through its own
// hand-overs, never by raising; one that escapes anyway is written on standard error.
#pragma once

#include <QObject>
#include <functional>
#include <string>

namespace quenbal::shell {

using TProc = std::function<void()>;

class TMyThread {
  public:
    // Runs `work` on a new thread, then `onTerminated` (may be empty) on the interface thread.
    // Without a work procedure nothing runs and `onTerminated` is never called.
    static void Anonymous(TProc work, TProc onTerminated = {});

    TMyThread() = default;
    TMyThread(const TMyThread&) = delete;
    TMyThread& operator=(const TMyThread&) = delete;

    // The runner frees itself once its termination step has run; use it only through a pointer
    // from `new` and do not touch it after Start.
    TMyThread* setTerminated(TProc value);
    void Start(TProc work);

  private:
    ~TMyThread() = default;
    TProc terminated_;
};

// The background tasks of one object that lives on the interface thread: counted while they run,
// an exception that escapes them written on standard error under `name`, and their hand-overs
// dropped once the owner is gone (the object may be destroyed while a platform call is out).
// Keep it as a member of `owner`.
class TTarefas {
  public:
    TTarefas(QObject* owner, std::string name) : owner_(owner), name_(std::move(name)) {}
    // Runs `work` on a new thread, then `onDone` and OnDepois on the interface thread.
    void Iniciar(TProc work, TProc onDone);
    int EmAndamento() const { return running_; }
    // After every hand-over, with the count already lowered.
    TProc OnDepois;

  private:
    QObject* owner_;
    std::string name_;
    int running_ = 0;
};

// How many work procedures have been started and not yet returned. Counted from the moment a
// runner is started, so a task whose thread has not been scheduled yet is already included: the
// program waits for zero before it tears down what the tasks use.
int RunningWork();

// On the interface thread: waits until `done` answers true, handing background steps to the
// interface meanwhile. False when the deadline passed first.
bool WaitProcessingEvents(const std::function<bool()>& done, int milliseconds);

// On the interface thread: waits until no work procedure is running and the hand-overs already
// queued have run (they may start further work), handing their steps to the
// interface meanwhile. False when the deadline passed first.
bool WaitForRunningWork(int milliseconds);

// Runs `fn` on the interface thread and returns when it has run: at once when already there,
// otherwise it waits for the interface thread. An exception of `fn` reaches the caller. Without a
// running application, or when the application goes away before it could run `fn`, nothing runs.
void RunOnUiThread(const TProc& fn);

// Queues `fn` to run on the interface thread later and returns at once.
void QueueOnUiThread(TProc fn);

// True on the interface thread (the thread of the application object).
bool IsUiThread();

// Sleeps the calling background thread; never call it on the interface thread.
void SleepMs(int milliseconds);

}  // namespace quenbal::shell
