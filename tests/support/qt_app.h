// One QApplication for a whole test executable, created on first use (tests run offscreen).
#pragma once

#include <QApplication>
#include <QThreadPool>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
#endif

namespace quenbal::test {

// Under ThreadSanitizer: Qt's raster engine fills a large area in slices on Qt's global thread pool
// and hands each slice over under Qt's own locks, which the sanitizer cannot see in a Qt built
// without it; the slices live in Qt's unexported code, so no suppression can name them (see
// tsan.supp). The program runs nothing of its own on that pool, so the pool keeps one thread for the
// whole run and the sanitizer does not watch that thread; every thread of the program stays watched.
inline void UnwatchQtThreadPool() {
#if defined(__SANITIZE_THREAD__)
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    pool->start([] { __tsan_ignore_thread_begin(); });  // the first task of the pool's one thread
#endif
}

inline QApplication* EnsureApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return existing;
    }
    static int argc = 1;
    static char name[] = "quenbal-tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    auto* app = new QApplication(argc, argv);  // lives until the process ends
    UnwatchQtThreadPool();
    return app;
}

}  // namespace quenbal::test
