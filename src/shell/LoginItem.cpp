/*
 * Turns opening at login on and off by writing or removing one desktop entry file. That file is
 * the only state: set() writes what entryText() builds, and isEnabled() builds the same text again
 * and compares it with the file. The flag on the entry's Exec line is what isLoginLaunch() later
 * looks for.
 */
#include "shell/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace velmo::LoginItem {

namespace {
    // Since isEnabled() compares whole texts, a change to any line here makes entries written
    // before it count as not enabled.
    QByteArray entryText(const QString& programPath)
    {
        QString text;
        text += QStringLiteral("[Desktop Entry]\n");
        text += QStringLiteral("Type=Application\n");
        text += QStringLiteral("Name=Velmo\n");
        text += QStringLiteral("Comment=Clipboard history\n");
        // The path /opt/velmo gives Exec="/opt/velmo" --login; the flag stays outside the quotes,
        // as an argument of its own.
        text += QStringLiteral("Exec=") + quotedExec(programPath) + QLatin1Char(' ') + QLatin1String(kLoginFlag)
            + QLatin1Char('\n');
        text += QStringLiteral("Icon=app.velmo.Velmo\n");
        text += QStringLiteral("Terminal=false\n");
        text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
        return text.toUtf8();
    }
} // namespace

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/app.velmo.Velmo.desktop");
}

QString quotedExec(const QString& programPath)
{
    // Inside double quotes, ", `, $ and \ are escaped with a backslash; the value's own escape rule then
    // doubles every backslash; a literal % is written %%.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // This must follow the loop, so that the backslashes added there are doubled too: a$b becomes
    // a\$b and then a\\$b, and a single backslash ends as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

tl::expected<std::optional<QString>, QString> set(bool openAtLogin, const QString& programPath)
{
    const QString path = entryPath();
    if (!openAtLogin) {
        // An entry that is already absent counts as success.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return tl::unexpected(QStringLiteral("Could not remove the login item: ") + path);
        return std::nullopt;
    }
    // A line break of either kind would end the Exec line and start a line of its own.
    if (programPath.isEmpty() || programPath.contains(QLatin1Char('\n')) || programPath.contains(QLatin1Char('\r')))
        return tl::unexpected(QStringLiteral("Could not add the login item: the program's path is unusable."));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return tl::unexpected(QStringLiteral("Could not create the autostart folder."));
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
    // leaves an earlier entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entryText(programPath)) < 0 || !file.commit())
        return tl::unexpected(QStringLiteral("Could not add the login item: ") + file.errorString());
    return std::nullopt;
}

bool isEnabled(const QString& programPath)
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A different program path or an edit by hand answers false, just as a missing file does.
    return file.readAll() == entryText(programPath);
}

// The first argument is the program's own name and is skipped; an empty list answers false.
bool isLoginLaunch(const QStringList& arguments) { return arguments.mid(1).contains(QLatin1String(kLoginFlag)); }

} // namespace velmo::LoginItem
