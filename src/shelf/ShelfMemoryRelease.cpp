#include "shelf/ShelfMemoryRelease.h"

#include "cards/CardShadowEffect.h"
#include "cards/CardView.h"
#include "platform/MemoryReturn.h"

#include <QBackingStore>
#include <QEvent>
#include <QPixmapCache>
#include <QWidget>

namespace velmo {

ShelfMemoryRelease::ShelfMemoryRelease(QWidget& window, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_window(&window)
    , m_scheduler(scheduler)
{
    window.installEventFilter(this);
    // A shelf that starts hidden (a login launch) gives back what building it left behind.
    if (!window.isVisible())
        scheduleRelease();
}

ShelfMemoryRelease::~ShelfMemoryRelease()
{
    cancelPending();
    if (m_window)
        m_window->removeEventFilter(this);
}

void ShelfMemoryRelease::cancelPending()
{
    if (m_pending != 0)
        m_scheduler.cancel(m_pending);
    m_pending = 0;
}

bool ShelfMemoryRelease::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    if (event->type() == QEvent::Show) {
        cancelPending();
    } else if (event->type() == QEvent::Hide) {
        scheduleRelease();
    } else if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint) {
        settleAfterFrame();
    }
    return false;
}

void ShelfMemoryRelease::settleAfterFrame()
{
    if (m_settlePosted)
        return;
    m_settlePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_settlePosted = false;
            settle();
        },
        Qt::QueuedConnection);
}

void ShelfMemoryRelease::scheduleRelease()
{
    cancelPending();
    m_pending = m_scheduler.after(releaseDelay, this, [this] {
        m_pending = 0;
        release();
    });
}

void ShelfMemoryRelease::settle() { QPixmapCache::clear(); }

void ShelfMemoryRelease::release()
{
    cancelPending();
    if (!m_window || m_window->isVisible())
        return;
    ++m_releases;
    // Each card keeps the picture it was last drawn as; a hidden card is drawn again when it shows.
    const QList<CardView*> cards = m_window->findChildren<CardView*>();
    for (CardView* card : cards)
        card->redraw();
    CardShadowEffect::trimCache(keptShadows);
    QPixmapCache::clear();
    // The window's pixels are painted afresh at its next show; the store takes the window's size again then.
    if (QBackingStore* store = m_window->backingStore())
        store->resize(QSize(1, 1));
    Q_EMIT releasing();
    MemoryReturn::trim();
}

} // namespace velmo
