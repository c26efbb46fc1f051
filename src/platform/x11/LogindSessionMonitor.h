#pragma once

#include "platform/SessionMonitor.h"

#include <QMap>
#include <QObject>
#include <QVariantMap>

namespace velmo {

// Sleep and session activity from logind over the system bus (PrepareForSleep, the session's Active
// property). Without a system bus (as in tests) it stays silent. GUI thread.
class LogindSessionMonitor final : public QObject, public SessionMonitor {
    Q_OBJECT
public:
    explicit LogindSessionMonitor(QObject* parent = nullptr);

    int addObserver(Handler handler) override;
    void removeObserver(int token) override;

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void send(SessionEvent event);
    QMap<int, Handler> m_observers;
    int m_nextToken = 0;
    bool m_active = true;
};

} // namespace velmo
