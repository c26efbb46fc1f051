/*
 * Scrolls by moving the document widget to a negative x inside this one, which clips it. Wheel,
 * keyboard focus and resizing all end in setOffset, which clamps the value, moves the document and
 * announces a change.
 */
#include "preview/SidewaysScrollView.h"

#include <QApplication>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {
    constexpr qreal kSidewaysLine = 14; // points per wheel line
}

SidewaysScrollView::SidewaysScrollView(QWidget* parent)
    : QWidget(parent)
{
    // A chip reached by Tab comes into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { ensureVisible(now); });
}

void SidewaysScrollView::ensureVisible(const QWidget* child)
{
    if (!m_document || !child || !m_document->isAncestorOf(child))
        return;
    // QRect::right() is the last column inside, hence the + 1 below. In a view 200 wide at offset
    // 0, a child covering 300 to 349 gives the offset 350 - 200 = 150.
    const QRect inDocument(child->mapTo(m_document.data(), QPoint(0, 0)), child->size());
    if (inDocument.left() < m_offset)
        setOffset(inDocument.left());
    else if (inDocument.right() + 1 > m_offset + width())
        setOffset(inDocument.right() + 1 - width());
}

void SidewaysScrollView::setDocument(QWidget* document)
{
    if (m_document)
        m_document->deleteLater();
    m_document = document;
    if (document) {
        document->setParent(this);
        document->show();
    }
    setOffset(0);
}

qreal SidewaysScrollView::maxOffset() const
{
    return m_document ? std::max<qreal>(m_document->width() - width(), 0) : 0;
}

void SidewaysScrollView::setOffset(qreal offset)
{
    const qreal value = std::clamp<qreal>(offset, 0, maxOffset());
    const bool changed = value != m_offset;
    m_offset = value;
    // Runs even when the offset is unchanged, since a new document has to be moved into place too.
    place();
    if (changed)
        Q_EMIT offsetChanged();
}

void SidewaysScrollView::place()
{
    if (m_document)
        m_document->move(-int(std::lround(m_offset)), 0);
}

void SidewaysScrollView::wheelEvent(QWheelEvent* event)
{
    if (!m_document) {
        event->ignore();
        return;
    }
    const bool precise = !event->pixelDelta().isNull();
    // One wheel notch reports 120, so it scrolls 14 points and half a notch 7.
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0 * kSidewaysLine;
    if (delta.x() == 0 && delta.y() == 0) {
        event->ignore();
        return;
    }
    // A vertical wheel scrolls sideways (a positive delta towards the start); a horizontal swipe as it comes.
    const qreal d = delta.x() == 0 ? delta.y() : delta.x();
    setOffset(m_offset - d);
    event->accept();
}

void SidewaysScrollView::resizeEvent(QResizeEvent*)
{
    // A new width changes the largest offset, so the current one is clamped again. The signal
    // follows in any case, because listeners also depend on the visible width.
    setOffset(m_offset);
    Q_EMIT offsetChanged();
}

} // namespace velmo
