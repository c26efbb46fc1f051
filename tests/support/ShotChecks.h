#pragma once

#include "support/TimerMarker.h"

#include <QAbstractAnimation>
#include <QColor>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace velmo::test {

// Whether an animation owned by `root` or any object below it is running.
inline bool anyAnimationRunning(const QObject* root)
{
    for (const QAbstractAnimation* animation : root->findChildren<QAbstractAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            return true;
    return false;
}

// Runs the event loop until no animation under `root` runs any more (hover plates, fades, springs), then
// waits past what was queued so that their last values are laid out. False when one still runs after the time-out.
inline bool waitForStillness(const QObject* root, int timeoutMs = 5000)
{
    QPointer<const QObject> guard(root);
    const bool still = QTest::qWaitFor([&] { return !guard || !anyAnimationRunning(guard); }, timeoutMs);
    return waitPastPostedEvents() && still;
}

// Colours compared channel by channel, alpha included, within a tolerance for antialiasing and rounding.
inline bool coloursNear(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// How far apart two colours are: the largest difference of one channel.
inline int colourDistance(const QColor& a, const QColor& b)
{
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
        std::abs(a.alpha() - b.alpha()) });
}

inline std::string colourText(const QColor& c) { return c.name(QColor::HexArgb).toStdString(); }

// The colour of a grabbed picture at a point given in the grabbed widget's own (logical) coordinates: the
// pixel the point lies in.
inline QColor shotColour(const QImage& shot, QPointF at)
{
    const QPointF pixel = at * shot.devicePixelRatio();
    return shot.pixelColor(int(std::floor(pixel.x())), int(std::floor(pixel.y())));
}

// The largest distance from `background` of a pixel inside `area` (in the grabbed widget's coordinates): how
// strongly text or a symbol stands out from what it is drawn on.
inline int inkContrast(const QImage& shot, const QRect& area, const QColor& background)
{
    const qreal ratio = shot.devicePixelRatio();
    const QRect pixels = QRect((QPointF(area.topLeft()) * ratio).toPoint(), (QSizeF(area.size()) * ratio).toSize())
                             .intersected(shot.rect());
    int most = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            most = std::max(most, colourDistance(shot.pixelColor(x, y), background));
    return most;
}

// The colour an opaque colour takes over an opaque background: how a translucent palette colour shows.
inline QColor over(const QColor& top, const QColor& below)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
        float(top.greenF() * a + below.greenF() * (1 - a)), float(top.blueF() * a + below.blueF() * (1 - a)));
}

// WCAG's contrast ratio of two opaque colours, from their relative luminance.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The strongest contrast ratio against `background` of a pixel inside `area` (in the grabbed widget's
// coordinates): how well a control's shape stands out from what it is drawn on.
inline double strongestContrast(const QImage& shot, const QRectF& area, const QColor& background)
{
    const qreal ratio = shot.devicePixelRatio();
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect().intersected(shot.rect());
    double most = 1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            most = std::max(most, contrastRatio(shot.pixelColor(x, y), background));
    return most;
}

// The colour most pixels of `area` (in the grabbed picture's points) have: the surface a small control stands on.
inline QColor commonestColour(const QImage& shot, const QRectF& area)
{
    const qreal ratio = shot.devicePixelRatio();
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect().intersected(shot.rect());
    QHash<QRgb, int> counts;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb most = 0;
    int mostCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    return QColor(most);
}

} // namespace velmo::test
