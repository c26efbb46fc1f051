/*
 * Turns a history item into one of four outcomes and hands the result to the desktop. decide() is
 * the single place where the rules are applied: it parses the item's text, checks the scheme or
 * the file behind it, and returns an action with its target. The menu queries, open() and reveal()
 * each call it afresh, so a file that changed between showing a menu and choosing a row is judged
 * again.
 */
#include "shelf/ItemOpening.h"

#include "model/TextScan.h"
#include "platform/DesktopOpener.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

#include <sys/stat.h>

namespace velmo {

namespace {
    // Types whose default handler runs code: programs, launchers, installers of other systems, scripts.
    const QStringList& runnableTypes()
    {
        static const QStringList types {
            QStringLiteral("application/x-executable"),
            QStringLiteral("application/x-pie-executable"),
            QStringLiteral("application/x-sharedlib"),
            QStringLiteral("application/x-desktop"),
            QStringLiteral("application/x-shellscript"),
            QStringLiteral("application/x-csh"),
            QStringLiteral("application/x-perl"),
            QStringLiteral("text/x-python"),
            QStringLiteral("text/x-python3"),
            QStringLiteral("application/x-python-code"),
            QStringLiteral("application/x-ruby"),
            QStringLiteral("application/java-archive"),
            QStringLiteral("application/x-java-archive"),
            QStringLiteral("application/x-java-jnlp-file"),
            QStringLiteral("application/vnd.appimage"),
            QStringLiteral("application/x-iso9660-appimage"),
            QStringLiteral("application/x-ms-dos-executable"),
            QStringLiteral("application/x-msdownload"),
            QStringLiteral("application/x-msi"),
            QStringLiteral("application/x-ms-shortcut"),
            QStringLiteral("application/x-bat"),
        };
        return types;
    }

    bool runnable(const QString& path)
    {
        // stat() follows links and answers for the target. One execute bit is enough, whoever it
        // belongs to: mode 0644 passes on to the next checks, 0744 or 0645 ends here as runnable.
        struct stat st { };
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return true; // vanished while we looked: open nothing
        if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
            return true;
        if (path.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive))
            return true;
        if (const auto head = RegularFile::read(path, 0, 2); head && head->startsWith("#!"))
            return true;
        // The contents are looked at through RegularFile, which never opens a FIFO nor the history's own files;
        // those are known by their name.
        const auto file = RegularFile::open(path, RegularFile::Links::follow);
        // With an open file the type comes from name and contents together; when RegularFile
        // refuses it, the extension alone decides, so nothing more is read.
        const QMimeType type = file ? QMimeDatabase().mimeTypeForFileNameAndData(path, file.get())
                                    : QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        for (const QString& name : runnableTypes()) {
            // inherits() also matches types derived from a listed one, so the list needs the base
            // types and not their descendants.
            if (type.inherits(name))
                return true;
        }
        return false;
    }

    bool isWebOrMail(const QUrl& url)
    {
        const QString scheme = url.scheme().toLower();
        // A web address needs a host and a mail address needs a recipient part, so "https:" or
        // "mailto:" alone falls back to the preview.
        if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"))
            return !url.host().isEmpty();
        return scheme == QStringLiteral("mailto") && !url.path().isEmpty();
    }
} // namespace

std::optional<QUrl> ItemOpening::itemUrl(const Clip& clip)
{
    auto url = TextScan::parseUrl(clip.preview.trimmed());
    if (!url || url->scheme().isEmpty())
        return std::nullopt;
    return url;
}

ItemOpening::Decision ItemOpening::decide(const Clip& clip)
{
    const auto url = itemUrl(clip);
    if (!url)
        return {};
    if (clip.kind == ClipKind::link) {
        if (isWebOrMail(*url))
            return { Action::openLink, *url, {} };
        return {};
    }
    if (clip.kind != ClipKind::file || !url->isLocalFile())
        return {};
    const QString host = url->host();
    if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    const QFileInfo info(url->toLocalFile());
    if (!info.isAbsolute() || !info.exists())
        return {};
    const QString path = info.canonicalFilePath(); // links followed: what would really open
    const QFileInfo target(path);
    if (path.isEmpty())
        return {};
    if (target.isDir())
        return { Action::openFile, QUrl::fromLocalFile(path), path };
    if (!target.isFile() || !RegularFile::status(path))
        return {}; // a FIFO, socket or device
    // The resolved path is tested, not the one in the item: a link notes.txt that points to run.sh
    // is judged, and revealed, as run.sh.
    if (runnable(path))
        return { Action::reveal, QUrl::fromLocalFile(path), path };
    return { Action::openFile, QUrl::fromLocalFile(path), path };
}

bool ItemOpening::offersOpenLink(const Clip& clip) { return decide(clip).action == Action::openLink; }

bool ItemOpening::offersOpen(const Clip& clip) { return decide(clip).action == Action::openFile; }

bool ItemOpening::offersReveal(const Clip& clip)
{
    const Action action = decide(clip).action;
    return action == Action::openFile || action == Action::reveal;
}

ItemOpening::ItemOpening(DesktopOpener& opener)
    : m_opener(opener)
{
}

ItemOpening::Result ItemOpening::open(const Clip& clip) const
{
    const Decision decision = decide(clip);
    switch (decision.action) {
    case Action::preview:
        return { Action::preview, false };
    case Action::openLink:
    case Action::openFile:
        return { decision.action, m_opener.openUrl(decision.url) };
    case Action::reveal:
        return { Action::reveal, m_opener.reveal(decision.path) };
    }
    return {};
}

std::function<bool(const Clip&)> ItemOpening::openFunction(DesktopOpener& opener)
{
    // A successful reveal counts as opened too, so a script shown in the file manager gives true.
    // A request the desktop refused gives false, just as a preview does.
    return [opening = ItemOpening(opener)](const Clip& clip) {
        const Result result = opening.open(clip);
        return result.action != Action::preview && result.done;
    };
}

bool ItemOpening::reveal(const Clip& clip) const
{
    const Decision decision = decide(clip);
    if (decision.action != Action::openFile && decision.action != Action::reveal)
        return false;
    return m_opener.reveal(decision.path);
}

} // namespace velmo
