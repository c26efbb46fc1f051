/*
 * Paints a rounded plate and works out hover from the application's event stream, as a widget that
 * is transparent to the mouse gets no pointer events itself. showEvent and hideEvent add and
 * remove the event filter, which passes pointer positions to updatePointer. Each result goes
 * through setInside, so `hovered` is emitted on changes and not for every mouse move.
 */
#include "shelf/strip/FreshPlate.h"

#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmo {

FreshPlate::FreshPlate(QWidget* parent)
    : QWidget(parent)
{
    // Clicks fall through to the cards; hover is followed through the application's events instead.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

FreshPlate::~FreshPlate()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void FreshPlate::updatePointer(const QPoint& globalPosition)
{
    setInside(isVisible() && rect().contains(mapFromGlobal(globalPosition)));
}

void FreshPlate::setInside(bool inside)
{
    if (inside == m_inside)
        return;
    m_inside = inside;
    Q_EMIT hovered(inside);
}

void FreshPlate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_filtering) {
        // The application-wide filter sees events for every widget, so it stays installed just
        // while the plate shows; m_filtering keeps it from being added twice.
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

void FreshPlate::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    // With the filter gone no later event could report the pointer leaving, so hiding ends the
    // hover here.
    setInside(false);
}

bool FreshPlate::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == window())
            updatePointer(static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint());
        break;
    }
    case QEvent::Leave: {
        auto* w = qobject_cast<QWidget*>(watched);
        // Leaving a card within the window may still leave the pointer over the plate, so just the
        // window's own Leave counts.
        if (w && w == window())
            setInside(false);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FreshPlate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    p.fillPath(path, ViewAppearance::resolved(this, Colors::velmoFreshPlate()));
    p.setPen(QPen(ViewAppearance::resolved(this, Colors::velmoFreshPlateEdge()), 1));
    p.drawPath(path);
}

} // namespace velmo
