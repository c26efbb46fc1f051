#pragma once

#include "app/permissions/VelmoPermission.h"

#include <QList>
#include <QStringList>

namespace velmo {

class AccessibilityTrust;

// Which permissions are missing for the features the user has turned on, each with the names of those
// features, Accessibility first. Holds no state: the model fills in what it knows each time it asks.
// Any thread (the trust service is asked on the caller's).
class PermissionSummary {
public:
    struct Entry {
        VelmoPermission permission;
        QStringList features;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    bool demo = false;
    // Paste in sequence was asked for and waits for trust.
    bool sequenceWanted = false;
    bool snippetsOn = false;
    bool hasSnippets = false;
    bool directPaste = false;
    bool capturing = false;
    // Whether the system asks before the program may read the clipboard (or refuses it); never on X11.
    bool clipboardGuarded = false;

    QList<Entry> missing(AccessibilityTrust& trust) const;
};

} // namespace velmo
