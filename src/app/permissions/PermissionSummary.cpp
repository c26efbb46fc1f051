/*
 * Turns the flags the caller has set into a list of missing permissions, naming for each the
 * features that wait for it; a demo reports none.
 */
#include "app/permissions/PermissionSummary.h"

#include "platform/AccessibilityTrust.h"

namespace velmo {

QList<PermissionSummary::Entry> PermissionSummary::missing(AccessibilityTrust& trust) const
{
    QList<Entry> entries;
    if (demo)
        return entries;
    QStringList features;
    if (sequenceWanted)
        features << QStringLiteral("Paste in Sequence");
    if (snippetsOn && hasSnippets)
        features << QStringLiteral("text shortcuts");
    if (directPaste)
        features << QStringLiteral("pasting directly into apps");
    // Only asked when a feature needs it.
    if (!features.isEmpty() && !trust.isTrusted())
        entries.append({ VelmoPermission::Kind::accessibility, features });
    // Judged from the flags alone, without the trust service, and appended last so that the order
    // of the entries stays fixed.
    if (capturing && clipboardGuarded)
        entries.append({ VelmoPermission::Kind::clipboard, { QStringLiteral("saving what you copy") } });
    return entries;
}

} // namespace velmo
