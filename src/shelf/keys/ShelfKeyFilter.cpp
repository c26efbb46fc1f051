/*
 * Filters the key events of the whole application down to those of the watched windows. Modifier
 * keys are only reported through commandChanged() and always travel on; other presses go to
 * ShelfKeys together with the host's state of that moment, and a handled one is emitted as an
 * action and stopped. The keys object and the host are held by reference and must outlive event
 * delivery to this filter.
 */
#include "shelf/keys/ShelfKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>
#include <optional>

namespace velmo {

namespace {
    // The modifier a modifier key holds; none for keys that are not modifiers. AltGr and the Super and Hyper
    // keys count as modifiers that hold none of the four.
    std::optional<Qt::KeyboardModifiers> modifierOfKey(int key)
    {
        // An empty result and NoModifier differ: the first sends the key on to the key handling,
        // the second still counts as a modifier event but changes nothing in what is held.
        switch (key) {
        case Qt::Key_Shift:
            return Qt::ShiftModifier;
        case Qt::Key_Control:
            return Qt::ControlModifier;
        case Qt::Key_Alt:
            return Qt::AltModifier;
        case Qt::Key_Meta:
            return Qt::MetaModifier;
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return Qt::NoModifier;
        default:
            return std::nullopt;
        }
    }
} // namespace

ShelfKeyFilter::ShelfKeyFilter(ShelfKeys& keys, ShelfKeyHost& host, QObject* parent)
    : QObject(parent)
    , m_keys(keys)
    , m_host(host)
{
    // Key events go to the window before its focus widget: an application-wide filter sees them first.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

ShelfKeyFilter::~ShelfKeyFilter()
{
    // During shutdown the application object may already be gone.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void ShelfKeyFilter::watch(QWindow* window)
{
    if (window && !watches(window))
        m_windows.append(window);
}

void ShelfKeyFilter::unwatch(QWindow* window)
{
    // Entries whose window was destroyed have become null and are dropped on the same pass.
    m_windows.removeIf([window](const QPointer<QWindow>& w) { return !w || w == window; });
}

void ShelfKeyFilter::watch(QWidget* window)
{
    // The widget is kept instead of its window handle, since a widget may get its native window
    // later or have it remade; watches() asks for the handle at each event.
    if (window && !m_widgets.contains(window))
        m_widgets.append(window);
}

bool ShelfKeyFilter::watches(const QObject* object) const
{
    for (const QPointer<QWidget>& w : m_widgets) {
        if (w && w->windowHandle() == object)
            return true;
    }
    // A destroyed window leaves a null entry, which never equals the object of a live event.
    return std::any_of(
        m_windows.cbegin(), m_windows.cend(), [object](const QPointer<QWindow>& w) { return w == object; });
}

bool ShelfKeyFilter::editsText(const QWidget* window)
{
    // A window remembers its focus widget while inactive, so that alone would not show that anyone
    // is typing in it.
    if (!window || !window->isActiveWindow())
        return false;
    // The three editor classes need separate casts, as none derives from another. A read-only
    // field counts as not typing, which leaves the shelf's keys in force there.
    QWidget* focus = window->focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    return false;
}

bool ShelfKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Qt delivers a key to the window and then again to a widget inside it, and this filter sees
    // both; taking window objects only keeps one press from being handled twice.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType() || !watches(watched))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (const auto own = modifierOfKey(key->key())) {
        // What is held after this press or release, whether the event's modifiers were taken before or after it.
        Qt::KeyboardModifiers held
            = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // With Ctrl held, releasing Shift may arrive with Ctrl and Shift in the event; removing
        // Shift leaves Ctrl, so true is sent. Pressing Shift adds it and sends false.
        held = type == QEvent::KeyPress ? (held | *own) : (held & ~*own);
        Q_EMIT commandChanged(held == Qt::ControlModifier);
        return QObject::eventFilter(watched, event);
    }
    // This test comes after the modifier report, so Ctrl is still followed while an editor or
    // popover has the keyboard.
    if (type != QEvent::KeyPress || m_host.keyboardTaken())
        return QObject::eventFilter(watched, event);
    const ShelfKeyAction action = m_keys.handle(ShelfKeyPress::from(*key), m_host.keyContext());
    if (!action.handled())
        return QObject::eventFilter(watched, event);
    Q_EMIT actionChosen(action);
    event->accept();
    // Returning true keeps the press from the window, and so from its focus widget too.
    return true;
}

} // namespace velmo
