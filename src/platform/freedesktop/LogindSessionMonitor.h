#pragma once

#include "platform/SessionMonitor.h"

#include <QVariantMap>

namespace velmo {

// Sleep and session activity from logind over the system bus (PrepareForSleep, the session's Active
// property). Without a system bus (as in tests) it stays silent. GUI thread.
class LogindSessionMonitor final : public SessionMonitor {
    Q_OBJECT
public:
    explicit LogindSessionMonitor(QObject* parent = nullptr);

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    bool m_active = true;
};

} // namespace velmo
