/*
 * Maps each permission kind to its stored text, its panel texts and its request, with no state
 * beyond the kind.
 */
#include "app/permissions/VelmoPermission.h"

#include "platform/AccessibilityTrust.h"
#include "platform/PlatformTexts.h"

namespace velmo {

QList<VelmoPermission> VelmoPermission::allCases() { return { Kind::accessibility, Kind::clipboard }; }

std::optional<VelmoPermission> VelmoPermission::fromRawValue(const QString& raw)
{
    // Compares with rawValue itself, so reading and writing cannot drift apart; a kind left out of
    // allCases would not be found.
    for (const VelmoPermission p : allCases())
        if (p.rawValue() == raw)
            return p;
    return std::nullopt;
}

QString VelmoPermission::rawValue() const
{
    // Here and in the texts below, whatever is not accessibility gets the clipboard's answer, so a
    // third kind would need its own case.
    return m_kind == Kind::accessibility ? QStringLiteral("accessibility") : QStringLiteral("clipboard");
}

QString VelmoPermission::title() const
{
    return m_kind == Kind::accessibility ? QStringLiteral("Accessibility") : QStringLiteral("Clipboard access");
}

QString VelmoPermission::symbol() const
{
    return m_kind == Kind::accessibility ? QStringLiteral("hand.raised.fill") : QStringLiteral("doc.on.clipboard");
}

QString VelmoPermission::location() const
{
    return m_kind == Kind::accessibility ? PlatformTexts::accessibilityLocation()
                                         : PlatformTexts::clipboardAccessLocation();
}

void VelmoPermission::requestAndOpenSettings(AccessibilityTrust& trust) const
{
    if (m_kind == Kind::accessibility)
        trust.requestTrust();
}

} // namespace velmo
