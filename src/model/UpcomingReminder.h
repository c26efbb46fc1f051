#pragma once

#include <QDateTime>
#include <QString>

namespace velmo {

// A reminder still to come, with what a notification shows of its item.
struct UpcomingReminder {
    QString id;
    QDateTime due;
    QString title;
    QString source;
    bool operator==(const UpcomingReminder&) const = default;
};

} // namespace velmo
