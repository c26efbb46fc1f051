#pragma once

#include <QByteArray>
#include <QString>

namespace velmo {

// One pasteboard type identifier with the bytes the pasteboard gave for it.
struct Representation {
    QString type;
    QByteArray data;

    bool operator==(const Representation&) const = default;
};

} // namespace velmo
