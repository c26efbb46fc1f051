/*
 * Sorts a key into commit, close or a copy sent to the field, and raises `forwarding` around the
 * send so that the caller can recognise the copy.
 */
#include "theme/EditorKeys.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velmo {

bool routeEditorKey(QKeyEvent* event, QWidget* field, bool& forwarding, const std::function<void()>& commit,
    const std::function<void()>& close)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commit();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        break;
    }
    if (QApplication::focusWidget() == field)
        return false; // the field has the keyboard itself
    forwarding = true;
    // The copy can live on the stack, since sendEvent delivers it before returning. The key counts
    // as handled even if the field ignores it.
    QKeyEvent copy(
        event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(), ushort(event->count()));
    QApplication::sendEvent(field, &copy);
    forwarding = false;
    return true;
}

void announceEditorFocus(QWidget* control)
{
    if (!control || !QAccessible::isActive())
        return;
    QAccessibleEvent event(control, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace velmo
