/*
 * Keeps the process-wide hooks and the two window slots as function-local statics, each created on
 * first use; the slots are QPointers, so a destroyed window reads back as null.
 */
#include "shell/services.h"

#include "shell/form_pai.h"

namespace quenbal::shell {

namespace {

QPointer<TFormPai>& MainWindowSlot() {
    static QPointer<TFormPai> window;
    return window;
}

QPointer<TFormPai>& PointOfSaleWindowSlot() {
    static QPointer<TFormPai> window;
    return window;
}

}  // namespace

ShellServices& Services() {
    static ShellServices services;
    return services;
}

void SetMainWindow(TFormPai* window) {
    MainWindowSlot() = window;
}

TFormPai* MainWindow() {
    return MainWindowSlot().data();
}

void SetPointOfSaleWindow(TFormPai* window) {
    PointOfSaleWindowSlot() = window;
}

TFormPai* PointOfSaleWindow() {
    return PointOfSaleWindowSlot().data();
}

}  // namespace quenbal::shell
