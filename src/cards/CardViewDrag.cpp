// Dragging a card out: the start threshold, the travelling picture and its fade, the end.
#include "cards/CardLayout.h"
#include "cards/CardView.h"
#include "model/Clip.h"
#include "theme/Colors.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoTheme.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <memory>

namespace velmo {

namespace {
    constexpr std::chrono::milliseconds kFrame { 16 };

    // The window the platform shows the drag picture in while a drag runs. It cannot be given a new picture
    // once the drag runs, but its opacity can change (where a compositor blends windows).
    QWindow* dragPictureWindow()
    {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible() && qstrcmp(window->metaObject()->className(), "QShapedPixmapWindow") == 0)
                return window;
        return nullptr;
    }
} // namespace

void releaseLater(QDrag* drag)
{
    // A foreign target reads the dropped data after the drag returned; the platform lets go of the drag when
    // that exchange is over, and where it does not, the drag goes a minute later.
    QTimer::singleShot(std::chrono::minutes(1), drag, [drag] { drag->deleteLater(); });
}

CardDragPicture::Result CardView::dragImage(int count) const
{
    const QImage snapshot = renderImage(width() / CardLayout::kWidth, devicePixelRatioF());
    CardDragPicture::Result result = CardDragPicture::compose(snapshot, count,
        CardLooks::resolve(look(), Colors::velmoCard()), CardLooks::resolve(look(), Colors::velmoCardLine()));
    if (!VelmoTheme::compositing()) {
        const qreal ratio = result.image.devicePixelRatio();
        result.image = CardDragPicture::cutOut(result.image);
        result.image.setDevicePixelRatio(ratio);
    }
    return result;
}

bool CardView::maybeStartDrag(QPointF pos)
{
    if (!m_mouseDownPoint || m_drag.active)
        return false;
    const QPointF drawn(
        pos.x() * CardLayout::kWidth / std::max(1, width()), pos.y() * CardLayout::kHeight / std::max(1, height()));
    if (!CardDragPicture::passesThreshold(*m_mouseDownPoint, drawn) || !dragData)
        return false;
    DragStart start = dragData();
    std::unique_ptr<QMimeData> carried = std::move(start.data);
    if (!carried)
        return false;
    const QPointF down(
        m_mouseDownPoint->x() * width() / CardLayout::kWidth, m_mouseDownPoint->y() * height() / CardLayout::kHeight);
    m_mouseDownPoint.reset();
    m_pressed = false;
    updateElevation(true);

    int count = 1;
    if (dragCount)
        count = dragCount();
    else if (carried->hasFormat(QString::fromLatin1(clipIdsMimeType)))
        count = int(QString::fromUtf8(carried->data(QString::fromLatin1(clipIdsMimeType)))
                        .split(u'\n', Qt::SkipEmptyParts)
                        .size());
    const auto [picture, margin] = dragImage(count);
    m_drag = DragState {};
    m_drag.active = true;
    m_drag.picture = picture;
    m_drag.hotSpot = down + QPointF(margin, margin);
    m_drag.alpha = 1;
    m_drag.lastPointer = QCursor::pos();
    m_drag.followTask = ThemeClock::get().after(kFrame, this, [this] { followPointer(); });

    // The drag belongs to the application, not to the card: a card that goes away while the drag runs
    // must not take the running drag with it.
    auto* drag = new QDrag(QCoreApplication::instance());
    drag->setMimeData(carried.release());
    drag->setPixmap(QPixmap::fromImage(picture));
    drag->setHotSpot(m_drag.hotSpot.toPoint());
    QPointer<CardView> self(this);
    // The list may be rebuilt while the drag runs and take this card with it: the end is still reported.
    const std::function<void(QPoint, Qt::DropAction)> ended = std::move(start.ended);
    const Qt::DropAction action = runDrag ? runDrag(drag) : drag->exec(Qt::CopyAction, Qt::CopyAction);
    releaseLater(drag);
    if (self)
        endDrag();
    if (ended)
        ended(QCursor::pos(), action);
    return true;
}

void CardView::followPointer()
{
    if (!m_drag.active)
        return;
    const QPoint now = QCursor::pos();
    if (now != m_drag.lastPointer) {
        m_drag.lastPointer = now;
        Q_EMIT dragMoved(now);
    }
    if (!m_drag.active)
        return;
    m_drag.followTask = ThemeClock::get().after(kFrame, this, [this] { followPointer(); });
}

void CardView::setDragFaded(bool faded)
{
    if (!m_drag.active || m_drag.picture.isNull())
        return;
    Scheduler& clock = ThemeClock::get();
    clock.cancel(m_drag.fadeTask);
    m_drag.fadeTask = 0;
    const std::chrono::milliseconds duration { VelmoTheme::reduceMotion() ? 0 : qRound(fadeSeconds * 1000) };
    fadeStep(m_drag.alpha, faded ? fadedOpacity : 1.0, clock.now(), duration);
}

void CardView::fadeStep(qreal start, qreal target, std::chrono::milliseconds t0, std::chrono::milliseconds duration)
{
    if (!m_drag.active)
        return;
    Scheduler& clock = ThemeClock::get();
    const qreal progress
        = duration.count() <= 0 ? 1.0 : std::min(1.0, double((clock.now() - t0).count()) / double(duration.count()));
    m_drag.alpha = start + (target - start) * progress;
    if (QWindow* window = dragPictureWindow())
        window->setOpacity(m_drag.alpha);
    if (progress >= 1) {
        m_drag.fadeTask = 0;
        return;
    }
    m_drag.fadeTask
        = clock.after(kFrame, this, [this, start, target, t0, duration] { fadeStep(start, target, t0, duration); });
}

void CardView::endDrag()
{
    Scheduler& clock = ThemeClock::get();
    clock.cancel(m_drag.fadeTask);
    clock.cancel(m_drag.followTask);
    m_drag = DragState {};
}

} // namespace velmo
