#pragma once

#include "model/TextScan.h"

#include <QString>

namespace velmo {

// A source application offered by the source filter, with its number of items.
struct ClipSource {
    QString id; // application identifier
    QString name;
    int count = 0;

    bool operator==(const ClipSource& o) const
    {
        return TextScan::canonicallyEqual(id, o.id) && TextScan::canonicallyEqual(name, o.name) && count == o.count;
    }
};

} // namespace velmo
