#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace velmo {

class AccessibilityTrust;

// A permission some features need and only the user can grant: trust to watch and post keys, and access
// to the clipboard. Carries what the permissions panel shows for it and knows how to ask for it. Any thread
// for the texts; requestAndOpenSettings on the GUI thread.
class VelmoPermission {
public:
    enum class Kind { accessibility, clipboard };

    constexpr VelmoPermission(Kind kind)
        : m_kind(kind)
    {
    }

    static QList<VelmoPermission> allCases();
    // The permission stored under `raw`, or none for any other text.
    static std::optional<VelmoPermission> fromRawValue(const QString& raw);

    Kind kind() const { return m_kind; }
    QString rawValue() const;
    QString title() const;
    // The symbol of its request button.
    QString symbol() const;
    // Where the user allows it, as the panel's sentence names it.
    QString location() const;

    // Asks for the permission. X11 has no prompt: for accessibility the trust service explains in the
    // program what is missing; clipboard access is always granted, so nothing happens.
    void requestAndOpenSettings(AccessibilityTrust& trust) const;

    friend bool operator==(VelmoPermission a, VelmoPermission b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};

} // namespace velmo
