/*
 * Passes wheel events that reach the window itself to the strip set as wheel target, and turns
 * Qt's activation and resize events into signals once the base class has handled them.
 */
#include "shelf/window/ShelfWindow.h"

#include "shelf/strip/ShelfScrollView.h"
#include "shelf/window/ShelfGeometry.h"

#include <QEvent>
#include <QWheelEvent>

namespace velmo {

ShelfWindow::ShelfWindow(QWidget* parent)
    : QWidget(parent, ShelfGeometry::level())
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing hides the window and keeps the object, and Qt leaves this window out when it decides
    // whether the last one has closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Velmo — Clipboard History"));
    setFocusPolicy(Qt::StrongFocus);
    resize(initialWidth, initialHeight);
}

void ShelfWindow::wheelEvent(QWheelEvent* event)
{
    ShelfScrollView* target = m_wheelTarget;
    if (target && !target->isHidden() && target->acceptsWheel() && target->scrollWheel(event)) {
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void ShelfWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        Q_EMIT activeChanged(isActiveWindow());
}

void ShelfWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}

} // namespace velmo
