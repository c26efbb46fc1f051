// Page snapshots drawn by the real web helper (its test build) against a loopback server: what the picture
// keeps and hides, pages that never finish, a helper that dies, and a sub-resource on a name that resolves to
// an address the guard refuses, which must never reach that address.
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackSocket.h"
#include "support/LoopbackTestPolicy.h"
#include "support/PrivateXServer.h"
#include "support/SuiteWindowManager.h"
#include "support/TestPrograms.h"
#include "web/PageSnapshot.h"
#include "web/WebHelperClient.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using namespace velmo;
using namespace velmo::test;

namespace {

template <typename T> T pageSnapshotHelperWait(QFuture<T> future, int timeoutMs)
{
    EXPECT_TRUE(QTest::qWaitFor([&]() { return future.isFinished(); }, timeoutMs));
    return future.isFinished() && future.resultCount() > 0 ? future.result() : T {};
}

QImage pageSnapshotDecoded(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}

LoopbackHttpServer::Reply pageSnapshotHtml(const QByteArray& body)
{
    LoopbackHttpServer::Reply reply;
    reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/html; charset=utf-8"));
    reply.body = body;
    return reply;
}

// The loopback ports the process `pid` listens on (its proxy), read from /proc as another local program could
// find them by trying.
QList<quint16> pageSnapshotListeningPorts(qint64 pid)
{
    QSet<QByteArray> sockets;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[128] = {};
        const ssize_t n = ::readlink(QFile::encodeName(folder + QLatin1Char('/') + fd).constData(), target, 127);
        const QByteArray name(target, n > 0 ? n : 0);
        if (name.startsWith("socket:["))
            sockets.insert(name.mid(8, name.size() - 9));
    }
    QList<quint16> ports;
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return ports;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // local address, state 0A (listening), inode
        if (fields.size() > 9 && fields[3] == "0A" && fields[1].startsWith("0100007F:") && sockets.contains(fields[9]))
            ports.append(quint16(fields[1].mid(9).toUInt(nullptr, 16)));
    }
    return ports;
}

struct PageSnapshotHelperTest : ::testing::Test {
    void SetUp() override
    {
        if (!QFileInfo(seamedWebHelperPath()).isExecutable())
            GTEST_SKIP() << "the web helper is not built here (sanitizer builds)";
        qputenv("VELMO_WEB_TEST_HOSTS", "good.example=127.0.0.1,sneaky.example=127.0.0.2");
    }

    LoopbackHttpServer server;
    std::shared_ptr<LoopbackTestPolicy> policyHolder = std::make_shared<LoopbackTestPolicy>(std::nullopt);
    LoopbackTestPolicy& policy = *policyHolder;
    WebHelperClient helper { { seamedWebHelperPath() }, policyHolder };
    PageSnapshot queue { policy, helper };
};

} // namespace

