#include "web/helper/EngineWindowGuard.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace velmo {

EngineWindowGuard::EngineWindowGuard(QObject* parent)
    : QObject(parent)
{
}

bool EngineWindowGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const Qt::WindowType type = widget->windowType();
    if (!widget->isWindow() || type == Qt::Window || type == Qt::Tool)
        return false;
    // The show event comes before the window is mapped: kept from the screen now, the window never maps and its
    // grab of the keyboard finds nothing to grab. Closing it tells the engine the pop-up is gone.
    // A dialog shown modal would block the view's input while it lasts, unseen.
    widget->setWindowModality(Qt::NonModal);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    QTimer::singleShot(0, widget, [window = QPointer<QWidget>(widget)] {
        if (auto* dialog = qobject_cast<QDialog*>(window.data()))
            dialog->reject();
        else if (window)
            window->close();
    });
    return false;
}

} // namespace velmo
