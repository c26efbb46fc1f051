/*
 * Animates Qt properties from the value they hold now, along a timing curve or as a damped spring,
 * and blends a widget's old picture into its new one. spring(), animate() and fade() all end in
 * run(), which stops the earlier animation of that property and starts a MotionAnimation owned by
 * the target. For a spring, settlingDuration() first fixes the length, then springProgress() gives
 * the position at each frame. The animation's object name ties the parts together: replace() and
 * isAnimating() find it by that name. The crossfades work apart from this, on a label that holds a
 * picture of the view.
 */
#include "theme/Motion.h"

#include "theme/VelmoTheme.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

namespace velmo::Motion {

Spring springFromResponse(double response, double dampingFraction)
{
    // Mass 1: stiffness = (2 pi / response)^2, damping = 2 * fraction * sqrt(stiffness).
    const double omega = 2 * M_PI / response;
    return Spring { omega * omega, 2 * dampingFraction * omega };
}

// Omega is 2 pi / 0.3, about 20.9, which gives a stiffness near 439 and a damping near 34.3; a
// fraction below 1 overshoots a little before it settles.
Spring snappy() { return springFromResponse(0.3, 0.82); }
// A fraction of 1 is critical damping, so this one arrives without overshoot.
Spring smooth() { return springFromResponse(0.36, 1.0); }

// Solves e^(-rate * t) = 0.001 for t. For snappy() the rate is 0.82 * 20.9, about 17.2, so t is
// 6.91 / 17.2, about 0.40 s, and spring() runs it for 403 ms.
double settlingDuration(Spring s)
{
    // Written as negations so that NaN is caught too. The 0 returned here makes run() set the
    // target at once.
    if (!(s.stiffness > 0) || !(s.damping > 0))
        return 0;
    const double omega = std::sqrt(s.stiffness);
    const double zeta = s.damping / (2 * omega);
    constexpr double epsilon = 0.001;
    if (zeta < 1) // the envelope e^(-zeta*omega*t) falls below epsilon
        return -std::log(epsilon) / (zeta * omega);
    // Critically or over-damped: the slower of the two decay rates governs.
    const double slow = omega * (zeta - std::sqrt(zeta * zeta - 1));
    // With very heavy damping the subtraction above can cancel to 0; the floor keeps the division
    // finite.
    return -std::log(epsilon) / std::max(slow, 1e-9);
}

// The closed-form step response of the spring, released at rest. snappy() after 0.1 s gives about
// 0.70. The three damping cases need separate formulas.
double springProgress(Spring s, double t)
{
    if (!(s.stiffness > 0) || t <= 0)
        return t <= 0 ? 0 : 1;
    const double omega = std::sqrt(s.stiffness);
    const double zeta = s.damping / (2 * omega);
    if (zeta < 1) {
        const double wd = omega * std::sqrt(1 - zeta * zeta);
        const double envelope = std::exp(-zeta * omega * t);
        return 1 - envelope * (std::cos(wd * t) + (zeta * omega / wd) * std::sin(wd * t));
    }
    // At exactly critical damping the other two formulas would divide by zero (wd, or b - a), so
    // their common limit is used.
    if (zeta == 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double r = std::sqrt(zeta * zeta - 1);
    const double a = -omega * (zeta - r), b = -omega * (zeta + r);
    // x(t) = 1 - (b e^{at} - a e^{bt}) / (b - a), which starts at 0 with zero velocity.
    return 1 - (b * std::exp(a * t) - a * std::exp(b * t)) / (b - a);
}

const QEasingCurve& curve()
{
    // Built once on first use, so the reference handed out stays valid for callers and for the
    // default argument of animate().
    static const QEasingCurve c = [] {
        QEasingCurve e(QEasingCurve::BezierSpline);
        e.addCubicBezierSegment(QPointF(0.22, 1), QPointF(0.36, 1), QPointF(1, 1));
        return e;
    }();
    return c;
}

const QEasingCurve& exit()
{
    static const QEasingCurve c = [] {
        QEasingCurve e(QEasingCurve::BezierSpline);
        e.addCubicBezierSegment(QPointF(0.4, 0), QPointF(1, 1), QPointF(1, 1));
        return e;
    }();
    return c;
}

namespace {
    // The key under which an animation is found again among the target's direct children; run(),
    // replace() and isAnimating() must agree on it.
    QByteArray animationName(const QByteArray& property) { return "velmo.motion." + property; }

    // One animation of one property: writes each frame into the property, and under Reduce Motion (read at
    // every frame) writes the target and stops.
    class MotionAnimation final : public QVariantAnimation {
    public:
        MotionAnimation(QObject* target, const QByteArray& property, std::optional<Spring> spring)
            : QVariantAnimation(target)
            , m_target(target)
            , m_property(property)
            , m_spring(spring)
        {
            setObjectName(QString::fromLatin1(animationName(property)));
        }

    protected:
        QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override
        {
            if (!m_spring)
                return QVariantAnimation::interpolated(from, to, progress);
            // Springs run with linear easing, so progress is plain elapsed time: half of a 403 ms
            // run is 0.2015 s into the spring.
            const double seconds = progress * duration() / 1000.0;
            // The spring only approaches its target, so the last frame is pinned to 1 to land on
            // the end value exactly.
            const double p = progress >= 1 ? 1.0 : springProgress(*m_spring, seconds);
            return QVariantAnimation::interpolated(from, to, p);
        }
        void updateCurrentValue(const QVariant& value) override
        {
            if (!m_target)
                return;
            if (VelmoTheme::reduceMotion() && state() == Running) {
                m_target->setProperty(m_property.constData(), endValue());
                stop();
                return;
            }
            m_target->setProperty(m_property.constData(), value);
        }

    private:
        QPointer<QObject> m_target;
        QByteArray m_property;
        std::optional<Spring> m_spring;
    };

    // Stops every animation of this property and leaves the property at the value last written.
    void replace(QObject* target, const QByteArray& property)
    {
        const QString name = QString::fromLatin1(animationName(property));
        for (auto* old : target->findChildren<QVariantAnimation*>(name, Qt::FindDirectChildrenOnly)) {
            // Deletion waits for the event loop, so the name is cleared first and a lookup before
            // then does not find the stopped animation.
            old->setObjectName(QString());
            old->stop();
            old->deleteLater();
        }
    }

    void run(QObject* target, const QByteArray& property, const QVariant& to, int ms, std::optional<Spring> spring,
        const QEasingCurve& timing)
    {
        if (!target)
            return;
        const QVariant from = target->property(property.constData()); // the value shown now
        // Done before the early return below as well, or an older animation would go on writing
        // over the target value set there.
        replace(target, property);
        // A dynamic property that was never set reads as invalid: there is no start to animate
        // from, so it takes the target directly.
        if (VelmoTheme::reduceMotion() || ms <= 0 || !from.isValid() || from == to) {
            target->setProperty(property.constData(), to);
            return;
        }
        auto* anim = new MotionAnimation(target, property, spring);
        anim->setStartValue(from);
        anim->setEndValue(to);
        anim->setDuration(ms);
        anim->setEasingCurve(spring ? QEasingCurve(QEasingCurve::Linear) : timing);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
} // namespace

void spring(QObject* target, const QByteArray& property, const QVariant& to, Spring s)
{
    // Rounded up so the run is not shorter than the settling time. The curve only fills the
    // parameter: run() uses linear easing for springs.
    run(target, property, to, int(std::ceil(settlingDuration(s) * 1000)), s, curve());
}

void animate(
    QObject* target, const QByteArray& property, const QVariant& to, double seconds, const QEasingCurve& timing)
{
    run(target, property, to, int(std::lround(seconds * 1000)), std::nullopt, timing);
}

// Changes opacity only; a view faded to 0 is not hidden. For a child widget the animated object is
// the effect, so isAnimating() must be asked about the effect and "opacity", not about the view.
void fade(QWidget* view, double to, double seconds)
{
    if (!view)
        return;
    if (view->isWindow()) {
        animate(view, "windowOpacity", to, seconds);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        // Starts fully opaque, so the first fade begins from what is on screen. Any effect of
        // another kind on the view is replaced, and Qt deletes it.
        effect = new QGraphicsOpacityEffect(view);
        effect->setOpacity(1.0);
        view->setGraphicsEffect(effect);
    }
    animate(effect, "opacity", to, seconds);
}

namespace {
    void crossfadeArea(QWidget* view, const QRect& area, double seconds, bool keptUnderReduceMotion)
    {
        if (!view || (!keptUnderReduceMotion && VelmoTheme::reduceMotion()) || !view->isVisible() || area.isEmpty())
            return;
        // The old picture lies on top of the view and fades away while the view draws its new one below.
        auto* old = new QLabel(view);
        old->setObjectName(QStringLiteral("velmo.motion.crossfade"));
        // Clicks go through the fading picture to the view below.
        old->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Grabbed before the label is shown, so the picture does not contain the label itself.
        old->setPixmap(view->grab(area));
        old->setGeometry(area);
        old->show();
        auto* effect = new QGraphicsOpacityEffect(old);
        effect->setOpacity(1.0);
        old->setGraphicsEffect(effect);
        auto* anim = new QVariantAnimation(old);
        anim->setStartValue(1.0);
        anim->setEndValue(0.0);
        anim->setDuration(int(std::lround(seconds * 1000)));
        anim->setEasingCurve(curve());
        QObject::connect(
            anim, &QVariantAnimation::valueChanged, effect, [effect, keptUnderReduceMotion](const QVariant& v) {
                // If Reduce Motion is switched on midway, the old picture vanishes at the next
                // frame, though the label lives until the animation finishes.
                effect->setOpacity(!keptUnderReduceMotion && VelmoTheme::reduceMotion() ? 0.0 : v.toDouble());
            });
        QObject::connect(anim, &QVariantAnimation::finished, old, &QObject::deleteLater);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
} // namespace

void crossfade(QWidget* view, double seconds)
{
    if (view)
        crossfadeArea(view, view->rect(), seconds, false);
}

void crossfadeKept(QWidget* view, const QRect& area, double seconds) { crossfadeArea(view, area, seconds, true); }

bool isAnimating(const QObject* target, const QByteArray& property)
{
    if (!target)
        return false;
    const QString name = QString::fromLatin1(animationName(property));
    for (auto* a : target->findChildren<QVariantAnimation*>(name, Qt::FindDirectChildrenOnly))
        if (a->state() == QAbstractAnimation::Running)
            return true;
    return false;
}

} // namespace velmo::Motion
