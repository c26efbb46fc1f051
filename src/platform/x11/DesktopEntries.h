#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace velmo {

// The installed freedesktop .desktop files, indexed once: ID (without ".desktop"), Name, StartupWMClass
// and the executable of Exec. Resolves a window's hints to an application identity. GUI thread.
class DesktopEntries {
public:
    struct Entry {
        QString id;
        QString name;
        QString wmClass;
        QString executable; // file name only
    };

    // Reads $XDG_DATA_HOME/applications and every $XDG_DATA_DIRS/applications (earlier folders win).
    DesktopEntries();
    explicit DesktopEntries(const QStringList& applicationFolders);

    // The first match of: the GTK application ID, StartupWMClass or ID equal to a WM_CLASS part, the
    // executable's file name; all compared without case.
    std::optional<Entry> resolve(
        const QString& gtkApplicationId, const QString& wmInstance, const QString& wmClass, const QString& exe) const;

private:
    void load(const QStringList& folders);
    QList<Entry> m_entries;
};

} // namespace velmo
