/*
 * Checks how an item's kind and text decide what opening it does: open a web or mail address, open
 * a file, show a program in its folder, or fall back to the preview. The first two tests run the
 * static decision over tables; the fixture's real files matter there because the answer depends on
 * what is on disk. The last test passes items through an ItemOpening on a fake desktop and
 * compares what reached it.
 */
#include "shelf/ItemOpening.h"

#include "support/FakeDesktopOpener.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

namespace velmo {
namespace {

    using Action = ItemOpening::Action;

    // Fills in the two fields the tables vary; the id is the same for every clip and plays no
    // part.
    Clip item(ClipKind kind, const QString& text)
    {
        Clip clip;
        clip.id = QStringLiteral("A");
        clip.kind = kind;
        clip.preview = text;
        return clip;
    }

    // A folder of real files of every sort a copied file URL may name.
    class ItemOpeningTest : public ::testing::Test {
    protected:
        ItemOpeningTest()
        {
            write(QStringLiteral("report 2026.pdf"), "%PDF-1.4\n", 0644);
            write(QStringLiteral("notes.txt"), "plain words\n", 0644);
            // The literal is split because E is a hex digit and would be read as part of \x7f.
            write(QStringLiteral("tool"),
                "\x7f"
                "ELF\x02\x01\x01",
                0755);
            // From here on the files have no execute bit, so a program has to be known by its name
            // or content; plain-script has no ending, which leaves its first line to go by.
            write(QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n", 0644);
            write(QStringLiteral("plain-script"), "#!/usr/bin/env python3\nprint(1)\n", 0644);
            write(QStringLiteral("app.desktop"), "[Desktop Entry]\nType=Application\nExec=xterm\n", 0644);
            // The same entry with its ending in capitals: the match must not depend on case.
            write(QStringLiteral("App.DESKTOP"), "[Desktop Entry]\nType=Application\nExec=xterm\n", 0644);
            write(QStringLiteral("setup.py"), "print(1)\n", 0644);
            write(QStringLiteral("setup.exe"), "MZ\x90\x00", 0644);
            QDir(dir.path()).mkdir(QStringLiteral("Folder"));
            // The links hold the full path of their target. For the third, that target is never
            // created.
            QFile::link(path(QStringLiteral("tool")), path(QStringLiteral("link-to-tool")));
            QFile::link(path(QStringLiteral("notes.txt")), path(QStringLiteral("link-to-notes")));
            QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("broken-link")));
            ::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600);
        }

        // Canonical, because the decision returns a path with links followed, and the temporary
        // folder may itself lie behind one.
        QString path(const QString& name) const { return QDir(dir.path()).canonicalPath() + QLatin1Char('/') + name; }
        // With full encoding the space in "report 2026.pdf" becomes %20, which has to be decoded
        // again on the way back to a path.
        QString url(const QString& name) const { return QUrl::fromLocalFile(path(name)).toString(QUrl::FullyEncoded); }
        // Returns void because ASSERT_TRUE requires it. The mode is set by a separate chmod, since
        // the permissions of a newly created file depend on the umask.
        void write(const QString& name, const QByteArray& bytes, int mode)
        {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            ::chmod(QFile::encodeName(dir.filePath(name)).constData(), mode_t(mode));
        }

