#pragma once

#include "model/ClipKind.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace velmo {

// Filter and paging of the history list. A default query lists the first 80 items of every kind,
// newest copy first.
struct ClipQuery {
    QString text;
    bool savedOnly = false;
    std::optional<ClipKind> kind;
    bool codeOnly = false;
    bool snippetsOnly = false;
    std::optional<QString> boardID;
    std::optional<QString> sourceID;
    std::optional<QDateTime> since;
    bool orderByCreated = false;
    int limit = 80;
    int offset = 0;
};

} // namespace velmo
