// Dragging a card out: the start threshold, the travelling picture and its fade, the end.
#include "cards/CardLayout.h"
#include "cards/CardView.h"
#include "theme/Colors.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoTheme.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <memory>

namespace velmo {

namespace {
    constexpr std::chrono::milliseconds kFrame { 16 };
    const QString kClipIds = QStringLiteral("application/x-velmo-clip-ids");

    // A click-through top-level window that carries the drag picture beside the pointer. The platform's own
    // drag picture cannot change once a drag runs; this one fades while the card's drop targets are under it.
    class DragFollower final : public QWidget {
    public:
        DragFollower(const QImage& picture, const qreal* alpha)
            : QWidget(nullptr,
                Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                    | Qt::X11BypassWindowManagerHint)
            , m_picture(picture)
            , m_alpha(alpha)
        {
            setAttribute(Qt::WA_TranslucentBackground);
            setAttribute(Qt::WA_ShowWithoutActivating);
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setObjectName(QStringLiteral("velmo-drag-picture"));
            resize(picture.deviceIndependentSize().toSize());
            // Without a compositor the transparent corners would show black: the shape cuts them off.
            if (!VelmoTheme::reduceTransparency())
                return;
            QImage mask = picture.createAlphaMask();
            mask.setDevicePixelRatio(1);
            setMask(QBitmap::fromImage(mask.scaled(size())));
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(rect(), Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setOpacity(*m_alpha);
            p.drawImage(rect(), m_picture);
        }

    private:
        QImage m_picture;
        const qreal* m_alpha;
    };
} // namespace

CardDragPicture::Result CardView::dragImage(int count) const
{
    const QImage snapshot = renderImage(width() / CardLayout::kWidth, devicePixelRatioF());
    return CardDragPicture::compose(snapshot, count, CardLooks::resolve(look(), Colors::velmoCard()),
        CardLooks::resolve(look(), Colors::velmoCardLine()));
}

QWidget* CardView::dragFollower() const { return m_drag.follower; }

bool CardView::maybeStartDrag(QPointF pos)
{
    if (!m_mouseDownPoint || m_drag.active)
        return false;
    const QPointF drawn(
        pos.x() * CardLayout::kWidth / std::max(1, width()), pos.y() * CardLayout::kHeight / std::max(1, height()));
    if (!CardDragPicture::passesThreshold(*m_mouseDownPoint, drawn) || !dragData)
        return false;
    std::unique_ptr<QMimeData> carried(dragData());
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
    else if (carried->hasFormat(kClipIds))
        count = int(QString::fromUtf8(carried->data(kClipIds)).split(u'\n', Qt::SkipEmptyParts).size());
    const auto [picture, margin] = dragImage(count);
    m_drag = DragState {};
    m_drag.active = true;
    m_drag.picture = picture;
    m_drag.hotSpot = down + QPointF(margin, margin);
    m_drag.alpha = 1;
    m_drag.follower = new DragFollower(picture, &m_drag.alpha);
    m_drag.lastPointer = QCursor::pos();
    m_drag.follower->move(m_drag.lastPointer - m_drag.hotSpot.toPoint());
    m_drag.follower->show();
    m_drag.followTask = ThemeClock::get().after(kFrame, [self = QPointer<CardView>(this)] {
        if (self)
            self->followPointer();
    });

    // The drag belongs to the application, not to the card: a card that goes away while the drag runs
    // must not take the running drag with it.
    auto* drag = new QDrag(QCoreApplication::instance());
    drag->setMimeData(carried.release());
    QPixmap blank(1, 1);
    blank.fill(Qt::transparent);
    drag->setPixmap(blank);
    drag->setHotSpot(QPoint(0, 0));
    QPointer<CardView> self(this);
    const Qt::DropAction action = runDrag ? runDrag(drag) : drag->exec(Qt::CopyAction, Qt::CopyAction);
    drag->deleteLater();
    if (self)
        endDrag(action);
    return true;
}

void CardView::followPointer()
{
    if (!m_drag.active)
        return;
    const QPoint now = QCursor::pos();
    if (now != m_drag.lastPointer) {
        m_drag.lastPointer = now;
        if (m_drag.follower)
            m_drag.follower->move(now - m_drag.hotSpot.toPoint());
        if (onDragMoved)
            onDragMoved(now);
    }
    if (!m_drag.active)
        return;
    m_drag.followTask = ThemeClock::get().after(kFrame, [self = QPointer<CardView>(this)] {
        if (self)
            self->followPointer();
    });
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
    if (m_drag.follower)
        m_drag.follower->update();
    if (progress >= 1) {
        m_drag.fadeTask = 0;
        return;
    }
    m_drag.fadeTask = clock.after(kFrame, [self = QPointer<CardView>(this), start, target, t0, duration] {
        if (self)
            self->fadeStep(start, target, t0, duration);
    });
}

void CardView::endDrag(Qt::DropAction action)
{
    Scheduler& clock = ThemeClock::get();
    clock.cancel(m_drag.fadeTask);
    clock.cancel(m_drag.followTask);
    delete m_drag.follower;
    m_drag = DragState {};
    if (onDragEnded)
        onDragEnded(QCursor::pos(), action);
}

} // namespace velmo
