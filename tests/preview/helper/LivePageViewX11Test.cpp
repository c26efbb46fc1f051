// The live page of a link, drawn by the web helper's test build against a loopback server and embedded in a
// window of the test: the stored picture behind it, the progress bar, the reveal, page editing and the keys the
// page hands back, links the user clicks (opened in the browser, here a hook), and addresses never loaded.
#include "preview/LivePageView.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackTestPolicy.h"
#include "support/TestPrograms.h"
#include "web/AddressPolicy.h"
#include "web/WebHelperClient.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

void livePageXdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(tool.waitForFinished(10'000));
}

void livePageClick(QWidget& view, QPoint at)
{
    const QPoint global = view.mapToGlobal(at);
    livePageXdotool({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
        QStringLiteral("click"), QStringLiteral("1") });
}

struct LivePageViewTest : ::testing::Test {
    void SetUp() override
    {
        if (!QFileInfo(seamedWebHelperPath()).isExecutable())
            GTEST_SKIP() << "the web helper is not built here (sanitizer builds)";
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 720, 450);
    }
    LivePageView& open(const QString& path, std::optional<QImage> snapshot = std::nullopt)
    {
        view = std::make_unique<LivePageView>(helper, QUrl(server.url(path)), std::move(snapshot), &window);
        view->setGeometry(window.rect());
        QObject::connect(view.get(), &LivePageView::openInBrowserRequested, view.get(),
            [this](const QUrl& url) { opened.append(url); });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return *view;
    }

    LoopbackHttpServer server;
    std::shared_ptr<LoopbackTestPolicy> policy = std::make_shared<LoopbackTestPolicy>(std::nullopt);
    WebHelperClient helper { { seamedWebHelperPath() }, policy };
    QWidget window;
    std::unique_ptr<LivePageView> view;
    QList<QUrl> opened;
};

} // namespace

TEST_F(LivePageViewTest, ShowsThePictureDimmedFollowsProgressAndRevealsThePage)
{
    server.route(
        "/page", LoopbackHttpServer::Reply::html(R"html(<!doctype html><body style="margin:0;background:rgb(30,140,90)">
<h1 style="color:white;font:60px sans-serif;margin:40px">Live page</h1></body>)html"));
    QImage picture(720, 450, QImage::Format_RGB32);
    picture.fill(QColor(200, 60, 30));
    LivePageView& page = open(QStringLiteral("/page"), picture);
    EXPECT_DOUBLE_EQ(page.placeholderOpacity(), 0.45);
    EXPECT_FALSE(page.hasShimmer());
    EXPECT_EQ(page.statusText(), QStringLiteral("Loading 127.0.0.1…"));
    // The bar starts at 6 % and never moves back.
    LivePageView probe(helper, QUrl(QStringLiteral("https://www.example.com/")), std::nullopt);
    probe.stop();
    EXPECT_EQ(probe.statusText(), QStringLiteral("Loading example.com…"));
    EXPECT_TRUE(probe.hasShimmer());
    EXPECT_DOUBLE_EQ(probe.barFraction(), 0.06);
    for (const auto& [report, shown] : { std::pair { 0.3, 0.3 }, { 0.2, 0.3 }, { 0.5, 0.5 } }) {
        probe.setProgress(report);
        EXPECT_DOUBLE_EQ(probe.barFraction(), shown);
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return page.revealed(); }, 20'000));
    EXPECT_TRUE(page.pageContainer() && page.pageContainer()->isVisible());
    EXPECT_FALSE(page.pillVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.completed() && !page.barVisible(); }, 20'000));
    EXPECT_DOUBLE_EQ(page.progress(), 1.0);
    // The helper draws the page into its own window: wait until the screen shows its green.
    const auto screenMiddle
        = [] { return QGuiApplication::primaryScreen()->grabWindow(0, 700, 400, 1, 1).toImage().pixelColor(0, 0); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenMiddle().green() > 100 && screenMiddle().red() < 80; }, 20'000));
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0, 100, 100, 720, 450).toImage();
    screen.save(QStringLiteral(VELMO_BINARY_DIR "/tests/preview/live-page.png")); // to look at, never kept
    const QColor middle = screen.pixelColor(600, 300);
    EXPECT_GT(middle.green(), 100) << "the page, not the picture, fills the view";
    EXPECT_LT(middle.red(), 80);
}

