/*
 * Locates desktop entries in an ordered list of folders and parses them line by line. A lookup by
 * ID and a full listing both settle first which file owns an ID, going by its path alone, and only
 * then parse that file. So a file that fails to parse still keeps later folders from supplying the
 * same ID. Nothing is cached between calls: each one goes back to the disk.
 */
#include "platform/DesktopFiles.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace velmo::DesktopFiles {

namespace {
    constexpr qint64 kMaxFileSize = 256 * 1024;

    // Takes the text up to the first space, strips the quotes and keeps the last path component:
    // "/usr/bin/editor" %F gives editor.
    QString execName(const QString& exec)
    {
        QString first = exec.trimmed().section(QLatin1Char(' '), 0, 0);
        first.remove(QLatin1Char('"'));
        return QFileInfo(first).fileName();
    }

    // The path must lie below the folder and end in the suffix, since eight characters are cut off
    // unchecked; both callers list only *.desktop files. For example, vendor/app.desktop becomes
    // vendor-app.
    QString idOf(const QString& folder, const QString& path)
    {
        QString id = QDir(folder).relativeFilePath(path);
        id.chop(int(qstrlen(".desktop")));
        return id.replace(QLatin1Char('/'), QLatin1Char('-'));
    }

    // The entry's file, hidden or not (an earlier folder's hidden entry masks the later ones).
    std::optional<QString> pathOf(const QString& folder, const QString& id)
    {
        const QString direct = QDir(folder).filePath(id + QStringLiteral(".desktop"));
        if (QFileInfo(direct).isFile())
            return direct;
        // IDs of entries in subfolders join the folders with "-", so "vendor-app" may be vendor/app.desktop.
        if (!id.contains(QLatin1Char('-')))
            return std::nullopt;
        // The ID does not tell which dash was a folder: a-b-c may be a/b-c.desktop or
        // a-b/c.desktop. So the tree is walked and each file's own ID compared.
        QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString candidate = it.next();
            if (idOf(folder, candidate) == id)
                return candidate;
        }
        return std::nullopt;
    }
} // namespace

bool isValidID(const QString& id)
{
    if (id.isEmpty() || id.size() > 255)
        return false;
    // Words joined by single dots: no empty word, so no leading, trailing or doubled dot.
    bool wordStart = true;
    // In "a..b" the second dot finds wordStart still true and is refused; "a." passes the loop and
    // fails at the final return.
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        if (u == '.') {
            if (wordStart)
                return false;
            wordStart = true;
            continue;
        }
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'))
            return false;
        wordStart = false;
    }
    return !wordStart;
}

QStringList applicationFolders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    // The user's own folder comes first, so an entry there overrides a system one with the same
    // ID.
    QStringList folders { home + QStringLiteral("/applications") };
    // An empty part, as in "/a::/b", would otherwise turn into "/applications" at the root.
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(dir + QStringLiteral("/applications"));
    return folders;
}

std::optional<Entry> read(const QString& path, const QString& id)
{
    const auto bytes = RegularFile::readAll(path, kMaxFileSize);
    if (!bytes || bytes->contains('\0'))
        return std::nullopt;
    // A desktop entry is UTF-8 text: anything else is not one.
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    Entry entry { id, path, {}, {}, {}, {}, {}, false };
    bool inMain = false;
    bool hidden = false;
    for (const QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed().toString();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as desktop actions, have a Name and Exec of their own, which
            // would overwrite the entry's if they were read.
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain || line.startsWith(QLatin1Char('#')))
            continue;
        // Skips lines without "=" and lines with nothing before it.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Keys must match exactly, so a translated "Name[de]" leaves the plain name alone. When a
        // key is repeated, the last value wins.
        if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QLatin1String("Icon"))
            entry.icon = value;
        else if (key == QLatin1String("StartupWMClass"))
            entry.wmClass = value;
        else if (key == QLatin1String("Exec"))
            entry.executable = execName(value);
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
        else if (key == QLatin1String("NoDisplay"))
            entry.noDisplay = value == QLatin1String("true");
        else if (key == QLatin1String("Type"))
            entry.type = value;
    }
    // Decided after the loop because Hidden may stand below other keys in the group.
    if (hidden)
        return std::nullopt;
    return entry;
}

std::optional<Entry> find(const QStringList& folders, const QString& id)
{
    // The ID becomes part of a path: only a plain file name is looked up.
    if (!isValidID(id))
        return std::nullopt;
    for (const QString& folder : folders)
        if (const auto path = pathOf(folder, id))
            return read(*path, id);
    return std::nullopt;
}

QList<Entry> readAll(const QStringList& folders)
{
    QList<Entry> entries;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString id = idOf(folder, path);
            if (seen.contains(id))
                continue;
            // Marked before reading, so that an entry turned down by read() still masks its
            // namesakes in later folders.
            seen.insert(id);
            if (auto entry = read(path, id))
                entries.append(std::move(*entry));
        }
    }
    return entries;
}

} // namespace velmo::DesktopFiles