TEST_F(PageSnapshotHelperTest, KeepsTheStickyHeaderAndHidesTheBottomCookieBar)
{
    server.route("/page", pageSnapshotHtml(R"html(<!doctype html><html><body style="margin:0;background:#fff">
<header style="position:sticky;top:0;height:120px;background:rgb(20,40,200)"></header>
<main style="height:3000px;background:rgb(250,250,250)"><p style="font-size:40px">Snapshot page</p></main>
<div class="bar" style="position:fixed;left:0;right:0;bottom:0;height:150px;background:rgb(220,20,20)"></div>
<div id="onetrust-banner-sdk" style="position:absolute;top:300px;height:60px;width:100%;background:rgb(0,200,0)"></div>
</body></html>)html"));
    const auto outcome = pageSnapshotHelperWait(queue.enqueue(QUrl(server.url("/page")), false), 20'000);
    ASSERT_TRUE(outcome.picture) << "no picture";
    const QImage picture = pageSnapshotDecoded(*outcome.picture);
    picture.save(QStringLiteral(VELMO_BINARY_DIR "/tests/web/snapshot-sticky.png")); // to look at, never kept
    ASSERT_EQ(picture.size(), QSize(720, 450));
    const QColor header = picture.pixelColor(360, 20);
    EXPECT_LT(header.red(), 60);
    EXPECT_GT(header.blue(), 160) << "the sticky header at the top stays";
    const QColor bottom = picture.pixelColor(360, 430);
    EXPECT_LT(bottom.red() - bottom.green(), 40) << "the cookie bar at the bottom is hidden";
    const QColor consent = picture.pixelColor(360, 185);
    EXPECT_LT(consent.green() - consent.red(), 40) << "the consent banner is hidden";
}

TEST_F(PageSnapshotHelperTest, ABlankPageGivesNoPictureAndAPageThatNeverEndsNoneAtTheBudget)
{
    server.route("/blank", pageSnapshotHtml("<!doctype html><html><body></body></html>"));
    const auto blank = pageSnapshotHelperWait(queue.enqueue(QUrl(server.url("/blank")), false), 20'000);
    EXPECT_FALSE(blank.dropped);
    EXPECT_FALSE(blank.picture);

    LoopbackHttpServer::Reply endless = pageSnapshotHtml("<!doctype html><html><body><p>still coming");
    endless.endless = true;
    endless.trickle = std::chrono::milliseconds(50);
    server.route("/endless", endless);
    QElapsedTimer clock;
    clock.start();
    const auto never = pageSnapshotHelperWait(queue.enqueue(QUrl(server.url("/endless")), false), 20'000);
    EXPECT_FALSE(never.picture);
    EXPECT_LT(clock.elapsed(), 13'500) << "the budget runs from the request";
}

TEST_F(PageSnapshotHelperTest, AHelperThatDiesAnswersAtOnceAndTheNextRequestStartsANewOne)
{
    LoopbackHttpServer::Reply stall = pageSnapshotHtml("<!doctype html><html><body>");
    stall.stallBeforeBody = std::chrono::milliseconds(30'000);
    server.route("/stall", stall);
    server.route("/page", pageSnapshotHtml(R"html(<!doctype html><body style="background:rgb(10,120,60)">
<h1 style="color:white;font-size:80px">Second helper</h1></body>)html"));
    auto stalled = queue.enqueue(QUrl(server.url("/stall")), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("/stall") > 0; }, 20'000));
    ASSERT_GT(helper.helperPid(), 0);
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(helper.helperPid()), SIGKILL);
    const auto outcome = pageSnapshotHelperWait(stalled, 5'000);
    EXPECT_FALSE(outcome.picture);
    EXPECT_LT(clock.elapsed(), 3'000) << "a dead helper answers at once, not at the budget";
    const auto next = pageSnapshotHelperWait(queue.enqueue(QUrl(server.url("/page")), false), 20'000);
    EXPECT_TRUE(next.picture);
    EXPECT_EQ(helper.starts(), 2);
}

// Another local program that holds connections to the helper's proxy open without a word keeps no page from being
// photographed: 60 idle connections, then a snapshot.
TEST_F(PageSnapshotHelperTest, IdleLocalConnectionsToTheProxyKeepNoSnapshotOut)
{
    server.route("/first", pageSnapshotHtml(R"html(<!doctype html><body style="background:rgb(40,40,160)">
<h1 style="color:white;font-size:80px">First</h1></body>)html"));
    server.route("/second", pageSnapshotHtml(R"html(<!doctype html><body style="background:rgb(160,40,40)">
<h1 style="color:white;font-size:80px">Second</h1></body>)html"));
    ASSERT_TRUE(pageSnapshotHelperWait(queue.enqueue(QUrl(server.url("/first")), false), 20'000).picture);
    const QList<quint16> ports = pageSnapshotListeningPorts(helper.helperPid());
    ASSERT_FALSE(ports.isEmpty()) << "the helper's proxy was not found";
    std::vector<int> idle;
    const auto closeIdle = qScopeGuard([&] {
        for (const int fd : idle)
            ::close(fd);
    });
    for (int i = 0; i < 60; ++i) {
        for (const quint16 port : ports) {
            const int fd = connectToLoopback(port);
            ASSERT_GE(fd, 0);
            idle.push_back(fd);
        }
    }
    const auto second = pageSnapshotHelperWait(queue.enqueue(QUrl(server.url("/second")), false), 20'000);
    EXPECT_TRUE(second.picture) << "the idle connections kept the page out";
    EXPECT_EQ(server.count("/second"), 1);
}

TEST_F(PageSnapshotHelperTest, ASubResourceOnANameThatResolvesToARefusedAddressIsNeverRequested)
{
    // Names reach the engine only through the helper's proxy: sneaky.example resolves to 127.0.0.2, which the
    // guard refuses, so that server never hears of the picture; good.example resolves to the admitted 127.0.0.1.
    LoopbackHttpServer refused(0x7f000002);
    QByteArray page = R"html(<!doctype html><body style="background:rgb(200,200,40)"><h1>Pictures</h1>
<img src="http://sneaky.example:PORT2/secret.png"><img src="http://good.example:PORT1/ok.png">
<iframe src="http://sneaky.example:PORT2/frame"></iframe></body>)html";
    page.replace("PORT2", QByteArray::number(refused.port())).replace("PORT1", QByteArray::number(server.port()));
    server.route("/page", pageSnapshotHtml(page));
    const auto outcome = pageSnapshotHelperWait(queue.enqueue(QUrl(server.url("/page")), false), 20'000);
    EXPECT_TRUE(outcome.picture);
    EXPECT_GE(server.count("/ok.png"), 1) << "the admitted name is fetched through the proxy";
    EXPECT_TRUE(refused.requests().isEmpty()) << "the refused address is never reached";
}

TEST_F(PageSnapshotHelperTest, RedirectLoopsDownloadsAndPopupsEndWithoutHarm)
{
    LoopbackHttpServer::Reply loop;
    loop.status = 302;
    loop.headers.append(std::pair<QByteArray, QByteArray>("Location", "/loop"));
    server.route("/loop", loop);
    LoopbackHttpServer::Reply archive;
    archive.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/zip"));
    archive.headers.append(std::pair<QByteArray, QByteArray>("Content-Disposition", "attachment; filename=a.zip"));
    archive.body = QByteArray(4096, 'z');
    server.route("/file.zip", archive);
    server.route("/popups", pageSnapshotHtml(R"html(<!doctype html><body style="background:rgb(90,20,120)">
<h1 style="color:white">Popups</h1><script>for (var i = 0; i < 20; ++i) window.open('/popup' + i);
navigator.geolocation.getCurrentPosition(function(){}, function(){});</script>
<video autoplay src="/clip.webm"></video></body>)html"));
    for (const char* path : { "/loop", "/file.zip" }) {
        QElapsedTimer clock;
        clock.start();
        const auto outcome
            = pageSnapshotHelperWait(queue.enqueue(QUrl(server.url(QString::fromLatin1(path))), false), 20'000);
        EXPECT_FALSE(outcome.picture) << path;
        EXPECT_LT(clock.elapsed(), 11'000) << path << " ends before the budget";
    }
    const auto popups = pageSnapshotHelperWait(queue.enqueue(QUrl(server.url("/popups")), false), 20'000);
    EXPECT_TRUE(popups.picture) << "the page itself is still photographed";
    EXPECT_EQ(server.count("/popup0"), 0) << "no window is ever opened";
}

// A snapshot is drawn where no window manager sees it and takes no focus, and the page's own dialogs never show:
// while a page with a field that asks for the focus, a page that asks for a password with prompt() and then
// alerts again and again, or a page that tries to open its pickers, loads and is photographed, the window the user
// types into keeps the keyboard, every one of the 200 keys typed meanwhile reaches it, and none reaches the page.
TEST_F(PageSnapshotHelperTest, TheSnapshotNeverTakesTheKeyboard)
{
    PrivateXServer x;
    ASSERT_TRUE(x.isValid());
    QProcess* wm = startSuiteWindowManager(x.environment());
    ASSERT_TRUE(wm) << "openbox is needed here";
    PrivateXServer::LineEdit* edit = x.startLineEdit(lineEditHelperPath());
    ASSERT_TRUE(edit);
    server.route("/form", pageSnapshotHtml(R"html(<!doctype html><body style="background:rgb(30,90,160)">
<input id="field" autofocus style="font-size:40px"><script>
document.getElementById('field').focus();
addEventListener('keydown', function () { fetch('/typed', { method: 'POST' }); }, true);
</script></body>)html"));
    server.route("/dialogs", pageSnapshotHtml(R"html(<!doctype html><body style="background:rgb(160,40,40)">
<h1 style="color:white">Dialogs</h1><script>
addEventListener('keydown', function () { fetch('/typed', { method: 'POST' }); }, true);
var answer = prompt('Your password, please', '');
fetch('/answered?' + encodeURIComponent(String(answer)));
var alerts = 0;
setInterval(function () { alert('Again ' + (++alerts)); if (alerts === 20) fetch('/alerted'); }, 10);
</script></body>)html"));
    // A page cannot open the engine's pickers without a gesture of the user's, which a snapshot never gets; it tries.
    server.route("/pickers", pageSnapshotHtml(R"html(<!doctype html><body style="background:rgb(40,140,60)">
<h1 style="color:white">Pickers</h1><select id="s" autofocus><option>one</option><option>two</option></select><input id="c" type="color">
<input id="d" type="date"><script>
addEventListener('keydown', function (e) { if (e.isTrusted) fetch('/typed', { method: 'POST' }); }, true);
var s = document.getElementById('s');
s.focus();
['keydown', 'keypress'].forEach(function (t) {
  s.dispatchEvent(new KeyboardEvent(t, { key: 'ArrowDown', altKey: true, bubbles: true }));
});
s.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
['c', 'd'].forEach(function (id) {
  var e = document.getElementById(id);
  e.focus();
  e.click();
  try { e.showPicker(); } catch (x) {}
});
</script></body>)html"));
    QString typed;
    for (const char* path : { "/form", "/dialogs", "/pickers" }) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(x.run(
            QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QStringLiteral("--sync"), edit->window }));
        // The helper starts on the private server, with its window manager and the user's window (and stays
        // there for the next page).
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", x.display());
        auto snapshot = queue.enqueue(QUrl(server.url(QString::fromLatin1(path))), false);
        const bool asked = QTest::qWaitFor([&] { return server.count(path) > 0; }, 20'000);
        qputenv("DISPLAY", display);
        ASSERT_TRUE(asked);
        // 200 keys go on while the page loads, asks, alerts and is photographed, and after.
        for (int round = 0; round < 100; ++round) {
            ASSERT_TRUE(x.run(QStringLiteral("xdotool"),
                { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), QStringLiteral("ab") }));
            typed += QStringLiteral("ab");
            QCoreApplication::processEvents();
        }
        const auto outcome = pageSnapshotHelperWait(snapshot, 20'000);
        EXPECT_TRUE(outcome.picture) << "the page is still photographed";
        EXPECT_TRUE(edit->waitForText(typed))
            << "every key reached the user's window: " << edit->text.size() << " of " << typed.size();
        EXPECT_EQ(x.output(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") }), edit->window);
        EXPECT_EQ(server.count("/typed"), 0) << "no key reached the page";
    }
    EXPECT_EQ(server.count("/answered?null"), 1) << "the prompt had no answer";
    EXPECT_EQ(server.count("/alerted"), 1) << "the alerts went on without holding anything";
    stopSuiteWindowManager(wm);
}
