#pragma once

#include "model/MascotState.h"

#include <QObject>
#include <QString>

namespace velmo {

// The application model's one-line message under the list: what went wrong or what just happened. Lives on
// the GUI thread.
class MessageLine : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
public:
    explicit MessageLine(QObject* parent = nullptr);

    const QString& message() const { return m_message; }
    void setMessage(const QString& value);
    // Shows the sentence of a failure and asks for the user's attention.
    void report(const QString& sentence);
    // A status of the clipboard monitor: shown like a failure unless it is already the message.
    void status(const QString& text);

    // Shows `value` and has the list redrawn with it.
    void announce(const QString& value)
    {
        setMessage(value);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void messageChanged(const QString& value);
    // The shown message changed in a way the list redraws for.
    void changed();
    void mascotEvent(velmo::MascotState state);

private:
    QString m_message;
};

} // namespace velmo
