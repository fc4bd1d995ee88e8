/*
 * Implements the route registry, parameter bags and screen navigation declared alongside.
 * TRouteParams and TRouteObject are built by chained calls returning shared_from_this, so they
 * exist only as shared_ptrs made by New. TRouteControl looks up a registered TRouteObject, creates
 * or reuses its frame and places it in the owner layout. It starts an optional geometry animation
 * and parks the step in pending_ until a single-shot timer runs Finish. Finish hides the previous
 * frame, runs enter or return handlers, points the TMainForm relay at the new frame and records it
 * in the history. Back and Clear rewind or prune that history.
 */
#include "shell/route_controller.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QTimer>

#include "common/log.h"
#include "common/text.h"
#include "shell/animation.h"
#include "shell/form_pai.h"

namespace quenbal::shell {

// ---------------------------------------------------------------------------------------------
// TRouteParams

std::shared_ptr<IRouteParams> TRouteParams::New() {
    // The constructor is private, so New is the only way to get a bag, and shared_from_this in
    // Self needs that shared_ptr.
    return std::shared_ptr<TRouteParams>(new TRouteParams());
}

std::shared_ptr<IRouteParams> TRouteParams::Self() {
    return shared_from_this();
}

std::shared_ptr<IRouteParams> TRouteParams::SetObj(json::Value value) {
    FObj = std::move(value);
    return Self();
}

std::shared_ptr<IRouteParams> TRouteParams::AddPair(const std::string& key, const std::string& value) {
    FObj.add(key, json::Value(value));
    return Self();
}

std::shared_ptr<IRouteParams> TRouteParams::AddPair(const std::string& key, const char* value) {
    // A null C string is stored as an empty string value.
    return AddPair(key, std::string(value == nullptr ? "" : value));
}

std::shared_ptr<IRouteParams> TRouteParams::AddPair(const std::string& key, const QString& value) {
    return AddPair(key, value.toStdString());
}

std::shared_ptr<IRouteParams> TRouteParams::AddPair(const std::string& key, int value) {
    FObj.add(key, json::Value(value));
    return Self();
}

std::shared_ptr<IRouteParams> TRouteParams::AddPair(const std::string& key, std::int64_t value) {
    FObj.add(key, json::Value(value));
    return Self();
}

std::shared_ptr<IRouteParams> TRouteParams::AddPair(const std::string& key, double value) {
    FObj.add(key, json::Value(value));
    return Self();
}

std::shared_ptr<IRouteParams> TRouteParams::AddPair(const std::string& key, bool value) {
    FObj.add(key, json::Value(value));
    return Self();
}

std::shared_ptr<IRouteParams> TRouteParams::AddPair(const std::string& key, TDate value) {
    return AddPair(key, FormatDateBr(value.value));
}

std::shared_ptr<IRouteParams> TRouteParams::AddPair(const std::string& key, const DateTime& value) {
    return AddPair(key, FormatDateTimeBr(value));
}

std::shared_ptr<IRouteParams> TRouteParams::AddPair(const std::string& key, const json::Value* value) {
    if (value != nullptr) {
        FObj.add(key, *value);
    }
    return Self();
}

// ---------------------------------------------------------------------------------------------
// TRouteObject

std::shared_ptr<IRouteObject> TRouteObject::New() {
    return std::shared_ptr<TRouteObject>(new TRouteObject());
}

std::shared_ptr<IRouteObject> TRouteObject::setMainForm(bool value) {
    FMainForm = value;
    return shared_from_this();
}

std::shared_ptr<IRouteObject> TRouteObject::setRoute(const std::string& route, const std::string& alias) {
    FRoute = route;
    // For example, setRoute("A") stores alias "A".
    FAlias = alias.empty() ? route : alias;
    return shared_from_this();
}

std::shared_ptr<IRouteObject> TRouteObject::setClassType(TFrameClass value) {
    FClassType = std::move(value);
    return shared_from_this();
}

std::shared_ptr<IRouteObject> TRouteObject::setReference(QWidget* value) {
    FReference = value;
    return shared_from_this();
}

std::shared_ptr<IRouteObject> TRouteObject::setOwner(QWidget* value) {
    FOwner = value;
    return shared_from_this();
}

// ---------------------------------------------------------------------------------------------
// TMainForm

TMainForm::TMainForm(QObject* parent) : QObject(parent) {
    if (auto* active = qobject_cast<TFormPai*>(QApplication::activeWindow())) {
        setMainForm(active);
    }
}

TMainForm::~TMainForm() {
    Restore();
}

// Called both on retargeting and from the destructor. The window's handlers capture this, so
// without it a destroyed relay would still be called.
void TMainForm::Restore() {
    // Every handler goes back, empty ones included, so the window never calls into a freed relay.
    if (TFormPai* window = FMainForm.data()) {
        window->OnKeyUp = std::move(FOldOnKeyUp);
        window->OnVirtualKeyboardShown = std::move(FOldVirtualKeyboardShown);
        window->OnVirtualKeyboardHidden = std::move(FOldVirtualKeyboardHidden);
    }
    FOldOnKeyUp = nullptr;
    FOldVirtualKeyboardShown = nullptr;
    FOldVirtualKeyboardHidden = nullptr;
    FMainForm = nullptr;
}

void TMainForm::setMainForm(TFormPai* window) {
    if (FMainForm.data() == window) {
        return;
    }
    // The previous window gets its own handlers back before the saved copies are overwritten for
    // the new one.
    Restore();
    FMainForm = window;
    if (window == nullptr) {
        return;
    }
    // Saved as they are, empty or not. KeyUp and the keyboard relays run them before the frame's
    // handler.
    FOldOnKeyUp = window->OnKeyUp;
    FOldVirtualKeyboardShown = window->OnVirtualKeyboardShown;
    FOldVirtualKeyboardHidden = window->OnVirtualKeyboardHidden;
    window->OnKeyUp = [this](QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
        KeyUp(sender, key, keyChar, shift);
    };
    window->OnVirtualKeyboardShown = [this](QObject* sender, bool visible, const QRect& bounds) {
        VirtualKeyboardShown(sender, visible, bounds);
    };
    window->OnVirtualKeyboardHidden = [this](QObject* sender, bool visible, const QRect& bounds) {
        VirtualKeyboardHidden(sender, visible, bounds);
    };
}

void TMainForm::KeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
    if (FOldOnKeyUp) {
        // Called through a copy so the callable survives if it reassigns its own member while
        // running. The same pattern appears in the other relays and in RunExit and Finish.
        TKeyEvent handler = FOldOnKeyUp;
        handler(sender, key, keyChar, shift);
    }
    if (onFrameKeyUp) {
        TKeyEvent handler = onFrameKeyUp;
        handler(sender, key, keyChar, shift);
    }
}

