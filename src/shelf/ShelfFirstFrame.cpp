#include "shelf/ShelfFirstFrame.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QWidget>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcShelfFrames, "app.velmo.shelf.frames", QtInfoMsg)
} // namespace

ShelfFirstFrame::ShelfFirstFrame(QWidget& window, QObject* parent)
    : QObject(parent)
    , m_window(&window)
{
    window.installEventFilter(this);
}

ShelfFirstFrame::~ShelfFirstFrame()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void ShelfFirstFrame::arm()
{
    m_armed = true;
    m_sinceRequest.start();
}

bool ShelfFirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The window's paint comes first in a frame; its children follow and the frame goes to the display in the
    // same turn of the event loop, so the report waits for the next turn.
    if (m_armed && !m_reportQueued && watched == m_window && event->type() == QEvent::Paint) {
        m_reportQueued = true;
        QMetaObject::invokeMethod(this, &ShelfFirstFrame::report, Qt::QueuedConnection);
    }
    return false;
}

void ShelfFirstFrame::report()
{
    m_reportQueued = false;
    if (!m_armed)
        return;
    m_armed = false;
    const qint64 elapsed = m_sinceRequest.elapsed();
    qCInfo(lcShelfFrames) << "shelf first frame after" << elapsed << "ms";
    Q_EMIT painted(elapsed);
}

} // namespace velmo
