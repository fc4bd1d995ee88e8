#include "shell/keyboard_guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QSet>

namespace quenbal::shell {

namespace {

// The guards taken, oldest first: the last one of a window owns its keyboard.
QList<TKeyboardGuard*>& TakenGuards() {
    static QList<TKeyboardGuard*> guards;
    return guards;
}

// Keys pressed while a guard owned the keyboard. Their release is dropped unless it reaches the
// owner: the Enter that closes a dialog must not act again, on its release, in the screen behind.
QSet<int>& HeldKeys() {
    static QSet<int> keys;
    return keys;
}

bool CanTakeFocus(const QWidget* widget) {
    return widget != nullptr && widget->isVisible() && widget->isEnabled() &&
           widget->focusPolicy() != Qt::NoFocus;
}

bool IsKeyEvent(const QEvent* event) {
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
           event->type() == QEvent::ShortcutOverride;
}

// One application filter serves every guard.
class KeyFilter : public QObject {
  public:
    static KeyFilter& Instance() {
        static auto* filter = new KeyFilter(qApp);
        return *filter;
    }
    // In front of every other application filter, the windows' key-up relays included.
    void MoveToFront() {
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
};

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!IsKeyEvent(event) || !watched->isWidgetType()) {
        return false;
    }
    // A key the owner leaves unused travels up to the window, outside the owner, and ends there.
    auto* widget = static_cast<QWidget*>(watched);
    const TKeyboardGuard* guard = TKeyboardGuard::ActiveFor(widget->window());
    const auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress && guard != nullptr) {
        HeldKeys().insert(key->key());
    }
    if (event->type() == QEvent::KeyRelease && HeldKeys().contains(key->key())) {
        if (!key->isAutoRepeat()) {
            HeldKeys().remove(key->key());
        }
        return guard == nullptr || !guard->Owns(widget);
    }
    if (guard == nullptr || guard->Owns(widget)) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // no shortcut of the screen behind fires either
    } else if (event->type() == QEvent::KeyPress && CanTakeFocus(guard->First()) &&
               !guard->Owns(QApplication::focusWidget())) {
        guard->First()->setFocus(Qt::OtherFocusReason);  // the next key goes where it belongs
    }
    return true;
}

}  // namespace

TKeyboardGuard::TKeyboardGuard(QWidget* owner) : QObject(owner), owner_(owner) {}

TKeyboardGuard::~TKeyboardGuard() {
    TakenGuards().removeAll(this);
}

TKeyboardGuard* TKeyboardGuard::ActiveFor(const QWidget* window) {
    const QList<TKeyboardGuard*>& guards = TakenGuards();
    for (auto it = guards.crbegin(); it != guards.crend(); ++it) {
        TKeyboardGuard* guard = *it;
        // A hidden owner (a dialog closed by a screen change) holds nothing back.
        if (guard->owner_ && guard->owner_->isVisible() && guard->owner_->window() == window) {
            return guard;
        }
    }
    return nullptr;
}

bool TKeyboardGuard::Owns(const QWidget* widget) const {
    return owner_ && widget != nullptr && (widget == owner_ || owner_->isAncestorOf(widget));
}

void TKeyboardGuard::Take(QWidget* first) {
    first_ = first;
    if (!taken_) {
        // The window's own focus widget: it is kept while another window is active.
        QWidget* focused = owner_ ? owner_->window()->focusWidget() : nullptr;
        previous_ = focused != nullptr && !Owns(focused) ? focused : nullptr;
        taken_ = true;
    }
    TakenGuards().removeAll(this);
    TakenGuards().append(this);
    KeyFilter::Instance().MoveToFront();
    // Without a widget to focus (the wait overlay) the focus stays where it is, so that whatever
    // comes next (a message, the end of the wait) finds the box the user was in; its keys are dropped.
    if (CanTakeFocus(first)) {
        first->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* TKeyboardGuard::Release(QWidget* returnTo) {
    if (!taken_) {
        return nullptr;
    }
    taken_ = false;
    TakenGuards().removeAll(this);
    // The filter stays installed: the release of a key pressed meanwhile is still to come.
    QWidget* focused = owner_ ? owner_->window()->focusWidget() : nullptr;
    const bool movedElsewhere = focused != nullptr && !Owns(focused) && focused != previous_.data();
    QWidget* target = CanTakeFocus(returnTo)                       ? returnTo
                      : !movedElsewhere && CanTakeFocus(previous_) ? previous_.data()
                                                                   : nullptr;
    previous_ = nullptr;
    if (target != nullptr) {
        target->setFocus(Qt::OtherFocusReason);
    } else if (Owns(focused)) {
        focused->clearFocus();
    }
    return target;
}

}  // namespace quenbal::shell