void TMainForm::VirtualKeyboardShown(QObject* sender, bool visible, const QRect& bounds) {
    if (FOldVirtualKeyboardShown) {
        TVirtualKeyboardEvent handler = FOldVirtualKeyboardShown;
        handler(sender, visible, bounds);
    }
    if (onFrameVirtualKeyboardShown) {
        TVirtualKeyboardEvent handler = onFrameVirtualKeyboardShown;
        handler(sender, visible, bounds);
    }
}

void TMainForm::VirtualKeyboardHidden(QObject* sender, bool visible, const QRect& bounds) {
    if (FOldVirtualKeyboardHidden) {
        TVirtualKeyboardEvent handler = FOldVirtualKeyboardHidden;
        handler(sender, visible, bounds);
    }
    if (onFrameVirtualKeyboardHidden) {
        TVirtualKeyboardEvent handler = onFrameVirtualKeyboardHidden;
        handler(sender, visible, bounds);
    }
}

// ---------------------------------------------------------------------------------------------
// TRouteControl

TRouteControl::TRouteControl(QWidget* owner) : FOwner(owner), FMainForm(new TMainForm()) {
    // The relay serves the window that holds the layout, whichever window happens to be active.
    if (owner != nullptr) {
        // The relay is bound to the owner's top-level window only if it is a TFormPai; otherwise
        // the relay is left without a window.
        if (auto* window = qobject_cast<TFormPai*>(owner->window())) {
            FMainForm->setMainForm(window);
        }
    }
    // Child of this, so it is destroyed with the controller. Its timeout is the normal way a
    // pending Open reaches Finish.
    finishTimer_ = new QTimer(this);
    finishTimer_->setSingleShot(true);
    connect(finishTimer_, &QTimer::timeout, this, [this] { Finish(); });
}

