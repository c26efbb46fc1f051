// Showing files in the file manager over the test's private session bus: a fake FileManager1 service in this
// process answers ShowItems; Qt's URL handlers stand in for xdg-open so that nothing is launched.
#include "platform/freedesktop/FreedesktopOpener.h"

#include "support/TempDir.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Stands in for the file manager on the bus. The class info gives the exported slots their D-Bus
// interface name, and QDBusContext lets a slot answer the current call with an error.
class FakeFileManager final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    bool refuse = false;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        // A refused call gets an error reply in place of the normal one; it leaves `shown` as it
        // was and emits nothing, so a test has to watch for the fallback instead.
        if (refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("no"));
            return;
        }
        // Recorded before the signal, so whoever wakes on `asked` already finds the URIs.
        shown += uris;
        Q_EMIT asked();
    }

Q_SIGNALS:
    void asked();
};

// Receives what Qt would hand to xdg-open.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // Qt calls this by the name given to setUrlHandler, so renaming the slot or changing its
    // parameter breaks the tests at run time, not when compiling.
    void open(const QUrl& url)
    {
        urls.append(url);
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

// Routes the URL schemes used here into `catcher` and creates one real file to reveal. The file
// manager is not registered until a test asks for it, so the case without one can be tested too.
class FreedesktopOpenerTest : public ::testing::Test {
protected:
    FreedesktopOpenerTest()
    {
        for (const char* scheme : { "file", "https", "mailto" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
        // The space in the name makes the encoding of the URI matter: it must reach the file
        // manager as a%20file.txt.
        QFile file(dir.filePath(QStringLiteral("a file.txt")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        path = QDir(dir.path()).canonicalPath() + QStringLiteral("/a file.txt");
    }
    ~FreedesktopOpenerTest() override
    {
        // URL handlers and bus registrations belong to the whole process, while `catcher` and
        // `manager` end with the fixture, so both are undone before the members are destroyed.
        for (const char* scheme : { "file", "https", "mailto" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterService(FreedesktopOpener::service);
        bus.unregisterObject(FreedesktopOpener::objectPath);
    }

    void registerFileManager()
    {
        auto bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected());
        // The object comes before the service name, so a caller that sees the name also finds
        // ShowItems behind it.
        ASSERT_TRUE(bus.registerObject(FreedesktopOpener::objectPath, &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(FreedesktopOpener::service));
    }

    test::TempDir dir;
    QString path;
    UrlCatcher catcher;
    FakeFileManager manager;
};

TEST_F(FreedesktopOpenerTest, RevealAsksTheFileManagerToSelectTheFile)
{
    registerFileManager();
    FreedesktopOpener opener;
    QSignalSpy asked(&manager, &FakeFileManager::asked);
    ASSERT_TRUE(opener.reveal(path));
    // The count is checked first because wait() sees only signals emitted after it starts; a call
    // already delivered would otherwise time out.
    ASSERT_TRUE(asked.count() > 0 || asked.wait(3000)) << catcher.urls.size();
    EXPECT_EQ(manager.shown, QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) });
    // A call of our own to the file manager, made now, is answered after ShowItems and seen after its answer.
    QDBusPendingCallWatcher marker(QDBusConnection::sessionBus().asyncCall(
        QDBusMessage::createMethodCall(FreedesktopOpener::service, FreedesktopOpener::objectPath,
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"))));
    // Qt itself answers Introspect for a registered object, so the marker needs no slot in the
    // fake and leaves `shown` untouched.
    QSignalSpy told(&marker, &QDBusPendingCallWatcher::finished);
    ASSERT_TRUE(told.wait(5000));
    EXPECT_FALSE(marker.isError()) << marker.error().message().toStdString();
    EXPECT_TRUE(catcher.urls.isEmpty()) << "the folder was opened as well";
}

// Without a file manager the folder is opened before reveal returns, so the first block checks at
// once. With one that refuses, reveal has already returned true when the error arrives, and the
// folder is opened from the event loop.
TEST_F(FreedesktopOpenerTest, RevealOpensTheFolderWithoutAFileManagerOrWhenItRefuses)
{
    {
        FreedesktopOpener opener;
        ASSERT_TRUE(opener.reveal(path));
        ASSERT_EQ(catcher.urls.size(), 1);
        EXPECT_EQ(catcher.urls.first(), QUrl::fromLocalFile(QDir(dir.path()).canonicalPath()));
    }
    registerFileManager();
    manager.refuse = true;
    FreedesktopOpener opener;
    QSignalSpy opened(&catcher, &UrlCatcher::opened);
    ASSERT_TRUE(opener.reveal(path));
    ASSERT_TRUE(opened.wait(3000));
    // The catcher lives through both halves: one URL from the first block and one from the refusal
    // make two.
    EXPECT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls.last(), QUrl::fromLocalFile(QDir(dir.path()).canonicalPath()));

    // A path that is not there is not revealed at all.
    EXPECT_FALSE(opener.reveal(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(opener.reveal(QStringLiteral("relative/path")));
}

TEST_F(FreedesktopOpenerTest, OpenUrlGoesToTheDesktopsHandler)
{
    FreedesktopOpener opener;
    EXPECT_TRUE(opener.openUrl(QUrl(QStringLiteral("https://example.com/a b"))));
    EXPECT_TRUE(opener.openUrl(QUrl::fromLocalFile(path)));
    EXPECT_FALSE(opener.openUrl(QUrl(QStringLiteral("no-scheme"))));
    EXPECT_FALSE(opener.openUrl(QUrl()));
    // Of the four calls only the two accepted ones reach the handler; the URL without a scheme and
    // the empty one are turned down with false.
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls.at(0), QUrl(QStringLiteral("https://example.com/a b")));
    EXPECT_EQ(catcher.urls.at(1), QUrl::fromLocalFile(path));
}

} // namespace

#include "FreedesktopOpenerX11Test.moc"
