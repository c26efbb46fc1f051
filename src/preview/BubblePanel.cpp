/*
 * A top-level window that can be reparented to another window and back without losing its place,
 * and that turns Qt's activation and resize events into signals. The owner has to show it again
 * after attach() or detach().
 */
#include "preview/BubblePanel.h"

#include <QEvent>

namespace velmo {

BubblePanel::BubblePanel()
    : QWidget(nullptr, flags())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setProperty("velmoPanel", true);
    setWindowTitle(QStringLiteral("Velmo Preview"));
    resize(520, 360);
}

Qt::WindowFlags BubblePanel::flags() { return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint; }

void BubblePanel::attach(QWidget* parent)
{
    if (!parent || parentWidget() == parent)
        return;
    // setParent() hides the window and resets its position, hence the saved geometry; passing the
    // flags keeps it a window rather than an embedded child.
    const QRect place = geometry();
    setParent(parent, flags());
    setGeometry(place);
}

void BubblePanel::detach()
{
    if (!parentWidget())
        return;
    const QRect place = geometry();
    setParent(nullptr, flags());
    setGeometry(place);
}

void BubblePanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event arrives for gaining activation too, so only the inactive state is reported.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        Q_EMIT resignedActive();
}

void BubblePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}

} // namespace velmo
