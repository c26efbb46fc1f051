/*
 * Keeps one scroll offset and brings the document to it, from three sources: direct moves, a timed
 * animation and a wheel glide. Each of them ends in move(), which clamps, applies the offset to
 * the document and then emits the signals. Glide and animation share one frame ticker, which runs
 * while either exists. Wheel events pass through delta(), which picks an axis, then either move
 * the content directly (pixel deltas) or go through takeNotch() and set the glide's target.
 */
#include "shelf/strip/ShelfScrollView.h"

#include "shelf/strip/FrameTicker.h"
#include "theme/Motion.h"
#include "theme/VelmoTheme.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cmath>

namespace velmo {

namespace {
    constexpr double kWheelUnit = 120; // angle-delta units of one notch
    constexpr qreal kFadeWidth = 28;
    constexpr qreal kFadeFraction = 0.12;

    double seconds(Scheduler::Duration d) { return double(d.count()) / 1000.0; }
}

ShelfScrollView::ShelfScrollView(Scheduler& clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_viewport(new QWidget(this))
{
    m_viewport->setObjectName(QStringLiteral("viewport"));
    m_viewport->setAttribute(Qt::WA_NoSystemBackground);
    m_ticker = std::make_unique<FrameTicker>(m_clock, this, [this] {
        if (m_glide)
            glideTick();
        if (m_animation)
            animationTick();
        // Checked after both steps, since either may have just finished and the other may still
        // need frames.
        stopTicksIfIdle();
    });
}

ShelfScrollView::~ShelfScrollView()
{
    if (m_document)
        m_document->removeEventFilter(this);
    m_ticker->stop();
}

void ShelfScrollView::setVertical(bool vertical)
{
    if (vertical == m_vertical)
        return;
    m_vertical = vertical;
    // The document learns the new axis before layoutDocument() and move() ask for its length or
    // pass it an offset.
    if (m_virtual)
        m_virtual->documentAxisChanged(vertical);
    clearGlide();
    stopAnimation();
    m_gestureUsesX.reset();
    m_gestureTravel = QSizeF(0, 0);
    layoutDocument();
    move(0, false);
}

void ShelfScrollView::setDocument(QWidget* document)
{
    if (document == m_document)
        return;
    clearGlide();
    stopAnimation();
    if (m_document) { // the view owns its document, as a scroll area does
        m_document->removeEventFilter(this);
        m_document->hide();
        m_document->deleteLater();
    }
    m_document = document;
    // A cross-cast from the widget to the interface it may also implement; it gives null for a
    // plain widget, and that null selects the widget-moving path everywhere else.
    m_virtual = dynamic_cast<ScrollDocument*>(document);
    if (document) {
        document->setParent(m_viewport);
        if (!m_virtual) {
            const QSize hint = document->sizeHint();
            // A plain widget with no length along the axis yet takes its size hint; expandedTo
            // turns the -1 of an invalid hint into 0.
            if (m_vertical ? document->height() <= 0 : document->width() <= 0)
                document->resize(hint.expandedTo(QSize(0, 0)));
        }
        document->installEventFilter(this);
        document->show();
    }
    layoutDocument();
    move(0, false);
}

qreal ShelfScrollView::documentLength() const
{
    if (!m_document)
        return 0;
    if (m_virtual)
        return m_virtual->documentLength(m_vertical);
    return m_vertical ? m_document->height() : m_document->width();
}

qreal ShelfScrollView::viewportLength() const { return m_vertical ? height() : width(); }

qreal ShelfScrollView::maximumOffset() const
{
    if (!m_document)
        return 0;
    return std::max<qreal>(0, documentLength() - viewportLength());
}

void ShelfScrollView::documentLengthChanged()
{
    layoutDocument();
    // A document shrinking from 1000 to 700 px in a 400 px viewport lowers the maximum from 600 to
    // 300, so an offset of 500 becomes 300 and scrolled() is emitted. If the offset still fits,
    // the document is just placed again, without a signal.
    if (m_offset > maximumOffset())
        move(m_offset, false);
    else
        apply();
}

void ShelfScrollView::scrollTo(qreal offset) { move(offset, false); }

void ShelfScrollView::animateTo(qreal target, double secondsLong)
{
    clearGlide();
    target = std::clamp<qreal>(target, 0, maximumOffset());
    if (VelmoTheme::reduceMotion() || secondsLong <= 0 || !std::isfinite(secondsLong)) {
        stopAnimation();
        move(target, false);
        return;
    }
    // Starts from the offset shown now, so a new target given during an animation continues from
    // there without a jump.
    m_animation = Animation { m_offset, target, m_clock.now(), secondsLong };
    startTicks();
}

void ShelfScrollView::stopAnimation()
{
    m_animation.reset();
    stopTicksIfIdle();
}

void ShelfScrollView::clearGlide()
{
    m_glide.reset();
    stopTicksIfIdle();
}

bool ShelfScrollView::tickerRunning() const { return m_ticker->running(); }

void ShelfScrollView::startTicks() { m_ticker->start(); }

void ShelfScrollView::stopTicksIfIdle()
{
    if (!m_glide && !m_animation)
        m_ticker->stop();
}

bool ShelfScrollView::acceptsWheel() const { return !isHidden() && m_document && maximumOffset() > 0; }

// Returns the movement along the chosen axis in the event's own unit: pixels for a precise event,
// notches otherwise (an angle delta of 120 is 1). The caller has to tell the two apart.
qreal ShelfScrollView::delta(const QWheelEvent* event)
{
    const bool precise = !event->pixelDelta().isNull();
    const QPointF raw = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / kWheelUnit;
    const qreal dx = raw.x();
    const qreal dy = raw.y();
    bool began = event->phase() == Qt::ScrollBegin;
    bool inGesture = event->phase() != Qt::NoScrollPhase;
    if (precise) {
        // A trackpad on the X server scrolls without gesture phases: events close together make one gesture.
        const Scheduler::Duration now = m_clock.now();
        if (!inGesture) {
            inGesture = true;
            began = !m_lastPrecise || seconds(now - *m_lastPrecise) > kGestureGapSeconds;
        }
        m_lastPrecise = now;
    }
    if (began) {
        m_gestureUsesX.reset();
        m_gestureTravel = QSizeF(0, 0);
    }
    const qreal dominant = std::abs(dx) >= std::abs(dy) ? dx : dy;
    if (inGesture) {
        // Once locked, the axis holds for the rest of the gesture, even if the other component
        // grows larger.
        if (m_gestureUsesX)
            return *m_gestureUsesX ? dx : dy;
        m_gestureTravel.rwidth() += std::abs(dx);
        m_gestureTravel.rheight() += std::abs(dy);
        // Moves of (3, 1) and (4, 1) add up to a travel of 7 by 2, which passes 6 px and locks x.
        // Until then each event follows its own larger component; a tie goes to x.
        if (std::max(m_gestureTravel.width(), m_gestureTravel.height()) >= kAxisLockTravel)
            m_gestureUsesX = m_gestureTravel.width() >= m_gestureTravel.height();
        return dominant;
    }
    return dominant;
}

bool ShelfScrollView::scrollWheel(QWheelEvent* event)
{
    if (!acceptsWheel()) {
        clearGlide();
        event->ignore();
        return false;
    }
    event->accept();
    qreal d = delta(event);
    if (!std::isfinite(d))
        return true;
    // A wheel movement takes over from an animated scroll still in flight, where it stands.
    stopAnimation();
    if (!event->pixelDelta().isNull()) {
        clearGlide();
        // A positive delta moves the content forward along the axis, which lowers the offset.
        move(m_offset - d, true);
        return true;
    }
    if (d == 0)
        return true;
    if (!takeNotch(d))
        return true;
    // Notches add up from the glide's target, not from where the strip is now: three quick
    // downward notches from 0 aim at 24, 48 and 72 even if the strip has barely moved.
    const qreal base = m_glide ? m_glide->target : m_offset;
    const qreal target = std::min(std::max<qreal>(0, base - kWheelStep * d), maximumOffset());
    if (VelmoTheme::reduceMotion()) {
        clearGlide();
        move(target, true);
        return true;
    }
    const Scheduler::Duration now = m_clock.now();
    if (m_glide) {
        // The ticker has not kept up, so the old target is reached at once and a new glide covers
        // just the latest notch. `target` was computed from that old target and stays valid.
        if (seconds(now - m_glide->time) > kStaleGlideSeconds) {
            const qreal old = m_glide->target;
            clearGlide();
            move(old, true);
        } else {
            // The time is left alone, as the next step measures its elapsed time from the last
            // step and not from this notch.
            m_glide->target = target;
            return true;
        }
    }
    m_glide = Glide { m_offset, target, now };
    startTicks();
    return true;
}

// Returns whether the event moves the strip, and rewrites a fraction that does into a full step of
// 1 or -1. With eighths, the first leaves a credit of 0.875, the next seven use it up, and the
// ninth starts a new step.
bool ShelfScrollView::takeNotch(qreal& d)
{
    // A fractional notch still moves one full step. Wheels with fine detents send a notch as several fractions
    // (eight events of 1/8 each): the first one takes the full step and the rest of that notch, arriving in the
    // same direction soon after, only use up what is left of it.
    const Scheduler::Duration now = m_clock.now();
    const int sign = d < 0 ? -1 : 1;
    const qreal size = std::abs(d);
    // Whole notches keep their size, so a delta of 2 moves 48 px, and any credit left over is
    // dropped.
    if (size >= 1) {
        m_credit = {};
        return true;
    }
    const bool sameRun = m_credit.sign == sign && seconds(now - m_credit.time) <= kNotchRunSeconds;
    // The small tolerance absorbs rounding error, so the last fraction of a notch does not count
    // as a new step.
    if (sameRun && m_credit.amount >= size - 1e-9) {
        m_credit.amount -= size;
        m_credit.time = now;
        return false;
    }
    const qreal left = sameRun ? m_credit.amount : 0;
    // What the old credit could not cover opens the new notch: with 0.2 left, a fraction of 0.4
    // puts 0.2 into it and leaves a credit of 0.8.
    m_credit = NotchCredit { sign, 1 - (size - left), now };
    d = sign;
    return true;
}

void ShelfScrollView::wheelEvent(QWheelEvent* event) { scrollWheel(event); }

void ShelfScrollView::glideTick()
{
    if (!m_glide || !isVisible()) {
        clearGlide();
        return;
    }
    if (std::abs(m_offset - m_glide->position) >= 1) { // something else moved the strip meanwhile
        clearGlide();
        return;
    }
    const Scheduler::Duration now = m_clock.now();
    const qreal position = m_glide->position;
    const qreal target = m_glide->target;
    qreal next = target;
    // Within half a pixel the step lands exactly on the target; the exponential approach alone
    // would never arrive.
    if (std::abs(target - position) >= 0.5) {
        const double dt = seconds(now - m_glide->time);
        // A 16 ms frame covers about 27% of the remaining distance. A frame of 50 ms or more
        // covers about 63%, so a stall does not cause a big jump.
        const double factor
            = dt < kGlideTimeConstant ? 1 - std::exp(-std::max(0.0, dt) / kGlideTimeConstant) : 1 - std::exp(-1.0);
        next = position + (target - position) * factor;
    }
    if (next != target) {
        // Stored before move(), whose signal handlers may clear or inspect the glide; writing it
        // afterwards would revive a cleared one.
        m_glide = Glide { next, target, now };
        move(next, true);
    } else {
        clearGlide();
        move(target, true);
    }
}

void ShelfScrollView::animationTick()
{
    // A copy, because move() emits signals and a handler may end or replace the animation
    // meanwhile.
    const Animation a = *m_animation;
    const double t = seconds(m_clock.now() - a.start) / a.seconds;
    if (t >= 1) {
        m_animation.reset();
        move(a.to, false);
        return;
    }
    move(a.from + (a.to - a.from) * Motion::curve().valueForProgress(std::max(0.0, t)), false);
}

// The one place that changes m_offset. The document is placed before the signals go out, so
// handlers find it at the new offset. A non-finite offset counts as 0, and userScrolled() follows
// a user's move even when clamping left the offset as it was.
void ShelfScrollView::move(qreal offset, bool byUser)
{
    if (!std::isfinite(offset))
        offset = 0;
    const qreal clamped = std::clamp<qreal>(offset, 0, maximumOffset());
    const bool changed = clamped != m_offset;
    m_offset = clamped;
    apply();
    if (changed)
        Q_EMIT scrolled(m_offset);
    if (byUser)
        Q_EMIT userScrolled();
}

void ShelfScrollView::apply()
{
    if (m_document) {
        if (m_virtual) {
            m_virtual->documentScrolled(m_offset);
        } else {
            // Just the widget's position is rounded; m_offset keeps its fraction, so small glide
            // steps are not lost.
            const int shift = int(std::lround(m_offset));
            m_document->move(m_vertical ? QPoint(0, -shift) : QPoint(-shift, 0));
        }
    }
    updateFade();
}

void ShelfScrollView::layoutDocument()
{
    m_viewport->setGeometry(rect());
    if (!m_document)
        return;
    if (m_virtual) {
        m_document->setGeometry(m_viewport->rect());
    } else if (m_vertical) {
        // Resizing the document comes back through eventFilter() and documentLengthChanged() to
        // this method; the size comparison ends that loop.
        if (m_document->width() != width())
            m_document->resize(width(), m_document->height());
    } else if (m_document->height() != height()) {
        m_document->resize(m_document->width(), height());
    }
}

void ShelfScrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutDocument();
    move(m_offset, false);
}

bool ShelfScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_document && !m_virtual && event->type() == QEvent::Resize)
        documentLengthChanged();
    return QWidget::eventFilter(watched, event);
}

