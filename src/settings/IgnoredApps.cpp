#include "settings/IgnoredApps.h"

#include "platform/DesktopFiles.h"

#include <algorithm>
#include <array>

namespace velmo::IgnoredApps {

namespace {
    struct IgnoredAppsKnownName {
        const char* id;
        const char* name;
    };
    // Password managers that are ignored from the start, named also where they are not installed; then the
    // identifiers earlier versions ignored from the start, which stored lists may still hold.
    constexpr std::array<IgnoredAppsKnownName, 13> kIgnoredAppsKnownNames { {
        { "org.keepassxc.KeePassXC", "KeePassXC" },
        { "1password", "1Password" },
        { "bitwarden", "Bitwarden" },
        { "com.bitwarden.desktop", "Bitwarden (Flatpak)" },
        { "org.gnome.seahorse.Application", "Passwords and Keys" },
        { "org.gnome.World.Secrets", "Secrets" },
        { "org.kde.kwalletmanager5", "KWalletManager" },
        { "gcr-prompter", "GNOME password prompt" },
        { "pinentry-qt", "Pinentry (Qt)" },
        { "pinentry-gtk-2", "Pinentry (GTK)" },
        { "com.1password.1password", "1Password" },
        { "com.agilebits.onepassword7", "1Password 7" },
        { "com.apple.Passwords", "Passwords" },
    } };
} // namespace

QStringList ids(const QString& text)
{
    QStringList list = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::sort(list.begin(), list.end());
    return list;
}

QString without(const QString& text, const QString& id)
{
    QStringList list = ids(text);
    list.removeAll(id);
    return list.join(QLatin1Char('\n'));
}

std::optional<QString> with(const QString& text, const QString& id)
{
    if (!DesktopFiles::isValidID(id))
        return std::nullopt;
    QStringList list = ids(text);
    // Application IDs compare without case: one already there in another case is the same application.
    if (!list.contains(id, Qt::CaseInsensitive))
        list.append(id);
    std::sort(list.begin(), list.end());
    return list.join(QLatin1Char('\n'));
}

QString name(const QString& id, const QStringList& applicationFolders)
{
    if (DesktopFiles::isValidID(id)) {
        if (const auto entry = DesktopFiles::find(applicationFolders, id); entry && !entry->name.isEmpty())
            return entry->name;
    }
    for (const IgnoredAppsKnownName& known : kIgnoredAppsKnownNames)
        if (id.compare(QLatin1String(known.id), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(known.name);
    return id;
}

} // namespace velmo::IgnoredApps
