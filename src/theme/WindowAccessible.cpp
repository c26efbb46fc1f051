/*
 * Names titled top-level widgets for assistive technology. Once install() has run, Qt offers
 * objects to the factory, whose interface reports the window title when no accessible name is set.
 */
#include "theme/WindowAccessible.h"

#include <QDialog>
#include <QMainWindow>
#include <QMenu>

namespace velmo {

WindowAccessible::WindowAccessible(QWidget* window)
    : QAccessibleWidget(window, QAccessible::Window)
{
}

QString WindowAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return widget()->windowTitle();
    return QAccessibleWidget::text(t);
}

QAccessibleInterface* WindowAccessible::factory(const QString& className, QObject* object)
{
    // The cast gives null for a null object as well, and the test below checks it before it reads
    // the metaobject.
    auto* widget = qobject_cast<QWidget*>(object);
    // Asked for the most derived class first: answering only then leaves the classes Qt knows to Qt.
    if (!widget || className != QLatin1String(object->metaObject()->className()) || !widget->isWindow()
        || widget->windowTitle().isEmpty() || qobject_cast<QDialog*>(widget) || qobject_cast<QMenu*>(widget)
        || qobject_cast<QMainWindow*>(widget))
        return nullptr;
    return new WindowAccessible(widget);
}

void WindowAccessible::install()
{
    // The static's initialiser runs on the first call only, so later calls register nothing twice.
    static const bool installed = [] {
        QAccessible::installFactory(&WindowAccessible::factory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace velmo
