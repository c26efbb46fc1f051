/*
 * Scans folders of .desktop files once, while the object is built, and keeps the entries in one
 * list in scan order. Lookups then walk that list in memory with one rule after another, from the
 * most specific hint to the weakest, and stop at the first hit. Folder order therefore decides
 * twice: which file owns an ID, and which entry wins when several match the same hint.
 */
#include "platform/x11/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSet>

namespace velmo {

namespace {
    // An empty variable counts as unset. Empty parts are dropped, so "/a::/b" adds just
    // /a/applications and /b/applications after the user's own folder, which comes first and so
    // takes precedence in load().
    QStringList defaultFolders()
    {
        const auto env = QProcessEnvironment::systemEnvironment();
        QString home = env.value(QStringLiteral("XDG_DATA_HOME"));
        if (home.isEmpty())
            home = QDir::homePath() + QStringLiteral("/.local/share");
        QString dirs = env.value(QStringLiteral("XDG_DATA_DIRS"));
        if (dirs.isEmpty())
            dirs = QStringLiteral("/usr/local/share:/usr/share");
        QStringList folders { home + QStringLiteral("/applications") };
        for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            folders.append(dir + QStringLiteral("/applications"));
        return folders;
    }

    // Cuts at the first space, then drops quotes and folders: "/opt/x/run" %U becomes run.
    QString execName(const QString& exec)
    {
        QString first = exec.trimmed().section(QLatin1Char(' '), 0, 0);
        first.remove(QLatin1Char('"'));
        return QFileInfo(first).fileName();
    }
} // namespace

DesktopEntries::DesktopEntries()
    : DesktopEntries(defaultFolders())
{
}

DesktopEntries::DesktopEntries(const QStringList& applicationFolders) { load(applicationFolders); }

void DesktopEntries::load(const QStringList& folders)
{
    QSet<QString> seen;
    for (const QString& folder : folders) {
        QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(folder).relativeFilePath(path);
            // The ID comes from the path below the folder: kde/foo.desktop becomes kde-foo.
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Marked before the file is opened or parsed, so a hidden, oversized or unreadable
            // file still masks the same ID in later folders.
            seen.insert(id);
            QFile file(path);
            if (file.size() > 256 * 1024 || !file.open(QIODevice::ReadOnly))
                continue;
            Entry entry { id, {}, {}, {} };
            bool inMain = false;
            bool hidden = false;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine()).trimmed();
                if (line.startsWith(QLatin1Char('['))) {
                    // Other groups, such as desktop actions, have their own Name and Exec, which
                    // must not overwrite the main ones.
                    inMain = line == QLatin1String("[Desktop Entry]");
                    continue;
                }
                if (!inMain)
                    continue;
                // Skips lines without "=" (-1) and with an empty key (0). Later "=" signs stay in
                // the value.
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                if (eq <= 0)
                    continue;
                const QString key = line.left(eq).trimmed();
                const QString value = line.mid(eq + 1).trimmed();
                // The key must match exactly, so a translated Name[de] is ignored.
                if (key == QLatin1String("Name"))
                    entry.name = value;
                else if (key == QLatin1String("StartupWMClass"))
                    entry.wmClass = value;
                else if (key == QLatin1String("Exec"))
                    entry.executable = execName(value);
                else if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
                    hidden = true;
            }
            if (!hidden)
                m_entries.append(entry);
        }
    }
}

std::optional<DesktopEntries::Entry> DesktopEntries::resolve(
    const QString& gtkApplicationId, const QString& wmInstance, const QString& wmClass, const QString& exe) const
{
    auto find = [this](auto pred) -> std::optional<Entry> {
        for (const Entry& e : m_entries)
            if (pred(e))
                return e;
        return std::nullopt;
    };
    // An empty hint matches nothing; otherwise it would hit every entry that lacks the field.
    auto same
        = [](const QString& a, const QString& b) { return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0; };
    if (auto e = find([&](const Entry& entry) { return same(gtkApplicationId, entry.id); }))
        return e;
    for (const QString& part : { wmClass, wmInstance })
        if (auto e = find([&](const Entry& entry) { return same(part, entry.wmClass); }))
            return e;
    // The last dotted part counts too: nautilus finds org.gnome.Nautilus.
    for (const QString& part : { wmClass, wmInstance })
        if (auto e = find([&](const Entry& entry) {
                return same(part, entry.id) || same(part, entry.id.section(QLatin1Char('.'), -1));
            }))
            return e;
    // Entries hold a bare file name, so exe must be one as well; a full path would not match.
    if (auto e = find([&](const Entry& entry) { return same(exe, entry.executable); }))
        return e;
    return std::nullopt;
}

} // namespace velmo
