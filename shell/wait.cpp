/*
 * Drives a wait overlay that is created only through New as a shared pointer, because its setters
 * return shared_from_this. The first open builds the elements once: a hidden full-size layout, a
 * black backdrop that swallows clicks, a centred box with the message and a spinning arc, and a
 * keyboard guard. Each open reparents and resizes the layout to its owner, restarts the spin,
 * shows it and takes the keyboard; close stops the spin, hides the layout and releases the
 * keyboard. open and close hand themselves over to the interface thread when called elsewhere.
 */
#include "shell/wait.h"

#include <QCoreApplication>
#include <QPropertyAnimation>

#include "shell/elements.h"
#include "shell/keyboard_guard.h"
#include "shell/thread.h"

namespace quenbal::shell {

std::shared_ptr<IWait> TWait::New(qreal backgroundOpacity) {
    // The constructor is private, so every TWait is owned by a shared_ptr and shared_from_this in
    // the setters has an owner to find.
    return std::shared_ptr<TWait>(new TWait(backgroundOpacity));
}

TWait::TWait(qreal backgroundOpacity) : FBackGroundOpacity(backgroundOpacity) {}

TWait::~TWait() {
    // Stops the spinner and releases the keyboard before the elements are deleted.
    close();
    // The overlay lives in its owner; without an application there is nothing left to free.
    if (FLayout && QCoreApplication::instance() != nullptr) {
        // Deleting the layout also deletes the backdrop, box, text, arc, animation and guard
        // parented under it.
        delete FLayout.data();
    }
}

std::shared_ptr<IWait> TWait::setColor(const QColor& value) {
    FColor = value;
    // Before the first open the elements are null and only the stored colour changes; Build
    // applies it later.
    if (messages) {
        messages->setFontColor(value);
    }
    if (loading) {
        loading->setStroke(value);
    }
    return shared_from_this();
}

std::shared_ptr<IWait> TWait::setBackgroundOpacity(qreal value) {
    FBackGroundOpacity = value;
    if (fundo) {
        fundo->setOpacity(value);
    }
    return shared_from_this();
}

void TWait::Build(QWidget* owner) {
    // Created hidden; only open shows it.
    FLayout = new TLayout(owner);
    FLayout->setObjectName(QStringLiteral("waitLayout"));
    FLayout->hide();

    fundo = new TRectangle(FLayout);
    fundo->setObjectName(QStringLiteral("fundo"));
    fundo->setFill(Qt::black);
    fundo->setStrokeKind(TBrushKind::None);
    fundo->setOpacity(FBackGroundOpacity);
    fundo->setAlign(TAlignLayout::Contents);
    // The backdrop takes the presses so nothing underneath reacts while the work runs.
    fundo->setOnClick([](TControl*) {});
    fundo->setCursor(Qt::BusyCursor);

    centro = new TLayout(FLayout);
    centro->setObjectName(QStringLiteral("centro"));
    centro->resize(kBoxWidth, kBoxHeight);
    centro->setHitTest(false);

    messages = new TText(centro);
    messages->setObjectName(QStringLiteral("messages"));
    messages->setHeight(30);
    messages->setAlign(TAlignLayout::Bottom);
    messages->setFontColor(FColor);
    messages->setFontSize(14);
    messages->setHorzAlign(Qt::AlignHCenter);
    messages->setVertAlign(Qt::AlignBottom);

    loading = new TArc(centro);
    loading->setObjectName(QStringLiteral("loading"));
    loading->resize(kSpinnerSize, kSpinnerSize);
    loading->setAlign(TAlignLayout::Center);
    loading->setStartAngle(-90);
    loading->setEndAngle(270);
    loading->setStroke(FColor);
    loading->setStrokeThickness(3);
    loading->setFillKind(TBrushKind::None);

    loadAnimation = new QPropertyAnimation(loading, "RotationAngle", loading);
    loadAnimation->setStartValue(0.0);
    loadAnimation->setEndValue(360.0);
    loadAnimation->setDuration(kSpinMs);
    // A loop count of -1 repeats until stopped, one full turn every kSpinMs.
    loadAnimation->setLoopCount(-1);

    keyboard_ = new TKeyboardGuard(FLayout);
}

void TWait::Place(QWidget* owner) {
    // A later open on another screen moves the same overlay there instead of building a second
    // one.
    if (FLayout->parentWidget() != owner) {
        FLayout->setParent(owner);
    }
    const int w = owner->width();
    const int h = owner->height();
    FLayout->setGeometry(0, 0, w, h);
    // The overlay follows its owner's size while it is shown.
    FLayout->setAlign(TAlignLayout::Contents);
    fundo->setGeometry(0, 0, w, h);
    // For an 800 by 600 owner the box lands at (300, 270), centred.
    centro->move(static_cast<int>(w / 2.0 - kBoxWidth / 2.0), static_cast<int>(h / 2.0 - kBoxHeight / 2.0));
}

void TWait::open(QWidget* owner, const QString& text) {
    if (!IsUiThread()) {  // a background task that forgot its hand-over
        // RunOnUiThread waits until the step has run, so the reference to text still holds.
        RunOnUiThread([this, owner, &text] { open(owner, text); });
        return;
    }
    if (owner == nullptr) {
        return;
    }
    FOwner = owner;
    FMessage = text;
    if (!FLayout) {
        // Build happens only on the first open; afterwards the same elements are reused.
        Build(owner);
    }
    messages->setText(text);
    Place(owner);
    centro->setAlign(TAlignLayout::Center);
    loading->setEnabled(true);
    // Stopping first makes a second open restart the spin from angle zero.
    loadAnimation->stop();
    loadAnimation->start();
    FLayout->show();
    FLayout->raise();
    keyboard_->Take(nullptr);
}

void TWait::close() {
    if (!IsUiThread()) {
        RunOnUiThread([this] { close(); });
        return;
    }
    // Each element is checked because close also runs from the destructor of an overlay that was
    // never opened.
    if (loadAnimation) {
        loadAnimation->stop();
    }
    if (FLayout) {
        FLayout->hide();
    }
    if (keyboard_) {
        keyboard_->Release();
    }
}

}  // namespace quenbal::shell
