#include "support/ThemeFixture.h"

#include "theme/Motion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <cmath>

using namespace velmo;
using namespace velmo::test;

namespace {

class Motion : public ThemeFixture {
protected:
    // Lets the animation timer run until `done` or the limit passes (animations run on Qt's own clock).
    template <typename Pred> static void runUntil(Pred done, int limitMs = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QVariantAnimation* running(QObject& o, const char* property)
    {
        return o.findChild<QVariantAnimation*>(QStringLiteral("velmo.motion.") + QLatin1String(property));
    }
};

// Solves the cubic Bézier x(u) = x for u by bisection and returns y(u).
double bezier(QPointF c1, QPointF c2, double x)
{
    auto at = [](double a, double b, double u) {
        return 3 * a * u * (1 - u) * (1 - u) + 3 * b * u * u * (1 - u) + u * u * u;
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (at(c1.x(), c2.x(), mid) < x ? lo : hi) = mid;
    }
    return at(c1.y(), c2.y(), (lo + hi) / 2);
}

} // namespace

TEST_F(Motion, SpringsSettleByTheDampedOscillator)
{
    // The pairs the program uses; mass 1. Under-damped: the envelope e^(-c t / 2) falls to 0.1 %.
    const velmo::Motion::Spring pairs[] = { { 520, 36 }, { 420, 24 }, { 320, 25 }, { 300, 34 }, { 280, 22 } };
    for (const auto s : pairs) {
        const double settle = velmo::Motion::settlingDuration(s);
        EXPECT_NEAR(settle, 2 * std::log(1000.0) / s.damping, 1e-9) << s.stiffness;
        // At the settling time the spring is within 0.1 % of its target, and it overshot on the way.
        // |x(t) - 1| <= e^(-c t / 2) / sqrt(1 - zeta^2), so at the settling time it is 0.1 % of that bound.
        const double zeta = s.damping / (2 * std::sqrt(s.stiffness));
        const double bound = 0.001 / std::sqrt(1 - zeta * zeta);
        for (double t = settle; t < settle + 1; t += 0.001)
            ASSERT_LE(std::abs(velmo::Motion::springProgress(s, t) - 1.0), bound + 1e-12) << s.stiffness << " " << t;
        if (zeta < 0.9) { // visibly bouncy springs overshoot on the way
            double peak = 0;
            for (double t = 0; t < settle; t += 0.001)
                peak = std::max(peak, velmo::Motion::springProgress(s, t));
            EXPECT_GT(peak, 1.0) << s.stiffness;
        }
        EXPECT_EQ(velmo::Motion::springProgress(s, 0), 0.0);
    }
    // Critically damped (c = 2 sqrt(k)) never overshoots.
    const velmo::Motion::Spring critical { 100, 20 };
    for (double t = 0; t < 2; t += 0.01)
        EXPECT_LE(velmo::Motion::springProgress(critical, t), 1.0 + 1e-12);
    EXPECT_NEAR(velmo::Motion::springProgress(critical, velmo::Motion::settlingDuration(critical)), 1.0, 0.01);
    EXPECT_EQ(velmo::Motion::settlingDuration({ 0, 0 }), 0.0);
}

TEST_F(Motion, CurvesFollowTheirControlPoints)
{
    for (double x = 0.05; x < 1; x += 0.05) {
        EXPECT_NEAR(velmo::Motion::curve().valueForProgress(x), bezier({ 0.22, 1 }, { 0.36, 1 }, x), 0.01) << x;
        EXPECT_NEAR(velmo::Motion::exit().valueForProgress(x), bezier({ 0.4, 0 }, { 1, 1 }, x), 0.01) << x;
    }
}

TEST_F(Motion, SpringRunsFromTheValueOnScreenAndEndsAtTheTarget)
{
    QObject o;
    o.setProperty("scale", 1.0);
    velmo::Motion::spring(&o, "scale", 0.5, { 520, 36 });
    ASSERT_NE(running(o, "scale"), nullptr);
    runUntil([&] { return o.property("scale").toDouble() < 0.8; });
    const double midway = o.property("scale").toDouble();
    // A second spring replaces the first and starts where the property is now.
    velmo::Motion::spring(&o, "scale", 1.0, { 420, 24 });
    auto* second = running(o, "scale");
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->startValue().toDouble(), midway, 0.05);
    runUntil([&] { return !velmo::Motion::isAnimating(&o, "scale"); });
    EXPECT_DOUBLE_EQ(o.property("scale").toDouble(), 1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(o.findChildren<QVariantAnimation*>().size(), 0u) << "finished animations are removed";
}

TEST_F(Motion, ReduceMotionSetsTheFinalValueAtOnce)
{
    QObject o;
    o.setProperty("opacity", 0.0);
    m_desktop.setReduceMotion(true);
    velmo::Motion::spring(&o, "opacity", 1.0, { 520, 36 });
    EXPECT_EQ(o.property("opacity").toDouble(), 1.0);
    EXPECT_FALSE(velmo::Motion::isAnimating(&o, "opacity"));
    velmo::Motion::animate(&o, "opacity", 0.25, 0.3);
    EXPECT_EQ(o.property("opacity").toDouble(), 0.25);
    QWidget w;
    w.resize(20, 20);
    velmo::Motion::fade(&w, 0.0, 0.2);
    velmo::Motion::crossfade(nullptr, 0.2); // no view: nothing happens
}

TEST_F(Motion, ReduceMotionTurningOnMidAnimationJumpsToTheEnd)
{
    QObject o;
    o.setProperty("offset", 0.0);
    velmo::Motion::animate(&o, "offset", 100.0, 5.0);
    runUntil([&] { return o.property("offset").toDouble() > 0; });
    ASSERT_LT(o.property("offset").toDouble(), 100.0);
    m_desktop.setReduceMotion(true);
    runUntil([&] { return !velmo::Motion::isAnimating(&o, "offset"); }, 500);
    EXPECT_FALSE(velmo::Motion::isAnimating(&o, "offset"));
    EXPECT_EQ(o.property("offset").toDouble(), 100.0);
}

TEST_F(Motion, FadeTwiceEndsAtTheSecondTarget)
{
    QWidget parent;
    QWidget child(&parent);
    parent.show();
    velmo::Motion::fade(&child, 0.2, 0.05);
    velmo::Motion::fade(&child, 0.8, 0.05);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    runUntil([&] { return !velmo::Motion::isAnimating(effect, "opacity"); });
    EXPECT_NEAR(effect->opacity(), 0.8, 1e-9);
}