TRouteControl::~TRouteControl() {
    // The timer and the animation stop before pending_ is dropped, and the relay is deleted before
    // any exit handler runs. The window therefore has its own handlers back and no Finish can fire
    // during teardown.
    finishTimer_->stop();
    if (pending_ && pending_->animation) {
        pending_->animation->stop();
    }
    pending_.reset();
    delete FMainForm;
    FMainForm = nullptr;

    // Each frame's exit handler runs once, the one in front first, then the history's from the
    // oldest.
    std::vector<QWidget*> exited;
    // For example, with front B and history [A, B], B's exit runs, then A's, and B is skipped the
    // second time.
    const auto exitOnce = [&exited](QWidget* frame) {
        if (frame == nullptr || std::find(exited.begin(), exited.end(), frame) != exited.end()) {
            return;
        }
        exited.push_back(frame);
        RunExit(frame);
    };
    if (FActive) {
        exitOnce(FActive->getReference());
    }
    FList.clear();
    for (const auto& entry : FListBack) {
        exitOnce(entry->getReference());
    }
    FListBack.clear();
    FActive.reset();
}

void TRouteControl::Add(const std::shared_ptr<IRouteObject>& route) {
    if (route) {
        FList.push_back(route);
    }
}

// The first registered route with the key wins; later duplicates are never found.
std::shared_ptr<IRouteObject> TRouteControl::Find(const std::string& key) const {
    for (const auto& entry : FList) {
        if (entry->getRoute() == key) {
            return entry;
        }
    }
    return nullptr;
}

bool TRouteControl::TransitionRunning() const {
    return pending_ != nullptr;
}

void TRouteControl::FinishTransition() {
    if (pending_) {
        // The timer is stopped so the step that Finish runs now cannot run a second time on
        // timeout.
        finishTimer_->stop();
        Finish();
    }
}

void TRouteControl::PassParams(QWidget* frame, const std::shared_ptr<IRouteParams>& params) {
    auto* base = qobject_cast<TFrmPai*>(frame);
    // Null params, or params whose value is not an object, leave the frame's earlier parameters
    // untouched.
    if (base != nullptr && params && params->getObj().isObject()) {
        base->setParams(params->getObj());
    }
}

void TRouteControl::RunExit(QWidget* frame) {
    auto* base = qobject_cast<TFrmPai*>(frame);
    if (base != nullptr && base->OnExit) {
        std::function<void()> handler = base->OnExit;
        try {
            handler();
        } catch (...) {
            log::CaughtException("screen exit handler");
        }
    }
}

void TRouteControl::TakeOut(QWidget* frame) {
    // The frame leaves the screen but stays a (hidden) child of the layout, which keeps owning it.
    if (frame != nullptr) {
        frame->hide();
    }
}

void TRouteControl::Forget(const std::shared_ptr<IRouteObject>& route) {
    if (!route) {
        return;
    }
    if (QWidget* frame = route->getReference()) {
        // The reference is cleared first, so a pending Finish for this frame sees the mismatch and
        // returns, and the next Open creates a fresh frame.
        route->setReference(nullptr);
        frame->hide();
        frame->deleteLater();  // nobody reaches it any more; the next Open makes a new one
    }
}

