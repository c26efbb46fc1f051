#pragma once

#include "model/ClipboardPayload.h"
#include "model/TextScan.h"

#include <QString>

namespace velmo {

// One item of a text shortcut. Several snippets may share an abbreviation; typing it pastes them all.
struct Snippet {
    QString abbreviation;
    QString clipID;
    QString title;
    ClipboardPayload payload;

    bool operator==(const Snippet& o) const
    {
        return TextScan::canonicallyEqual(abbreviation, o.abbreviation) && TextScan::canonicallyEqual(clipID, o.clipID)
            && TextScan::canonicallyEqual(title, o.title) && payload == o.payload;
    }
};

} // namespace velmo
