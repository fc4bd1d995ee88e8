/*
 * Builds Qt property animations from the program's own easing names and manages the short-lived
 * ones. EasingFor turns an animation type and interpolation into a QEasingCurve.
 * CreateFloatAnimation makes an animation that is not started and is parented to its target.
 * AnimateFloat first stops any earlier marked animation of the same property, then marks and
 * starts a new one that deletes itself when stopped. StopPropertyAnimation acts only on marked
 * direct children, so animations that callers build with CreateFloatAnimation and start themselves
 * are left to them.
 */
#include "shell/animation.h"

#include <QPointer>

namespace quenbal::shell {

namespace {

// Marks the animations started by AnimateFloat so StopPropertyAnimation leaves others alone.
constexpr char kTransientMark[] = "quenbalTransient";

}  // namespace

QEasingCurve EasingFor(TAnimationType type, TInterpolationType interpolation) {
    using E = QEasingCurve;
    // Picks one of three curve types by the animation type; for example Out with Cubic gives
    // OutCubic.
    const auto pick = [type](E::Type in, E::Type out, E::Type inOut) {
        switch (type) {
            case TAnimationType::In:
                return in;
            case TAnimationType::Out:
                return out;
            case TAnimationType::InOut:
                return inOut;
        }
        // Reached only for a value outside the three enumerators, which falls back to the In
        // curve.
        return in;
    };
    switch (interpolation) {
        case TInterpolationType::Linear:
            return E(E::Linear);
        case TInterpolationType::Quadratic:
            return E(pick(E::InQuad, E::OutQuad, E::InOutQuad));
        case TInterpolationType::Cubic:
            return E(pick(E::InCubic, E::OutCubic, E::InOutCubic));
        case TInterpolationType::Quartic:
            return E(pick(E::InQuart, E::OutQuart, E::InOutQuart));
        case TInterpolationType::Quintic:
            return E(pick(E::InQuint, E::OutQuint, E::InOutQuint));
        case TInterpolationType::Sinusoidal:
            return E(pick(E::InSine, E::OutSine, E::InOutSine));
        case TInterpolationType::Exponential:
            return E(pick(E::InExpo, E::OutExpo, E::InOutExpo));
        case TInterpolationType::Circular:
            return E(pick(E::InCirc, E::OutCirc, E::InOutCirc));
        case TInterpolationType::Elastic:
            return E(pick(E::InElastic, E::OutElastic, E::InOutElastic));
        case TInterpolationType::Back:
            return E(pick(E::InBack, E::OutBack, E::InOutBack));
        case TInterpolationType::Bounce:
            return E(pick(E::InBounce, E::OutBounce, E::InOutBounce));
    }
    // Likewise, an interpolation value outside the enum gives a linear curve.
    return E(E::Linear);
}

QPropertyAnimation* CreateFloatAnimation(QObject* target, const QByteArray& property, qreal to,
                                         double seconds, TAnimationType type,
                                         TInterpolationType interpolation) {
    // Parenting to the target frees the animation with the target even if it never starts.
    auto* animation = new QPropertyAnimation(target, property, target);
    // Rounds seconds to the nearest millisecond: 0.25 s gives 250.5, stored as 250.
    animation->setDuration(static_cast<int>(seconds * 1000.0 + 0.5));
    animation->setEasingCurve(EasingFor(type, interpolation));
    // Only the end is set, so the start is read from the property when the animation starts.
    animation->setEndValue(QVariant::fromValue<qreal>(to));
    return animation;
}

QPropertyAnimation* AnimateFloat(QObject* target, const QByteArray& property, qreal to, double seconds,
                                 TAnimationType type, TInterpolationType interpolation) {
    if (target == nullptr) {
        return nullptr;
    }
    // Stopping first keeps two marked animations from driving the same property at once.
    StopPropertyAnimation(target, property);
    QPropertyAnimation* animation = CreateFloatAnimation(target, property, to, seconds, type, interpolation);
    // StopPropertyAnimation finds an animation only by this mark.
    animation->setProperty(kTransientMark, true);
    // The returned pointer is only valid until the animation stops, because it deletes itself
    // then.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

void StopPropertyAnimation(QObject* target, const QByteArray& property, bool jumpToEnd) {
    if (target == nullptr) {
        return;
    }
    // Direct children are enough, because CreateFloatAnimation parents each animation to its
    // target.
    const auto animations = target->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    for (QPropertyAnimation* animation : animations) {
        // The target check skips a child animation that drives some other object.
        if (!animation->property(kTransientMark).toBool() || animation->propertyName() != property ||
            animation->targetObject() != target) {
            continue;
        }
        // Jumping to the end can finish the animation and run its handlers, so the guard tells
        // whether the object still exists afterwards.
        QPointer<QPropertyAnimation> guard(animation);
        if (jumpToEnd && animation->state() != QAbstractAnimation::Stopped) {
            animation->setCurrentTime(animation->totalDuration());
        }
        // A running animation is stopped, and DeleteWhenStopped frees it. One that is already
        // stopped, for example by the jump, is queued for deletion.
        if (guard && animation->state() != QAbstractAnimation::Stopped) {
            animation->stop();  // DeleteWhenStopped frees it
        } else if (guard) {
            animation->deleteLater();
        }
    }
}

}  // namespace quenbal::shell
