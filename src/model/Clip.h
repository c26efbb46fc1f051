#pragma once

#include "model/ClipKind.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

// One stored history item as the interface shows it.
struct Clip {
    QString id;
    ClipKind kind = ClipKind::text;
    QString title;
    QString preview;
    QString source;
    QString sourceID;
    QDateTime created;
    QDateTime lastCopied;
    qint64 bytes = 0;
    bool saved = false;
    QString detail;
    QStringList boardIDs;
    std::optional<QDateTime> reminder;
    std::optional<QString> linkTitle;
    std::optional<QString> abbreviation;
    bool isCode = false;

    bool operator==(const Clip& other) const;
};

// The ids of the items, in their order.
QStringList idsOf(const QList<Clip>& clips);

// The drag type of item ids, which only the program's own windows take: the ids joined by line feeds.
inline constexpr char clipIdsMimeType[] = "application/x-velmo-clip-ids";

} // namespace velmo