void TRouteControl::Open(const std::string& route, const std::shared_ptr<IRouteParams>& params,
                         TREffectType effectType) {
    FinishTransition();
    if (IsBlank(route)) {
        return;
    }
    QWidget* owner = FOwner.data();
    if (owner == nullptr) {
        return;
    }
    // While the update screen is up nothing else covers it (a login that ends later, a payment
    // notification): a mandatory update could otherwise be walked past. Messages still show; the
    // other screen comes once the update screen is left.
    auto* window = qobject_cast<TFormPai*>(owner->window());
    // The update screen itself and the message route pass through; every other route is queued
    // until the update ends.
    if (window != nullptr && window->AtualizandoSistema() && route != kRotaAtualizacao &&
        route != "APPLICATION/MESSAGE") {
        // The deferred call holds a QPointer, so it does nothing if the controller was destroyed
        // meanwhile. The params stay alive through the captured shared_ptr.
        QPointer<TRouteControl> self(this);
        window->AposAtualizacao([self, route, params, effectType] {
            if (self) {
                self->Open(route, params, effectType);
            }
        });
        return;
    }
    // The screen in front stays; it only receives the new parameters.
    if (FActive && FActive->getRoute() == route && FActive->getReference() != nullptr) {
        if (params) {
            PassParams(FActive->getReference(), params);
        }
        return;
    }
    const std::shared_ptr<IRouteObject> target = Find(route);
    if (!target) {
        return;
    }

    // A main-form route whose frame already exists skips parameters and LoadLayout, and later gets
    // FrameReturn instead of OnEnter. Other routes rerun both on every opening.
    bool events = !target->getMainForm();
    QWidget* frame = target->getReference();
    if (frame == nullptr) {
        const TFrameClass& frameClass = target->getClassType();
        if (!frameClass) {
            return;
        }
        // The frame is created under the route's owner and moved into the layout below when that
        // owner differs.
        frame = frameClass.create(target->getOwner());
        if (frame == nullptr) {
            return;
        }
        target->setReference(frame);
        events = true;  // a frame opened for the first time always runs its events
    }
    if (events) {
        if (auto* base = qobject_cast<TFrmPai*>(frame)) {
            PassParams(base, params);
            base->LoadLayout();
        }
    }

    auto* control = qobject_cast<TControl*>(frame);
    if (control != nullptr) {
        // Alignment is dropped while the geometry is set by hand and animated; Finish sets it back
        // to Client.
        control->setAlign(TAlignLayout::None);
    }
    if (frame->parentWidget() != owner) {
        frame->setParent(owner);
    }
    const int w = owner->width();
    const int h = owner->height();
    frame->setGeometry(0, 0, w, h);
    frame->show();
    frame->raise();

    auto pending = std::make_unique<Pending>();
    pending->route = target;
    pending->frame = frame;
    pending->events = events;

    QRect from;
    switch (effectType) {
        case etRightToLeft:
            // The frame is already w wide here, so it starts exactly one layout width off to the
            // right.
            from = QRect(frame->width(), 0, w, h);
            break;
        case etBottomToTop:
            from = QRect(0, frame->height(), w, h);
            break;
        case etCenterToSides:
            // Position from the layout's half size minus the (already shrunk) frame size.
            from = QRect(static_cast<int>(w / 2.0 - 50), static_cast<int>(h / 2.0 - 50), 50, 50);
            break;
        case etNone:
        default:
            break;
    }
    if (effectType == etRightToLeft || effectType == etBottomToTop || effectType == etCenterToSides) {
        frame->setGeometry(from);
        // The animation is parented to the frame and deletes itself when it stops, which nulls the
        // QPointer kept in Pending.
        auto* animation = new QPropertyAnimation(frame, "geometry", frame);
        animation->setDuration(kAnimationMs);
        animation->setEasingCurve(EasingFor(TAnimationType::Out, TInterpolationType::Back));
        animation->setStartValue(from);
        animation->setEndValue(QRect(0, 0, w, h));
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        pending->animation = animation;
    }
    pending_ = std::move(pending);
    // The 450 ms delay outlasts the 400 ms animation. With etNone the 0 ms timer runs Finish on
    // the next event-loop pass, not inside Open.
    finishTimer_->start(effectType == etNone ? 0 : kFinishDelayMs);
}

void TRouteControl::Finish() {
    if (!pending_) {
        return;
    }
    // pending_ is emptied before any handler runs, so an Open or Back called from OnEnter starts
    // cleanly instead of finishing this step again.
    const std::unique_ptr<Pending> step = std::move(pending_);
    if (step->animation) {
        step->animation->stop();
    }
    QWidget* frame = step->frame.data();
    // The frame may have been destroyed, or the route forgotten by Clear, while the step was
    // pending.
    if (frame == nullptr || step->route->getReference() != frame) {
        return;  // the frame went away meanwhile
    }
    if (auto* control = qobject_cast<TControl*>(frame)) {
        control->setAlign(TAlignLayout::Client);
    } else if (QWidget* owner = FOwner.data()) {
        frame->setGeometry(owner->rect());
    }

    if (FActive) {
        QWidget* previous = FActive->getReference();
        if (previous != nullptr && previous != frame) {
            // The previous frame is only hidden, never deleted. Its exit handler is skipped for
            // main-form routes, matching that they also get no OnEnter on return.
            if (!FActive->getMainForm()) {
                RunExit(previous);
            }
            TakeOut(previous);
        }
    }
    FActive = step->route;

    auto* base = qobject_cast<TFrmPai*>(frame);
    if (step->events && base != nullptr && base->OnEnter) {
        std::function<void()> handler = base->OnEnter;
        try {
            handler();
        } catch (...) {
            log::CaughtException("screen enter handler");
        }
    }
    if (!step->events && base != nullptr) {
        base->FrameReturn();
    }
    RelayTo(frame);

    // Only a repeat of the newest entry is skipped. Back, which pops before reopening, therefore
    // never leaves the same route twice at the end.
    if (FListBack.empty() || FListBack.back()->getRoute() != step->route->getRoute()) {
        FListBack.push_back(step->route);
    }
    log::Debug("screen shown: " + step->route->getRoute());
}

