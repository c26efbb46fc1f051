#pragma once

#include <QHash>
#include <QString>

namespace velmo {

// The numbers shown on the shelf's tabs.
struct ClipCounts {
    int all = 0;
    int text = 0;
    int links = 0;
    int images = 0;
    int files = 0;
    int code = 0;
    int snippets = 0;
    QHash<QString, int> boards; // pinboard id -> number of its items

    bool operator==(const ClipCounts&) const = default;
};

} // namespace velmo
