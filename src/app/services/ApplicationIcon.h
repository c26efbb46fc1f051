#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

// Icons of applications by their identity (the desktop-file ID, or a window class when no ID was resolved),
// from the installed desktop entries and the icon theme, and the program's own icon. Every call looks the
// icon up again; nothing is cached. GUI thread.
class ApplicationIcon {
public:
    // The program's own desktop-file ID.
    static inline const QString ownID = QStringLiteral("app.velmo.Velmo");

    // Reads $XDG_DATA_HOME/applications and every $XDG_DATA_DIRS/applications (earlier folders win).
    ApplicationIcon();
    ApplicationIcon(QStringList applicationFolders, QString ownIconFile);

    // The program's own icon file; none when it is missing or unreadable.
    std::optional<QIcon> velmo() const;
    // The program's own ID (compared exactly) gives the own icon when there is one; otherwise the icon of the
    // desktop entry with that ID or, failing that, whose StartupWMClass matches without case. None when no
    // entry names an icon that can be found, and for an identity that DesktopFiles::isValidID refuses: the caller
    // shows its own placeholder.
    std::optional<QIcon> image(const QString& applicationID) const;
    // The Icon key of the matching desktop entry (name or absolute path).
    std::optional<QString> iconKey(const QString& applicationID) const;

    static QStringList defaultApplicationFolders();
    // The icon a desktop entry's Icon key names (a themed name or an absolute path to a regular file).
    static std::optional<QIcon> fromKey(const QString& key);
    // The side, in pixels, a picture an Icon key names by its path is decoded at.
    static constexpr int fileIconSide = 64;
    // The largest icon file read: application icons are a few hundred kilobytes at most.
    static constexpr qint64 maxFileIconBytes = 4 << 20;
    // The picture at `path` decoded at most `side` pixels on its longer side, within the picture caps, without
    // ever holding a large picture whole; none when it is no regular file, no picture, or a file of more than
    // maxFileIconBytes. Any thread.
    static std::optional<QImage> fileImage(const QString& path, int side);

private:
    QStringList m_folders;
    QString m_ownIconFile;
};

} // namespace velmo
