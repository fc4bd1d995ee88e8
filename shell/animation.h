// Property animations with the durations and easings the screens are designed with.
#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QObject>
#include <QPropertyAnimation>
#include <QVariant>

namespace quenbal::shell {

enum class TAnimationType { In, Out, InOut };
enum class TInterpolationType {
    Linear,
    Quadratic,
    Cubic,
    Quartic,
    Quintic,
    Sinusoidal,
    Exponential,
    Circular,
    Elastic,
    Back,
    Bounce
};

// The easing curve for an animation type and interpolation (Out + Back overshoots and settles).
QEasingCurve EasingFor(TAnimationType type, TInterpolationType interpolation);

// A float animation on `target`'s `property`, owned by the target, not started; `to` is the end
// value, the start is the property's value when the animation starts.
QPropertyAnimation* CreateFloatAnimation(QObject* target, const QByteArray& property, qreal to,
                                         double seconds, TAnimationType type = TAnimationType::In,
                                         TInterpolationType interpolation = TInterpolationType::Linear);

// Starts an animation of `property` to `to` and frees it when it ends. A running animation of the
// same property on the same target is stopped first, so two calls never fight over a value.
QPropertyAnimation* AnimateFloat(QObject* target, const QByteArray& property, qreal to, double seconds,
                                 TAnimationType type = TAnimationType::In,
                                 TInterpolationType interpolation = TInterpolationType::Linear);

// Stops every animation of `property` started on `target` through AnimateFloat; with
// `jumpToEnd` the property takes the end value first.
void StopPropertyAnimation(QObject* target, const QByteArray& property, bool jumpToEnd = false);

}  // namespace quenbal::shell