TEST_F(LivePageViewTest, AFocusedFieldTakesSpaceElsewhereSpaceAndEscapeGoToTheProgram)
{
    server.route("/form", LoopbackHttpServer::Reply::html(R"html(<!doctype html><body style="margin:0;background:#eef">
<input id="f" style="position:absolute;left:40px;top:40px;width:400px;height:60px;font-size:30px">
<p style="position:absolute;left:40px;top:300px">Body text</p></body>)html"));
    LivePageView& page = open(QStringLiteral("/form"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.completed(); }, 20'000));
    QSignalSpy keys(&page, &LivePageView::programKey);
    // The page is drawn at 80 %: the field's middle is near (190, 55).
    livePageClick(page, QPoint(150, 55));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.pageEditing(); }, 10'000)) << "focusing the field sets editing";
    livePageXdotool({ QStringLiteral("type"), QStringLiteral("a b") });
    EXPECT_EQ(keys.count(), 0) << "Space types into the field";
    livePageClick(page, QPoint(400, 330));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.pageEditing(); }, 10'000)) << "leaving the field clears it";
    livePageXdotool({ QStringLiteral("key"), QStringLiteral("space") });
    // This Space comes after the one typed into the field, through the same helper: once it has come, the
    // typed one would have come before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.count() >= 1; }, 5'000));
    EXPECT_EQ(keys.count(), 1) << "Space types into the field";
    EXPECT_EQ(keys.at(0).at(0).value<Qt::Key>(), Qt::Key_Space);
    livePageXdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.count() == 2; }, 5'000));
    EXPECT_EQ(keys.at(1).at(0).value<Qt::Key>(), Qt::Key_Escape);
}