void ShelfScrollView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    clearGlide();
    if (m_animation) {
        // Saved first, since stopAnimation() discards it. A hidden view jumps to the animation's
        // end, while a glide stays where it had got to.
        const qreal to = m_animation->to;
        stopAnimation();
        move(to, false);
    }
}

void ShelfScrollView::setFadesEdges(bool on)
{
    if (on == m_fadesEdges)
        return;
    m_fadesEdges = on;
    updateFade();
}

void ShelfScrollView::updateFade()
{
    const qreal w = width();
    if (!m_fadesEdges || !m_document || w <= 0) {
        if (m_fadeEffect) {
            m_viewport->setGraphicsEffect(nullptr); // deletes the effect
            m_fadeEffect = nullptr;
        }
        m_fade.reset();
        return;
    }
    const qreal x = m_vertical ? 0 : m_offset;
    const qreal documentWidth = m_virtual ? (m_vertical ? w : m_virtual->documentLength(false)) : m_document->width();
    EdgeFade fade;
    fade.leading = x > 1;
    // One pixel of slack keeps rounding from fading an edge with nothing beyond it. With a width
    // of 400 and a document of 1000, offset 0 fades just the trailing edge and offset 600 just the
    // leading one.
    fade.trailing = documentWidth - 1 > x + w;
    // A 400 px view fades 28 px (0.07 of its width); a 200 px view is held to 0.12, which is 24
    // px.
    fade.fraction = std::min(kFadeWidth / w, kFadeFraction);
    const bool same = m_fade && m_fade->leading == fade.leading && m_fade->trailing == fade.trailing
        && m_fade->fraction == fade.fraction;
    m_fade = fade;
    // This runs at every scroll step, so the mask is rebuilt just when an end or the fraction
    // changes.
    if (same && m_fadeEffect)
        return;
    if (!m_fadeEffect) {
        m_fadeEffect = new QGraphicsOpacityEffect(m_viewport);
        m_fadeEffect->setOpacity(1);
        m_viewport->setGraphicsEffect(m_fadeEffect);
    }
    QLinearGradient gradient(0, 0, w, 0);
    const QColor opaque(Qt::black);
    const QColor clear(0, 0, 0, 0);
    // The mask works by alpha: opaque black keeps the content visible and transparent hides it, so
    // an edge that is not faded stays opaque throughout.
    gradient.setColorAt(0, fade.leading ? clear : opaque);
    gradient.setColorAt(fade.fraction, opaque);
    gradient.setColorAt(1 - fade.fraction, opaque);
    gradient.setColorAt(1, fade.trailing ? clear : opaque);
    m_fadeEffect->setOpacityMask(gradient);
}

} // namespace velmo