namespace {

// A handler that calls the frame's current handler `member` while the frame lives; empty when
// the frame has none.
template <class Handler>
Handler Forward(const QPointer<TFrmPai>& frame, Handler TFrmPai::*member) {
    // A frame with no handler at relay time gets an empty function, and a handler assigned later
    // is not picked up until the next RelayTo. The lambda checks again on each call because the
    // frame or its handler may go away.
    if (!frame || !((*frame).*member)) {
        return nullptr;
    }
    return [frame, member](auto&&... args) {
        if (frame && ((*frame).*member)) {
            Handler handler = (*frame).*member;
            handler(std::forward<decltype(args)>(args)...);
        }
    };
}

}  // namespace

void TRouteControl::RelayTo(QWidget* frame) {
    // It is null only after the destructor has deleted the relay.
    if (FMainForm == nullptr) {
        return;
    }
    // The relay always points at the frame in front; a frame without handlers gets no events
    // rather than the previous frame's.
    QPointer<TFrmPai> base(qobject_cast<TFrmPai*>(frame));
    FMainForm->onFrameKeyUp = Forward(base, &TFrmPai::OnKeyUp);
    FMainForm->onFrameVirtualKeyboardShown = Forward(base, &TFrmPai::OnKeyboardShown);
    FMainForm->onFrameVirtualKeyboardHidden = Forward(base, &TFrmPai::OnKeyboardHidden);
}

bool TRouteControl::Back(const std::string& route, const std::shared_ptr<IRouteParams>& params) {
    FinishTransition();
    // Going back needs the current entry plus at least one earlier one.
    if (FListBack.size() <= 1) {
        return false;
    }
    if (IsBlank(route)) {
        // For example, with history [A, B, C], the target is B and the history becomes [A, B].
        // Open then brings B to the front, and Finish does not push it again.
        const std::shared_ptr<IRouteObject> target = FListBack[FListBack.size() - 2];
        FListBack.pop_back();
        Open(target->getRoute(), params, etNone);
        return false;
    }
    // The search runs from the newest entry. For example, Back("B") on [A, B, C, D] trims to [A,
    // B] and opens B. A key not in the history changes nothing.
    for (std::size_t i = FListBack.size(); i-- > 0;) {
        if (FListBack[i]->getRoute() == route) {
            FListBack.erase(FListBack.begin() + static_cast<std::ptrdiff_t>(i) + 1, FListBack.end());
            Open(route, params, etNone);
            break;
        }
    }
    return false;
}

void TRouteControl::Clear(const std::string& route, const std::shared_ptr<IRouteParams>& params,
                          bool forceClose) {
    FinishTransition();
    if (IsBlank(route)) {
        return;
    }
    // Without forceClose, the route in front is never cleared.
    if (FActive && FActive->getRoute() == route && !forceClose) {
        return;
    }
    // The oldest matching history entry is the one cleared.
    const auto found = std::find_if(FListBack.begin(), FListBack.end(),
                                    [&route](const auto& entry) { return entry->getRoute() == route; });
    if (found != FListBack.end()) {
        const std::shared_ptr<IRouteObject> entry = *found;
        if (QWidget* frame = entry->getReference()) {
            auto* base = qobject_cast<TFrmPai*>(frame);
            if (base != nullptr && base->OnExit) {
                // Params reach the frame only when it has an exit handler, right before that
                // handler runs.
                PassParams(base, params);
                RunExit(base);
            }
            TakeOut(frame);
        }
        Forget(entry);
        FListBack.erase(std::find(FListBack.begin(), FListBack.end(), entry));
        // Only the cleared screen stops being the one in front; another screen in front stays.
        if (FActive == entry) {
            FActive.reset();
            RelayTo(nullptr);
        }
        return;
    }
    // A route neither in the history nor forced out leaves everything as it is.
    if (!forceClose) {
        return;
    }
    if (FActive) {
        if (QWidget* frame = FActive->getReference()) {
            auto* base = qobject_cast<TFrmPai*>(frame);
            if (base != nullptr && base->OnExit) {
                PassParams(base, params);
                RunExit(base);
            }
            TakeOut(frame);
        }
    }
    if (!FListBack.empty()) {
        // Whatever route is newest in the history is forgotten and dropped, and its frame is
        // deleted later.
        Forget(FListBack.back());
        FListBack.pop_back();
    }
    // The screen in front was taken away: no route is in front any more, so the next Open of
    // any key, that one included, opens a screen normally.
    if (FActive) {
        FActive.reset();
        RelayTo(nullptr);
    }
}

}  // namespace quenbal::shell
