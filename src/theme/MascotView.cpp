/*
 * Draws a two-part mascot and moves its chevron briefly in answer to events. A call to respond
 * goes through apply, which sets the targets and lets Motion drive the chevronOffset and
 * chevronScale properties; their setters ask for a repaint when the step is big enough to see. A
 * task on ThemeClock then applies the resting state again. A new response, a reset, a hide or
 * destruction first cancels a task still pending.
 */
#include "theme/MascotView.h"

#include "theme/Motion.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <cmath>

namespace velmo {

namespace {
    QPainterPath outline(const QPainterPath& line)
    {
        QPainterPathStroker stroker;
        stroker.setWidth(72);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setMiterLimit(10);
        // simplified() merges the overlapping parts of the stroke into one outline, so that the
        // fill leaves no holes where they cross.
        return stroker.createStroke(line).simplified();
    }
} // namespace

const QPainterPath& MascotView::chevronOutline()
{
    static const QPainterPath path = [] {
        QPainterPath line(QPointF(86, 36));
        line.lineTo(410, 360);
        line.lineTo(734, 36);
        return outline(line);
    }();
    return path;
}

const QPainterPath& MascotView::pocketOutline()
{
    // The line keeps 36 units, half the stroke width, from the canvas edges: 36 - 36 = 0 on the
    // left, 784 + 36 = 820 on the right and 698 + 36 = 734 at the bottom.
    static const QPainterPath path = [] {
        QPainterPath line(QPointF(36, 333));
        line.lineTo(36, 477);
        line.cubicTo(QPointF(36, 600), QPointF(137, 698), QPointF(260, 698));
        line.lineTo(560, 698);
        line.cubicTo(QPointF(683, 698), QPointF(784, 600), QPointF(784, 477));
        line.lineTo(784, 333);
        return outline(line);
    }();
    return path;
}

MascotView::MascotView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("Velmo · Ready"));
    connect(&VelmoTheme::shared(), &VelmoTheme::accessibilityChanged, this, [this] { reset(); });
}

MascotView::~MascotView() { cancelReturn(); }

void MascotView::cancelReturn()
{
    if (m_returnTask)
        ThemeClock::get().cancel(m_returnTask);
    m_returnTask = 0;
}

void MascotView::setChevronOffset(qreal v)
{
    m_offset = v;
    redrawIfSeen();
}

void MascotView::setChevronScale(qreal v)
{
    m_scale = v;
    redrawIfSeen();
}

void MascotView::redrawIfSeen()
{
    // At small sizes a step of the chevron can move it by a sliver of a pixel (the toast's 20-point mascot
    // drops by less than one): steps under a quarter of a pixel are not drawn, the state it comes to rest in is.
    const qreal pixels = artworkScale() * std::max<qreal>(devicePixelRatioF(), 1.0);
    // Both changes are measured against the values last drawn, so skipped steps add up until they
    // show. In a 20 by 20 view at ratio 1 a unit is about 0.024 pixels, so a quarter pixel takes
    // some 10 units.
    const qreal moved = std::max(std::abs(m_offset - m_drawnOffset) * pixels,
        std::abs(m_scale - m_drawnScale) * pixels * std::max(kCanvas.width(), kCanvas.height()));
    if (moved < 0.25 && (m_offset != m_restOffset || m_scale != m_restScale))
        return;
    m_drawnOffset = m_offset;
    m_drawnScale = m_scale;
    update();
}

qreal MascotView::artworkScale() const { return std::min(width() / kCanvas.width(), height() / kCanvas.height()); }

QPointF MascotView::artworkOrigin() const
{
    const qreal s = artworkScale();
    return QPointF((width() - kCanvas.width() * s) / 2, (height() - kCanvas.height() * s) / 2);
}

QColor MascotView::ink() const
{
    return VelmoTheme::night() || ViewAppearance::isDarkAppearance(this) ? QColor(Qt::white) : QColor(Qt::black);
}

bool MascotView::reduced() const { return m_reducePreview || VelmoTheme::reduceMotion(); }

bool MascotView::shownInVisibleWindow() const
{
    const QWidget* w = window();
    return w && w->isVisible() && !w->isMinimized() && isVisible();
}

void MascotView::apply(MascotState state, bool animated)
{
    m_state = state;
    qreal offset = 0;
    qreal scale = 1;
    // Under reduced motion the targets stay 0 and 1 for every state; m_state and the accessible
    // name still change.
    if (!reduced()) {
        offset = state == MascotState::captured ? 36
            : state == MascotState::pasting     ? -36
            : state == MascotState::blink       ? 12
                                                : 0;
        scale = state == MascotState::pressed ? 0.96 : 1;
    }
    // The targets are stored before the animations start, because redrawIfSeen compares with them
    // to recognise the final step.
    m_restOffset = offset;
    m_restScale = scale;
    if (!animated || reduced()) {
        Motion::animate(this, "chevronOffset", offset, 0);
        Motion::animate(this, "chevronScale", scale, 0);
    } else {
        Motion::animate(this, "chevronOffset", offset, 0.16);
        Motion::animate(this, "chevronScale", scale, 0.16);
    }
    setAccessibleName(QStringLiteral("Velmo · ") + MascotStates::spokenWords(state));
}

void MascotView::respond(MascotState state)
{
    cancelReturn();
    if (!shownInVisibleWindow()) {
        apply(m_restingState, false);
        return;
    }
    apply(state, true);
    const int delay = state == MascotState::idle || state == MascotState::blink ? 130 : 420;
    m_returnTask = ThemeClock::get().after(Scheduler::Duration(delay), this, [this] {
        // The task has run, so its id is cleared first: returnPending and cancelReturn take a
        // nonzero id for a waiting task.
        m_returnTask = 0;
        apply(m_restingState, shownInVisibleWindow());
    });
}

void MascotView::reset()
{
    cancelReturn();
    apply(m_restingState, false);
}

void MascotView::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = artworkScale();
    p.translate(artworkOrigin());
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(ink());
    p.drawPath(pocketOutline());
    const QPointF centre(kCanvas.width() / 2, kCanvas.height() / 2);
    // These transforms reach the path in reverse order: scaling about the canvas centre (410,
    // 367), then the shift, which is therefore not scaled. At 0.96 a point at y = 0 lands at 367 -
    // 367 * 0.96 = 14.68. The pocket is already drawn and stays still.
    p.translate(0, m_offset);
    p.translate(centre);
    p.scale(m_scale, m_scale);
    p.translate(-centre);
    p.drawPath(chevronOutline());
}

void MascotView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void MascotView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_restingState == MascotState::idle)
        respond(MascotState::blink);
}

void MascotView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        respond(MascotState::pressed);
    event->accept();
}

void MascotView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The view is back at rest before the signal goes out, and nothing here touches it after the
    // handlers have run.
    reset();
    if (rect().contains(event->position().toPoint()))
        Q_EMIT pressed();
}

void MascotView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    reset();
}

} // namespace velmo
