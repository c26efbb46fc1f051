/*
 * Finds an application's icon by way of its desktop entry. An application ID is first turned into
 * an icon key, by desktop-file ID and then by window class, and the key, a file path or a theme
 * name, is then loaded as an icon. The folders are searched in the order given, so earlier ones
 * take precedence. The program's own ID tries its own icon file first and falls back to the same
 * search. Each failure on the way ends as nullopt, and no results are cached, so a repeated
 * request reads the disk again.
 */
#include "app/ApplicationIcon.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmo {

namespace {

    // Both fields stay empty when the file lacks the key, so callers test icon before using it.
    struct DesktopEntry {
        QString icon;
        QString wmClass;
    };

    // The keys of the [Desktop Entry] group this class needs; other groups (actions) are skipped.
    std::optional<DesktopEntry> readEntry(const QString& path)
    {
        // An unreadable file and a hidden entry both give nullopt, so callers cannot tell them
        // apart.
        const auto bytes = RegularFile::readAll(path, 1 << 20);
        if (!bytes)
            return std::nullopt;
        DesktopEntry entry;
        // Starts false so that keys before the first group header are ignored.
        bool inMain = false;
        bool hidden = false;
        for (const QByteArray& raw : bytes->split('\n')) {
            // Trimming also removes the carriage return of files with CRLF line ends.
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inMain = line == QLatin1String("[Desktop Entry]");
                continue;
            }
            if (!inMain || line.startsWith(QLatin1Char('#')))
                continue;
            // Lines without "=" or with nothing before it are skipped. Only the first "=" splits,
            // so "Icon=a=b" gives the value "a=b". Keys are compared whole, so "Icon[de]" is not
            // taken for "Icon", and a repeated key keeps its last value.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            const QString key = line.left(eq).trimmed();
            const QString value = line.mid(eq + 1).trimmed();
            if (key == QLatin1String("Icon"))
                entry.icon = value;
            else if (key == QLatin1String("StartupWMClass"))
                entry.wmClass = value;
            else if (key == QLatin1String("Hidden"))
                hidden = value == QLatin1String("true");
        }
        if (hidden)
            return std::nullopt;
        return entry;
    }

    QIcon iconFromKey(const QString& key)
    {
        if (QFileInfo(key).isAbsolute()) {
            if (!RegularFile::status(key) && !QFileInfo(key).isFile())
                return {};
            // A QIcon made from a path can be non-null although the file holds no usable image. It
            // is rejected only if it lists no sizes and also draws nothing at 64 pixels, since a
            // scalable image may list no sizes.
            QIcon icon(key);
            return icon.availableSizes().isEmpty() && icon.pixmap(64).isNull() ? QIcon() : icon;
        }
        return QIcon::fromTheme(key);
    }

} // namespace

QStringList ApplicationIcon::defaultApplicationFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

ApplicationIcon::ApplicationIcon()
    : ApplicationIcon(defaultApplicationFolders(), QString())
{
}

ApplicationIcon::ApplicationIcon(QStringList applicationFolders, QString ownIconFile)
    : m_folders(std::move(applicationFolders))
    , m_ownIconFile(std::move(ownIconFile))
{
}

std::optional<QIcon> ApplicationIcon::velmo() const
{
    if (m_ownIconFile.isEmpty())
        return std::nullopt;
    const QIcon icon = iconFromKey(m_ownIconFile);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

// The ID pass runs over every folder before the window class pass begins, so an exact ID in a late
// folder beats a class match in an early one.
std::optional<QString> ApplicationIcon::iconKey(const QString& applicationID) const
{
    if (applicationID.isEmpty())
        return std::nullopt;
    // By desktop-file ID: "<id>.desktop", with subfolders joined by "-" as desktop-file IDs are formed.
    for (const QString& folder : m_folders) {
        QString relative = applicationID + QStringLiteral(".desktop");
        QString path = folder + QLatin1Char('/') + relative;
        // The direct path saves walking the tree; the walk is needed only for entries in
        // subfolders.
        if (!QFileInfo::exists(path)) {
            QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
            path.clear();
            while (it.hasNext()) {
                const QString candidate = it.next();
                QString id = QDir(folder).relativeFilePath(candidate);
                // ".desktop" has 8 characters: "kde/foo.desktop" becomes "kde/foo" and then
                // "kde-foo".
                id.chop(8);
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                if (id == applicationID) {
                    path = candidate;
                    break;
                }
            }
        }
        if (path.isEmpty())
            continue;
        // A hidden, unreadable or iconless entry also decides, so it masks entries of the same ID
        // in later folders and skips the window class pass.
        if (const auto entry = readEntry(path); entry && !entry->icon.isEmpty())
            return entry->icon;
        return std::nullopt; // the first folder that has the ID decides
    }
    // By window class: an identity that was only a WM_CLASS.
    for (const QString& folder : m_folders) {
        QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString candidate = it.next();
            const auto entry = readEntry(candidate);
            // Unlike in the ID pass, an unusable entry does not end the search here.
            if (!entry || entry->icon.isEmpty())
                continue;
            // The file name counts as well as the class, ignoring case, so "Kate" finds
            // "kate.desktop" even if that entry names no class.
            if (entry->wmClass.compare(applicationID, Qt::CaseInsensitive) == 0
                || QFileInfo(candidate).completeBaseName().compare(applicationID, Qt::CaseInsensitive) == 0)
                return entry->icon;
        }
    }
    return std::nullopt;
}

std::optional<QIcon> ApplicationIcon::image(const QString& applicationID) const
{
    // A missing or unloadable own icon is not final; the normal search follows.
    if (applicationID == ownID) {
        if (auto own = velmo())
            return own;
    }
    const auto key = iconKey(applicationID);
    if (!key)
        return std::nullopt;
    const QIcon icon = iconFromKey(*key);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

} // namespace velmo
