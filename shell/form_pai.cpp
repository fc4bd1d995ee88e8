/*
 * TFormPai is the main window that hosts the program's screens. Its constructor sets the Brazilian
 * locale, the look's font and colours, and a client-aligned layout to hold the screens. On the
 * first activation it creates the route controller over that layout, fills it from kRouteTable and
 * starts the update check. While FAtualizandoSistema is set, steps given to AposAtualizacao wait
 * in a list, and they are queued to run once the flag is cleared. Closing asks each screen in the
 * route history, newest first, whether it may close, and an application-wide filter turns key
 * releases in this window into OnKeyUp calls.
 */
#include "shell/form_pai.h"

#include <QApplication>
#include <QCloseEvent>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QSessionManager>

#include "common/generics.h"
#include "shell/accessibility.h"
#include "shell/colors.h"
#include "shell/gui_helpers.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/services.h"
#include "shell/thread.h"

namespace quenbal::shell {

TFormPai::TFormPai(QWidget* parent) : QWidget(parent, Qt::Window) {
    // FormCreate: every date and number of the program is written the Brazilian way.
    FAtualizandoSistema = false;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    InstallAccessibility();

    // Frames are sometimes made before they have a window; the application's font is the look's.
    QApplication::setFont(DefaultFont());
    setFont(DefaultFont());
    QPalette colors = palette();
    colors.setColor(QPalette::Window, QColor::fromRgba(palette::Background));
    colors.setColor(QPalette::WindowText, QColor::fromRgba(palette::Text));
    setPalette(colors);
    setAutoFillBackground(true);

    lyCompleto = new TLayout(this);
    lyCompleto->setObjectName(QStringLiteral("lyCompleto"));
    lyCompleto->setAlign(TAlignLayout::Client);

    // The filter is installed on the whole application, so it sees every widget's events;
    // eventFilter keeps only key releases whose target lies in this window.
    qApp->installEventFilter(this);
    // The desktop's end of session asks nobody: the screens settle what they can.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SessionEnding(); });
    if (QInputMethod* input = QGuiApplication::inputMethod()) {
        // Only the active window reports the input method's keyboard, with the rectangle it
        // covers, so that another window's screens are not moved by it.
        connect(input, &QInputMethod::visibleChanged, this, [this, input] {
            if (isActiveWindow()) {
                DoVirtualKeyboard(input->isVisible(), input->keyboardRectangle().toRect());
            }
        });
    }
}

TFormPai::~TFormPai() {
    DestroyRoute();
}

void TFormPai::DestroyRoute() {
    FreeAndClear(route);
}

void TFormPai::RegisterRouteTable(TRouteControl* controller) {
    if (controller == nullptr) {
        return;
    }
    TFrmMessage::RegisterClass();
    // Entries whose frame class FindFrameClass cannot find are skipped, so the controller holds
    // only the routes this build can show.
    for (const TRouteTableEntry& entry : kRouteTable) {
        TFrameClass frameClass = FindFrameClass(entry.frameClass);
        if (!frameClass) {
            continue;  // that screen is not part of this build
        }
        controller->Add(TRouteObject::New()
                            ->setRoute(entry.route)
                            ->setClassType(std::move(frameClass))
                            ->setMainForm(entry.mainForm));
    }
}

void TFormPai::SetAtualizandoSistema(bool value) {
    FAtualizandoSistema = value;
    // Raising the flag only records it; stored steps are released only when it is cleared.
    if (value) {
        return;
    }
    std::vector<std::function<void()>> passos;
    // Swapping empties the member before anything runs. Each queued step goes back through
    // AposAtualizacao, so a step that arrives after the flag was raised again is stored once more
    // rather than run. The QPointer drops the steps if the window is gone.
    passos.swap(aposAtualizacao_);
    QPointer<TFormPai> self(this);
    for (auto& passo : passos) {
        // After the event that left the update screen, so its own screen change comes first.
        QueueOnUiThread([self, passo = std::move(passo)] {
            if (self) {
                self->AposAtualizacao(passo);
            }
        });
    }
}

void TFormPai::AposAtualizacao(std::function<void()> passo) {
    if (!passo) {
        return;
    }
    if (FAtualizandoSistema) {
        aposAtualizacao_.push_back(std::move(passo));
        return;
    }
    passo();
}

bool TFormPai::AtualizacaoEncontrada(const json::Value&, const std::string&) {
    return true;  // the screen says why when it cannot install
}

bool TFormPai::LiberarInstalacao(std::function<void(bool)>) {
    return true;
}

QStringList TFormPai::ArgumentosReinicio() const {
    return {};  // the main window is the run without arguments
}

void TFormPai::EncerrarAposAtualizacao() {
    CloseApplication();
}

void TFormPai::FecharSemAtualizar() {
    CloseApplication();
}

void TFormPai::ContinuarSemAtualizar() {
    // The update screen's own entry, when still to come, must not raise the flag again afterwards.
    if (route != nullptr) {
        route->FinishTransition();
    }
    SetAtualizandoSistema(false);
    if (route == nullptr) {
        return;
    }
    // With more than one entry in the history, Back returns to the screen before the update
    // screen; otherwise there is nothing to go back to, and kRotaAtualizacao is handed to Clear.
    if (route->History().size() > 1) {
        route->Back();
    } else {
        route->Clear(kRotaAtualizacao, nullptr, true);
    }
}

void TFormPai::FormActivate() {
    // tag_ becomes 1 after the first activation, so later WindowActivate events return here and
    // the route is created and filled only once.
    if (tag_ == 1) {
        return;
    }
    tag_ = 1;
    if (route == nullptr) {
        route = new TRouteControl(lyCompleto);
        RegisterRouteTable(route);
    }
    setStatusBarColor(QColor::fromRgba(palette::Background));
    // The check runs beside the first screen; it reaches the window only through the guard.
    if (auto check = Services().checkForUpdate) {
        QPointer<TFormPai> self(this);
        // The worker gets a QPointer copy of the window, so the check can find the window
        // destroyed before it finishes.
        TMyThread::Anonymous([check = std::move(check), self] { check(self); });
    }
}

void TFormPai::VerificarAtualizacao() {
    if (const auto& check = Services().checkForUpdate) {
        // Unlike FormActivate, this runs the check on the calling thread.
        check(QPointer<TFormPai>(this));
    }
}

void TFormPai::setStatusBarColor(const QColor& color) {
    if (const auto& hook = Services().statusBarColor) {
        hook(ColorToText(color).toStdString());
    }
}

void TFormPai::FormClose() {
    DestroyRoute();
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
}

bool TFormPai::ScreensAllowClose() {
    // closeNow sets closeLetGo_ before calling close() again. For example, a screen answers false,
    // finishes its own work and then calls closeNow; the second closeEvent then closes without
    // asking the screens again.
    if (closeLetGo_ || route == nullptr) {
        return true;
    }
    QPointer<TFormPai> self(this);
    const auto closeNow = [self] {
        if (self) {
            self->closeLetGo_ = true;
            self->close();
        }
    };
    const auto history = route->History();  // a screen may change it while it is asked
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        auto* frame = qobject_cast<TFrmPai*>((*entry)->getReference());
        if (frame != nullptr && !frame->CloseRequested(closeNow)) {
            return false;
        }
    }
    return true;
}

