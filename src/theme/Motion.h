#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QRect>
#include <QVariant>

class QObject;
class QWidget;

namespace velmo::Motion {

// A damped spring of mass 1.
struct Spring {
    double stiffness;
    double damping;
};

// A spring given by its response (seconds per undamped swing) and damping fraction, as design tools state it.
Spring springFromResponse(double response, double dampingFraction);
// The springs of the settings windows: every press and switch, and step changes.
Spring snappy();
Spring smooth();

// Seconds until the spring's swing stays within 0.1 % of the distance travelled.
double settlingDuration(Spring spring);
// Fraction of the way from start to target after `seconds` (overshoots above 1 when under-damped).
double springProgress(Spring spring, double seconds);

// The ease-out curve of fades, hovers and timed animations, and the ease-in curve of things leaving.
const QEasingCurve& curve();
const QEasingCurve& exit();

// Every operation animates a property of `target` (a Qt property or dynamic property), starting from the
// value it has now, replacing any running animation of the same property, so rapid calls never pile up.
// Under Reduce Motion, read at every call and at every frame, the property is set to the target at once.
void spring(QObject* target, const QByteArray& property, const QVariant& to, Spring spring);
void animate(QObject* target, const QByteArray& property, const QVariant& to, double seconds,
    const QEasingCurve& timing = curve());
// A window's opacity, or a child widget's through an opacity effect.
void fade(QWidget* view, double to, double seconds);
// Blends the view's present picture into whatever it draws next.
void crossfade(QWidget* view, double seconds);
// The same for one area of the view, and kept under Reduce Motion: where motion is reduced, a change of
// page is a short plain fade instead of a slide.
void crossfadeKept(QWidget* view, const QRect& area, double seconds);

// Whether an animation of the property is running now.
bool isAnimating(const QObject* target, const QByteArray& property);

} // namespace velmo::Motion
