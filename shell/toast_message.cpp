/*
 * Shows one toast at a time with a single static set of elements: a click-through layout across
 * the owner window, a rounded balloon whose width animates, and a text inside it. show builds
 * these on first use or reuses them, hides any toast still up, grows the balloon, and after
 * kTextDelayMs shows the text and hands off to WaitAndHide. WaitAndHide polls every kStepMs until
 * the deadline, then shrinks the balloon and hides the layout. Each show bumps a generation
 * number, so every pending timer of an older toast sees it was superseded and stops.
 */
#include "shell/toast_message.h"

#include <QApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <chrono>

#include "common/clock.h"
#include "shell/animation.h"
#include "shell/elements.h"
#include "shell/form_pai.h"
#include "shell/services.h"
#include "shell/thread.h"

namespace quenbal::shell {

namespace {

// Guarded pointers, so elements destroyed along with their window read as null and are rebuilt by
// the next show.
struct ToastElements {
    QPointer<TLayout> layout;
    QPointer<TRectangle> balloon;
    QPointer<QPropertyAnimation> animation;
    QPointer<TText> text;
    // Each toast gets a number; a toast's timing steps stop once a newer toast took the elements.
    quint64 generation = 0;
};

ToastElements& Elements() {
    static ToastElements elements;
    return elements;
}

// Tries the active window, then the main window, then the point-of-sale window; null when none
// exists, and show then does nothing.
QWidget* OwnerWindow() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    if (TFormPai* main = MainWindow()) {
        return main;
    }
    return PointOfSaleWindow();
}

// Waits in 100 ms steps, on the interface thread, until `seconds` have passed on the monotonic
// clock or a newer toast took over; then the balloon shrinks and the layout hides.
void WaitAndHide(quint64 generation, std::chrono::steady_clock::time_point until) {
    ToastElements& e = Elements();
    // Stops polling once a newer toast took over or the layout was destroyed.
    if (generation != e.generation || !e.layout) {
        return;
    }
    if (Clock::monotonic() < until) {
        // The layout is the timer's context, so a destroyed layout drops the step; a 3-second
        // toast takes about 30 steps.
        QTimer::singleShot(TToastMessage::kStepMs, e.layout,
                           [generation, until] { WaitAndHide(generation, until); });
        return;
    }
    if (e.animation) {
        // Running backward takes the width from its current value back toward the start value of
        // 40.
        e.animation->setDirection(QAbstractAnimation::Backward);
        e.animation->start();
    }
    if (e.text) {
        e.text->hide();
    }
    // The generation is checked again, so a toast shown during these 350 ms keeps its layout
    // visible.
    QTimer::singleShot(TToastMessage::kHideDelayMs, e.layout, [generation] {
        ToastElements& now = Elements();
        if (generation == now.generation && now.layout) {
            now.layout->hide();
        }
    });
}

}  // namespace

TLayout* TToastMessage::Layout() {
    return Elements().layout.data();
}

TRectangle* TToastMessage::Balloon() {
    return Elements().balloon.data();
}

TText* TToastMessage::Text() {
    return Elements().text.data();
}

QPropertyAnimation* TToastMessage::Animation() {
    return Elements().animation.data();
}

void TToastMessage::show(const QString& text, int Second, int Height, TToastPosition position,
                         const QColor& ballonCollor) {
    if (!IsUiThread()) {  // a background task that forgot its hand-over
        // RunOnUiThread returns only after the step has run, so capturing the arguments by
        // reference holds.
        RunOnUiThread([&] { show(text, Second, Height, position, ballonCollor); });
        return;
    }
    QWidget* owner = OwnerWindow();
    if (owner == nullptr) {
        return;
    }
    ToastElements& e = Elements();
    if (e.balloon) {
        e.balloon->hide();
    }
    if (e.layout) {
        e.layout->hide();
    }
    if (!e.layout) {
        e.layout = new TLayout(owner);
        e.layout->setObjectName(QStringLiteral("toastLayout"));
        // A toast never takes a click from the screen under it.
        e.layout->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (e.layout->parentWidget() != owner) {
        // A toast on another window moves the same elements there.
        e.layout->setParent(owner);
    }

    // Bumping it invalidates every timer still pending for the previous toast.
    const quint64 generation = ++e.generation;
    const int clientWidth = owner->width();
    const int clientHeight = owner->height();
    // For a 600-high owner and Height 40, the bottom position gives y = 600 - 40 - 20 = 540; the
    // top position always gives 5.
    const int y = position == tpTop ? 5 : clientHeight - Height - 20;
    // Tag stays 0 while the balloon grows and becomes 1 when the text appears.
    e.layout->setTag(0);
    e.layout->setGeometry(0, y, clientWidth, Height);
    e.layout->show();
    e.layout->raise();

    if (!e.balloon) {
        e.balloon = new TRectangle(e.layout);
        e.balloon->setObjectName(QStringLiteral("toastBalloon"));
    }
    e.balloon->setStroke(Qt::white);
    e.balloon->setStrokeThickness(2);
    e.balloon->setStrokeKind(TBrushKind::Solid);
    e.balloon->setFill(ballonCollor);
    // Half the height makes the balloon's ends fully round.
    e.balloon->setRadius(Height / 2.0);
    e.balloon->setHeight(Height);
    e.balloon->setAlign(TAlignLayout::Center);
    e.balloon->show();

    if (!e.animation) {
        // Built once and parented to the balloon, so it goes with the balloon; later toasts only
        // retarget its values.
        e.animation = new QPropertyAnimation(e.balloon, "Width", e.balloon);
        e.animation->setEasingCurve(EasingFor(TAnimationType::InOut, TInterpolationType::Exponential));
        e.animation->setDuration(kGrowMs);
    }
    e.animation->stop();
    e.animation->setStartValue(40.0);
    // On a 400-wide owner the balloon grows from 40 to 390 over kGrowMs.
    e.animation->setEndValue(static_cast<qreal>(clientWidth - 10));
    e.animation->setDirection(QAbstractAnimation::Forward);
    e.animation->start();

    if (!e.text) {
        e.text = new TText(e.balloon);
        e.text->setObjectName(QStringLiteral("toastText"));
    }
    // Hidden while the balloon grows; the delayed step shows it.
    e.text->hide();
    e.text->setAlign(TAlignLayout::Client);
    e.text->setMargins(QMargins(16, 2, 16, 2));
    e.text->setFontColor(Qt::white);
    e.text->setFontSize(14);
    e.text->setBold(false);
    e.text->setWordWrap(true);
    e.text->setHorzAlign(Qt::AlignHCenter);
    e.text->setVertAlign(Qt::AlignVCenter);
    e.text->setText(text);

    // A negative duration becomes zero, so the first WaitAndHide check already starts the shrink.
    const int seconds = Second < 0 ? 0 : Second;
    QTimer::singleShot(kTextDelayMs, e.layout, [generation, seconds] {
        ToastElements& now = Elements();
        if (generation != now.generation || !now.layout) {
            return;
        }
        if (now.text) {
            now.text->show();
        }
        now.layout->setTag(1);
        // The deadline counts from when the text appears, not from the call to show.
        WaitAndHide(generation, Clock::monotonic() + std::chrono::seconds(seconds));
    });
}

}  // namespace quenbal::shell
