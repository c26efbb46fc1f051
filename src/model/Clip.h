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

} // namespace velmo