TEST_F(LivePageViewTest, AFieldInsideAnEmbeddedFrameTakesSpaceToo)
{
    server.route("/inner", LoopbackHttpServer::Reply::html(R"html(<!doctype html><body style="margin:0;background:#fee">
<input id="g" style="position:absolute;left:20px;top:20px;width:300px;height:60px;font-size:30px"></body>)html"));
    server.route("/outer", LoopbackHttpServer::Reply::html(R"html(<!doctype html><body style="margin:0;background:#eef">
<iframe src="/inner" style="position:absolute;left:40px;top:40px;width:500px;height:150px;border:0"></iframe>
<input id="f" style="position:absolute;left:40px;top:260px;width:400px;height:50px;font-size:26px">
<p style="position:absolute;left:40px;top:360px">Body text</p></body>)html"));
    LivePageView& page = open(QStringLiteral("/outer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.completed(); }, 20'000));
    QSignalSpy keys(&page, &LivePageView::programKey);
    // At 80 %: the frame's field spans about (48, 48) to (288, 96); the page's own field starts at y 208.
    livePageClick(page, QPoint(120, 70));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.pageEditing(); }, 10'000)) << "a field in the frame sets editing";
    livePageXdotool({ QStringLiteral("type"), QStringLiteral("a b") });
    // From the frame's field to the page's own field and back: each frame's report arrives in its own time.
    livePageClick(page, QPoint(120, 228));
    livePageClick(page, QPoint(120, 70));
    QTest::qWait(300); // the frames' late focus reports (a timer of 0 ms each) have no event to wait on
    EXPECT_TRUE(page.pageEditing()) << "moving between fields of two frames keeps editing";
    livePageClick(page, QPoint(400, 300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.pageEditing(); }, 10'000)) << "leaving the fields clears it";
    livePageXdotool({ QStringLiteral("key"), QStringLiteral("space") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.count() >= 1; }, 5'000));
    EXPECT_EQ(keys.count(), 1) << "the Space typed into the frame's field stayed in the page";
}

TEST_F(LivePageViewTest, APageThatCannotLoadSaysSoAndARefusedAddressIsNeverPreviewed)
{
    // The test helper resolves only the names it is given: "offline.example" gets no answer, as offline.
    qputenv("VELMO_WEB_TEST_HOSTS", "private.example=10.0.0.7");
    QImage picture(720, 450, QImage::Format_RGB32);
    picture.fill(QColor(200, 60, 30));
    for (const auto& [url, snapshot, text] :
        { std::tuple { "http://offline.example/", false, "Couldn’t load this page" },
            { "http://offline.example/", true, "Couldn’t load the live page · showing the saved picture" },
            { "http://private.example/", false, "This address can’t be previewed." } }) {
        view = std::make_unique<LivePageView>(
            helper, QUrl(QString::fromLatin1(url)), snapshot ? std::optional<QImage>(picture) : std::nullopt, &window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->statusText() == QString::fromUtf8(text); }, 20'000))
            << url << " shows " << view->statusText().toStdString();
        EXPECT_FALSE(view->revealed());
    }
    qunsetenv("VELMO_WEB_TEST_HOSTS");
}

// A page that asks for a password and then alerts again and again shows no dialog: the page stays usable, and
// Escape still reaches the program (which closes the bubble).
TEST_F(LivePageViewTest, APageThatAlertsInALoopStillClosesWithEscape)
{
    server.route(
        "/alerts", LoopbackHttpServer::Reply::html(R"html(<!doctype html><body style="margin:0;background:#fee">
<h1>Alerts</h1><script>
var answer = prompt('Your password, please', '');
fetch('/answered?' + encodeURIComponent(String(answer)));
if (!confirm('Stay?')) fetch('/declined');
setInterval(function () { alert('Again'); }, 10);
</script></body>)html"));
    LivePageView& page = open(QStringLiteral("/alerts"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.completed(); }, 20'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("/declined") == 1; }, 10'000));
    EXPECT_EQ(server.count("/answered?null"), 1) << "the prompt had no answer";
    QSignalSpy keys(&page, &LivePageView::programKey);
    livePageClick(page, QPoint(400, 300));
    livePageXdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.count() == 1; }, 5'000)) << "Escape went to a dialog";
    EXPECT_EQ(keys.at(0).at(0).value<Qt::Key>(), Qt::Key_Escape);
}

// The engine's own pickers (a <select>'s list, the colour dialog, a date field's calendar) would be windows of
// their own outside the bubble, and a pop-up grabs the keyboard of the whole display: clicked open, none maps, and
// Escape typed right after still reaches the program. The select still takes the arrow keys.
TEST_F(LivePageViewTest, PickersOfSelectsColoursAndDatesOpenNoWindowAndTakeNoKeys)
{
    server.route("/pickers", LoopbackHttpServer::Reply::html(R"html(<!doctype html><body style="margin:0">
<style>select,input{position:absolute;left:40px;width:400px;height:60px;font-size:30px}</style>
<select id="s" style="top:40px"><option>one</option><option>two</option><option>three</option></select>
<input id="c" type="color" style="top:160px"><input id="d" type="date" style="top:280px"><script>
['s','c','d'].forEach(function (id) {
  document.getElementById(id).addEventListener('mousedown', function () { fetch('/pressed?' + id); });
});
document.getElementById('s').addEventListener('change', function (e) { fetch('/chose?' + e.target.value); });
</script></body>)html"));
    LivePageView& page = open(QStringLiteral("/pickers"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.completed(); }, 20'000));
    // The top-level windows on the screen, the test's own included.
    const auto mappedWindows = [] {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--maxdepth"),
                QStringLiteral("1"), QStringLiteral("--name"), QStringLiteral(".*") });
        tool.waitForFinished(10'000);
        const QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
        return QSet<QByteArray>(lines.begin(), lines.end());
    };
    QSignalSpy keys(&page, &LivePageView::programKey);
    // The page is drawn at 80 %: the controls' middles are near (190, 56), (190, 152) and (190, 248).
    const struct {
        const char* id;
        QPoint at;
    } controls[] = { { "s", QPoint(150, 56) }, { "c", QPoint(150, 152) }, { "d", QPoint(300, 248) } };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.id);
        const QSet<QByteArray> before = mappedWindows();
        livePageClick(page, control.at);
        const QByteArray pressed = QByteArray("/pressed?") + control.id;
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(pressed) == 1; }, 10'000));
        // A picker the engine opens maps within a few frames of the press.
        EXPECT_FALSE(QTest::qWaitFor([&] { return !(mappedWindows() - before).isEmpty(); }, 1'500))
            << "a window of the engine's mapped";
        const qsizetype escapes = keys.count();
        livePageXdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
        EXPECT_TRUE(QTest::qWaitFor([&] { return keys.count() == escapes + 1; }, 5'000)) << "a picker took Escape";
    }
    // The focused select still changes its choice by key.
    livePageClick(page, controls[0].at);
    livePageXdotool({ QStringLiteral("key"), QStringLiteral("Down") });
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.count("/chose?two") == 1; }, 5'000));
}

// The link names a public address as such: a name would be resolved before it is opened, and a name server may
// not answer here.
TEST_F(LivePageViewTest, AClickedLinkOpensInTheBrowserMailAndScriptedNavigationsOpenNothing)
{
    server.route("/links", LoopbackHttpServer::Reply::html(R"html(<!doctype html><body style="margin:0">
<a href="https://93.184.216.34/next" style="display:block;height:150px;background:#ccf">Next</a>
<a href="mailto:someone@example.com" style="display:block;height:150px;background:#fcc">Mail</a>
<script>setTimeout(function(){location.href='https://example.org/scripted';},1500);</script></body>)html"));
    LivePageView& page = open(QStringLiteral("/links"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.revealed(); }, 20'000));
    // The script's navigation, 1.5 s after loading, must have come and gone: no event of the page tells when a
    // refused navigation was refused, so this wait stays.
    QTest::qWait(2'500);
    EXPECT_TRUE(opened.isEmpty()) << "a page's script opens nothing";
    livePageClick(page, QPoint(300, 180)); // the mail link, at 80 %: 120 to 240
    EXPECT_TRUE(opened.isEmpty()) << "a mail link opens nothing";
    // The helper takes the clicks in turn: once the next link has opened, the mail link would have before it.
    livePageClick(page, QPoint(300, 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5'000));
    EXPECT_EQ(opened, QList<QUrl> { QUrl(QStringLiteral("https://93.184.216.34/next")) })
        << "a mail link opens nothing";
    EXPECT_EQ(server.count("/links"), 1) << "the page itself never followed a link";
}

TEST_F(LivePageViewTest, ARefusedAddressSaysSoAtOnceWithoutAHelper)
{
    // The program's own rules: public servers on ports 80 and 443 only.
    WebHelperClient programHelper({ seamedWebHelperPath() }, std::make_shared<const AddressPolicy>());
    for (const char* url : { "https://example.com:8080/", "http://192.168.1.1/", "ftp://example.com/" }) {
        LivePageView page(programHelper, QUrl(QString::fromLatin1(url)), std::nullopt);
        EXPECT_EQ(page.statusText(), QStringLiteral("This address can’t be previewed.")) << url;
        EXPECT_FALSE(page.spinnerVisible());
        EXPECT_FALSE(page.barVisible());
    }
    EXPECT_EQ(programHelper.starts(), 0);
}
