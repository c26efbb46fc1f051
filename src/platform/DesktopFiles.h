#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

// The installed freedesktop .desktop files, read from their [Desktop Entry] group. Any thread.
namespace DesktopFiles {
    struct Entry {
        QString id; // the desktop-file ID without ".desktop": the path below the folder, "/" joined by "-"
        QString path;
        QString name;
        QString icon; // a themed icon name or an absolute path
        QString wmClass; // StartupWMClass
        QString executable; // the file name of Exec's program (read as text; nothing is ever run)
        QString type; // Type: "Application", "Link", ...
        bool noDisplay = false; // NoDisplay=true: installed, but not listed in menus
    };

    // Whether the text is an application ID: words of letters, digits, "_" and "-" joined by single dots, at most
    // 255 characters; nothing that could split a list or name a path. The one rule for every ID the program
    // offers, stores or looks up as a file.
    bool isValidID(const QString& id);

    // $XDG_DATA_HOME/applications, then every $XDG_DATA_DIRS/applications: earlier folders win.
    QStringList applicationFolders();
    // One file, given its ID. None when it is unreadable, larger than 256 KiB, not UTF-8 text (a NUL byte or
    // an invalid sequence) or Hidden.
    std::optional<Entry> read(const QString& path, const QString& id);
    // The entry with this ID, looked up the quick way first (the file named after it); the first folder
    // holding the ID decides, also when that entry is hidden. None for an ID that isValidID() refuses.
    std::optional<Entry> find(const QStringList& folders, const QString& id);
    // Every visible entry; an ID already seen in an earlier folder (even hidden there) is skipped.
    QList<Entry> readAll(const QStringList& folders);
} // namespace DesktopFiles

} // namespace velmo