        test::TempDir dir;
    };

    TEST_F(ItemOpeningTest, LinksOpenOnlyForWebAndMailAddresses)
    {
        struct Case {
            ClipKind kind;
            const char* text;
            Action action;
        };
        // The first four pass: web and mail addresses, also with white space around them or the
        // scheme in capitals. The others fail by their scheme, for want of a scheme, host or
        // address, or by their kind.
        const Case cases[] = {
            { ClipKind::link, "https://example.com/a?b=1", Action::openLink },
            { ClipKind::link, "  http://example.com/\n\t", Action::openLink },
            { ClipKind::link, "mailto:someone@example.com", Action::openLink },
            { ClipKind::link, "HTTPS://EXAMPLE.COM", Action::openLink },
            { ClipKind::link, "javascript:alert(1)", Action::preview },
            { ClipKind::link, "file:///etc/passwd", Action::preview },
            { ClipKind::link, "smb://server/share", Action::preview },
            { ClipKind::link, "data:text/html,hi", Action::preview },
            { ClipKind::link, "vscode://file/x", Action::preview },
            { ClipKind::link, "http:///no-host", Action::preview },
            { ClipKind::link, "mailto:", Action::preview },
            { ClipKind::link, "example.com", Action::preview },
            { ClipKind::link, "two words", Action::preview },
            { ClipKind::link, "", Action::preview },
            // Only link items open as links: a text that happens to be an address shows its preview.
            { ClipKind::text, "https://example.com", Action::preview },
            { ClipKind::image, "https://example.com", Action::preview },
        };
        for (const Case& c : cases) {
            const auto decision = ItemOpening::decide(item(c.kind, QString::fromUtf8(c.text)));
            EXPECT_EQ(decision.action, c.action) << c.text;
            if (c.action == Action::openLink) {
                EXPECT_EQ(decision.url, QUrl(QString::fromUtf8(c.text).trimmed())) << c.text;
            }
        }
    }

    TEST_F(ItemOpeningTest, FilesOpenWhenTheyAreDocumentsOrFoldersAndProgramsAreRevealed)
    {
        struct Case {
            QString text;
            ClipKind kind;
            Action action;
            QString path; // the path handed on, when anything is
        };
        // White space at the end is dropped, so notes.txt with a newline still opens, while two
        // URLs on two lines are no single file and give the preview. A file URL that names a host
        // is not opened either, and a pipe is neither document nor folder.
        const Case cases[] = {
            { url(QStringLiteral("report 2026.pdf")), ClipKind::file, Action::openFile,
                path(QStringLiteral("report 2026.pdf")) },
            { url(QStringLiteral("notes.txt")) + QStringLiteral("\n"), ClipKind::file, Action::openFile,
                path(QStringLiteral("notes.txt")) },
            { url(QStringLiteral("Folder")), ClipKind::file, Action::openFile, path(QStringLiteral("Folder")) },
            // The link is followed: what opens is the file it leads to.
            { url(QStringLiteral("link-to-notes")), ClipKind::file, Action::openFile,
                path(QStringLiteral("notes.txt")) },
            { url(QStringLiteral("tool")), ClipKind::file, Action::reveal, path(QStringLiteral("tool")) },
            { url(QStringLiteral("link-to-tool")), ClipKind::file, Action::reveal, path(QStringLiteral("tool")) },
            { url(QStringLiteral("run.sh")), ClipKind::file, Action::reveal, path(QStringLiteral("run.sh")) },
            { url(QStringLiteral("plain-script")), ClipKind::file, Action::reveal,
                path(QStringLiteral("plain-script")) },
            { url(QStringLiteral("app.desktop")), ClipKind::file, Action::reveal, path(QStringLiteral("app.desktop")) },
            { url(QStringLiteral("App.DESKTOP")), ClipKind::file, Action::reveal, path(QStringLiteral("App.DESKTOP")) },
            { url(QStringLiteral("setup.py")), ClipKind::file, Action::reveal, path(QStringLiteral("setup.py")) },
            { url(QStringLiteral("setup.exe")), ClipKind::file, Action::reveal, path(QStringLiteral("setup.exe")) },
            // Nothing to open.
            { url(QStringLiteral("missing.txt")), ClipKind::file, Action::preview, {} },
            { url(QStringLiteral("broken-link")), ClipKind::file, Action::preview, {} },
            { url(QStringLiteral("pipe")), ClipKind::file, Action::preview, {} },
            { QStringLiteral("file://fileserver/share/notes.txt"), ClipKind::file, Action::preview, {} },
            { url(QStringLiteral("notes.txt")) + QStringLiteral("\n") + url(QStringLiteral("Folder")), ClipKind::file,
                Action::preview, {} },
            { QStringLiteral("https://example.com"), ClipKind::file, Action::preview, {} },
            // A file URL copied as text, or as a link, is never opened.
            { url(QStringLiteral("notes.txt")), ClipKind::text, Action::preview, {} },
            { url(QStringLiteral("notes.txt")), ClipKind::link, Action::preview, {} },
        };
        for (const Case& c : cases) {
            const Clip clip = item(c.kind, c.text);
            const auto decision = ItemOpening::decide(clip);
            EXPECT_EQ(decision.action, c.action) << c.text.toStdString();
            EXPECT_EQ(decision.path, c.path) << c.text.toStdString();
            // What is offered must agree with the decision: opening goes with openFile, showing in
            // the folder with openFile and reveal alike.
            EXPECT_EQ(ItemOpening::offersOpen(clip), c.action == Action::openFile) << c.text.toStdString();
            EXPECT_EQ(ItemOpening::offersReveal(clip), c.action == Action::openFile || c.action == Action::reveal)
                << c.text.toStdString();
            // Holds for the link item in the table too, because its file URL is no web or mail
            // address.
            EXPECT_FALSE(ItemOpening::offersOpenLink(clip)) << c.text.toStdString();
        }
    }

    TEST_F(ItemOpeningTest, OpeningHandsTheDecisionToTheDesktop)
    {
        FakeDesktopOpener desktop;
        const ItemOpening opening(desktop);

        auto result = opening.open(item(ClipKind::link, QStringLiteral(" https://example.com/x ")));
        EXPECT_EQ(result.action, Action::openLink);
        EXPECT_TRUE(result.done);
        result = opening.open(item(ClipKind::file, url(QStringLiteral("notes.txt"))));
        EXPECT_EQ(result.action, Action::openFile);
        result = opening.open(item(ClipKind::file, url(QStringLiteral("run.sh"))));
        EXPECT_EQ(result.action, Action::reveal);
        result = opening.open(item(ClipKind::text, QStringLiteral("hello")));
        EXPECT_EQ(result.action, Action::preview);
        // Nothing was passed to the desktop, so done is false although nothing failed; a caller
        // has to read the action to tell the two apart.
        EXPECT_FALSE(result.done);

        // In the order of the calls, with two entries for four items: the script and the text must
        // not get here.
        EXPECT_EQ(desktop.opened,
            (QList<QUrl> { QUrl(QStringLiteral("https://example.com/x")),
                QUrl::fromLocalFile(path(QStringLiteral("notes.txt"))) }));
        EXPECT_EQ(desktop.revealed, QStringList { path(QStringLiteral("run.sh")) });

        // "Show in Folder" reveals documents and programs alike, and nothing else.
        EXPECT_TRUE(opening.reveal(item(ClipKind::file, url(QStringLiteral("Folder")))));
        EXPECT_FALSE(opening.reveal(item(ClipKind::link, QStringLiteral("https://example.com"))));
        // These are run.sh from before and now Folder; the link added nothing.
        EXPECT_EQ(desktop.revealed.size(), 2);
        EXPECT_EQ(desktop.revealed.last(), path(QStringLiteral("Folder")));

        // A desktop that refuses is reported as not done.
        desktop.accept = false;
        result = opening.open(item(ClipKind::file, url(QStringLiteral("notes.txt"))));
        // The action stays openFile, which tells a refusal from an item that has nothing to open.
        EXPECT_EQ(result.action, Action::openFile);
        EXPECT_FALSE(result.done);
    }

} // namespace
} // namespace velmo
