#pragma once

#include <QHash>
#include <QString>

namespace velmo {

// The limits of the history. The constructor raises counts below 1 to 1 and drops per-application
// lifetimes that are not a positive number of seconds.
struct StorePolicy {
    StorePolicy(int maxItems, qint64 maxBytes, int retentionDays, const QHash<QString, double>& appRetention = {});

    int maxItems;
    qint64 maxBytes;
    int retentionDays;
    QHash<QString, double> appRetention; // application identifier -> seconds
};

} // namespace velmo
