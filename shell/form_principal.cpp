/*
 * Sets up the main window as a fixed-size frame that runs the base activation and opens the login
 * route once per show. The first programmatic show also centres the window on its screen.
 */
#include "shell/form_principal.h"

#include <QScreen>
#include <QShowEvent>

#include "shell/route_controller.h"
#include "shell/services.h"

namespace quenbal::shell {

TFormPrincipal::TFormPrincipal(QWidget* parent) : TFormPai(parent) {
    setObjectName(QStringLiteral("FormPrincipal"));
    // A fixed frame with the system menu and the close button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    SetMainWindow(this);
}

void TFormPrincipal::FormShow() {
    setTag(0);
}

void TFormPrincipal::FormActivate() {
    // Tag is the once-per-show latch. FormShow resets it to 0, so the first activation after a
    // show goes on, while later activations of the same show (focus coming back) stop here.
    if (Tag() == 1) {
        return;
    }
    TFormPai::FormActivate();
    setTag(1);
    // The route controller is checked because it is the base activation that creates it. Without
    // it, no screen is opened.
    if (route != nullptr) {
        route->Open("LOGIN/ABERTURA", nullptr, etNone);
    }
}

void TFormPrincipal::showEvent(QShowEvent* event) {
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only
    // the first non-spontaneous show centres, so later shows keep wherever the window was moved.
    if (!centred_ && !event->spontaneous()) {
        centred_ = true;
        if (QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    TFormPai::showEvent(event);
}

}  // namespace quenbal::shell
