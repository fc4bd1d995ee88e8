// One QApplication for a whole test executable, created on first use (tests run offscreen).
#pragma once

#include <QApplication>

namespace quenbal::test {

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
    return new QApplication(argc, argv);  // lives until the process ends
}

}  // namespace quenbal::test
