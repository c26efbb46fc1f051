#include "app/services/ApplicationIcon.h"

#include "images/ImageDecoding.h"
#include "platform/DesktopFiles.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPixmap>

namespace velmo {

namespace {

    QIcon iconFromKey(const QString& key)
    {
        if (QFileInfo(key).isAbsolute()) {
            const auto image = ApplicationIcon::fileImage(key, ApplicationIcon::fileIconSide);
            return image ? QIcon(QPixmap::fromImage(*image)) : QIcon();
        }
        return QIcon::fromTheme(key);
    }

} // namespace

std::optional<QIcon> ApplicationIcon::fromKey(const QString& key)
{
    // A theme icon's name is a plain name; anything else with a slash is no icon.
    if (key.isEmpty() || (!QFileInfo(key).isAbsolute() && key.contains(QLatin1Char('/'))))
        return std::nullopt;
    const QIcon icon = iconFromKey(key);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

std::optional<QImage> ApplicationIcon::fileImage(const QString& path, int side)
{
    return ImageDecoding::decodeFile(path, side, maxFileIconBytes);
}

QStringList ApplicationIcon::defaultApplicationFolders() { return DesktopFiles::applicationFolders(); }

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
    // The icon compiled into the program is ours and no file on disk (the checks for outside pictures would
    // refuse it): Qt reads it, SVG included, as it stands.
    if (m_ownIconFile.startsWith(QLatin1String(":/"))) {
        if (!QFile::exists(m_ownIconFile))
            return std::nullopt;
        return QIcon(m_ownIconFile);
    }
    const QIcon icon = iconFromKey(m_ownIconFile);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

std::optional<QString> ApplicationIcon::iconKey(const QString& applicationID) const
{
    // Identities come from windows and stored rules: one that cannot be a desktop-file ID is refused.
    if (!DesktopFiles::isValidID(applicationID))
        return std::nullopt;
    // By desktop-file ID: the first folder that has the ID decides.
    if (const auto entry = DesktopFiles::find(m_folders, applicationID))
        return entry->icon.isEmpty() ? std::nullopt : std::optional<QString>(entry->icon);
    // By window class: an identity that was only a WM_CLASS.
    for (const DesktopFiles::Entry& entry : DesktopFiles::readAll(m_folders)) {
        if (entry.icon.isEmpty())
            continue;
        if (entry.wmClass.compare(applicationID, Qt::CaseInsensitive) == 0
            || QFileInfo(entry.path).completeBaseName().compare(applicationID, Qt::CaseInsensitive) == 0)
            return entry.icon;
    }
    return std::nullopt;
}

std::optional<QIcon> ApplicationIcon::image(const QString& applicationID) const
{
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