void TFormPai::SessionEnding() {
    if (route == nullptr) {
        return;
    }
    const auto history = route->History();
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        if (auto* frame = qobject_cast<TFrmPai*>((*entry)->getReference())) {
            frame->SessionEnding();
        }
    }
}

void TFormPai::DoKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
    if (OnKeyUp) {
        // The handler is called through a copy, so it may replace OnKeyUp while it runs.
        TKeyEvent handler = OnKeyUp;
        handler(sender, key, keyChar, shift);
    }
}

void TFormPai::DoVirtualKeyboard(bool visible, const QRect& bounds) {
    TVirtualKeyboardEvent handler = visible ? OnVirtualKeyboardShown : OnVirtualKeyboardHidden;
    if (handler) {
        handler(this, visible, bounds);
    }
}

bool TFormPai::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // The base class handles activation first, and FormActivate runs afterwards.
        const bool handled = QWidget::event(event);
        FormActivate();
        return handled;
    }
    return QWidget::event(event);
}

void TFormPai::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, which come from the window system, skip FormShow; only the program's own
    // show() reaches it.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TFormPai::closeEvent(QCloseEvent* event) {
    if (!ScreensAllowClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    // FormClose runs only when the base handler left the event accepted, so an ignored close keeps
    // the route alive.
    if (event->isAccepted()) {
        FormClose();
    }
}

bool TFormPai::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyRelease) {
        return QWidget::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    // A key event travels up from the focused control; take it once, where it starts.
    QWidget* start = QApplication::focusWidget();
    if (start == nullptr || start->window() != this) {
        start = this;
    }
    if (widget != start) {
        return false;
    }
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (keyEvent->isAutoRepeat()) {
        return false;
    }
    int key = KeyCodeFromQt(keyEvent->key());
    const QString text = keyEvent->text();
    QChar keyChar = text.isEmpty() ? QChar() : text.front();
    DoKeyUp(widget, key, keyChar, keyEvent->modifiers());
    // The key goes to the handlers by reference, and a handler that sets it to 0 stops the event
    // from reaching the widgets.
    return key == 0;  // a handler consumed it
}

}  // namespace quenbal::shell
