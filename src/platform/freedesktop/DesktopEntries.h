#pragma once

#include "platform/UniqueFd.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <optional>

class QSocketNotifier;

namespace velmo {

// The installed freedesktop .desktop files: ID (without ".desktop"), Name, StartupWMClass and the executable
// of Exec, read again whenever the applications folders change (inotify), so an application installed later
// is known by its name at once. Resolves a window's hints to an application identity. GUI thread.
class DesktopEntries final : public QObject {
    Q_OBJECT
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
    ~DesktopEntries() override;

    // Changes are gathered this long before the folders are read again (an installation writes many files).
    static constexpr std::chrono::milliseconds settleTime { 200 };

    // The first match of: the GTK application ID, StartupWMClass or ID equal to a WM_CLASS part, the
    // executable's file name; all compared without case. Of entries sharing the StartupWMClass, the one whose
    // program is the executable, else whose ID is a WM_CLASS part or the executable, else the first.
    std::optional<Entry> resolve(
        const QString& gtkApplicationId, const QString& wmInstance, const QString& wmClass, const QString& exe) const;

Q_SIGNALS:
    // The folders were read again.
    void reloaded();

private:
    void load();
    void watch();
    void readEvents();

    QStringList m_folders;
    QList<Entry> m_entries;
    UniqueFd m_inotify;
    QSocketNotifier* m_notifier = nullptr;
    QSet<int> m_parentWatches;
    QTimer m_settle;
};

} // namespace velmo
