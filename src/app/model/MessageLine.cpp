/*
 * Repeating the same text emits no messageChanged, yet report() still signals a redraw and the
 * mascot, while status() drops a repeat entirely, so a recurring monitor status does not nag.
 */
#include "app/model/MessageLine.h"

namespace velmo {

MessageLine::MessageLine(QObject* parent)
    : QObject(parent)
{
}

void MessageLine::setMessage(const QString& value)
{
    if (m_message == value)
        return;
    m_message = value;
    Q_EMIT messageChanged(value);
}

void MessageLine::report(const QString& sentence)
{
    setMessage(sentence);
    Q_EMIT changed();
    Q_EMIT mascotEvent(MascotState::attention);
}

void MessageLine::status(const QString& text)
{
    if (text == m_message)
        return;
    report(text);
}

} // namespace velmo
