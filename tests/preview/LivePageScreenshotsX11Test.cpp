// Renders a link's preview bubble in light, dark and night on the test X server into the build tree
// (screenshots/preview), to be looked at: the link body with its buttons, the live page loading over the shimmer,
// and the page shown.
#include "PreviewFixture.h"
#include "preview/LivePageView.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackTestPolicy.h"
#include "support/ThemeFixture.h"
#include "theme/VelmoButton.h"
#include "web/WebHelperClient.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace velmo::test {
namespace {

    // The build directory macro and the tail of the path join into one literal at compile time, so
    // the helper is the one from this same build.
    const QString livePageShotsHelper = QStringLiteral(VELMO_BINARY_DIR "/tests/web/velmo_web_seamed");

    // Saves what the X server shows in the panel's frame, so the caller must have waited until the
    // state it wants is really on the screen.
    void livePageShot(QWidget* panel, const QString& name)
    {
        const QString folder = QStringLiteral(VELMO_BINARY_DIR "/screenshots/preview");
        QDir().mkpath(folder);
        const QRect frame = panel->frameGeometry();
        // The screen, not the widget: the page is another program's window inside the bubble.
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                .toImage();
        // EXPECT, not ASSERT: a picture that can't be written fails the test but lets the
        // remaining shots be taken.
        EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    using LivePageShots = PreviewFixture;

    TEST_F(LivePageShots, ALinkAndItsLivePageInEveryLook)
    {
        if (!QFileInfo(livePageShotsHelper).isExecutable())
            GTEST_SKIP() << "the web helper is not built here (sanitizer builds)";
        LoopbackHttpServer server;
        LoopbackHttpServer::Reply page;
        page.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/html; charset=utf-8"));
        // The stall leaves time for the loading picture: that shot comes about 900 ms after the
        // click, while the body is held back for 2500 ms.
        page.stallBeforeBody = std::chrono::milliseconds(2500);
        page.body = R"html(<!doctype html><body style="margin:0;font-family:sans-serif">
<header style="background:#24324a;color:#fff;padding:18px 28px;font-size:26px">Winter gardens</header>
<main style="padding:28px;font-size:20px;line-height:1.5"><h1>What grows in the cold months</h1>
<p>Hellebores, snowdrops and witch hazel flower while the rest of the garden sleeps.</p>
<p><input placeholder="Search the garden" style="font-size:18px;padding:6px;width:320px"></p></main></body>)html";
        server.route("/winter", page);
        // Declared before the bubble, which reaches it through a plain pointer in the services,
        // and so destroyed after it.
        WebHelperClient helper({ livePageShotsHelper }, std::make_shared<LoopbackTestPolicy>(std::nullopt));
        PreviewBubble::Services services { *model, scheduler };
        services.opener = &opener;
        services.webHelper = &helper;
        PreviewBubble live(services);
        const Clip link = stored(server.url(QStringLiteral("/winter")));
        // One bubble serves the looks in turn. The theme is applied before show(), so the link
        // body is built in the new look.
        for (const char* look : kLooks) {
            VelmoTheme::apply(QString::fromLatin1(look));
            const QString suffix = QStringLiteral("-") + QString::fromLatin1(look);
            live.show(link, anchor(), shelf.get());
            // Two clocks run here: advance() moves the fixture's scheduler, while the qWait calls
            // let real time pass for the X server, the painting and the helper process.
            scheduler.advance(std::chrono::seconds(1));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(live.panel()));
            QTest::qWait(300);
            livePageShot(live.panel(), QStringLiteral("link-body") + suffix);
            auto* button = live.body()->findChild<VelmoButton*>(QStringLiteral("bubbleShowLivePage"));
            ASSERT_TRUE(button);
            button->click();
            scheduler.advance(std::chrono::seconds(1));
            QTest::qWait(900);
            ASSERT_TRUE(live.livePage());
            livePageShot(live.panel(), QStringLiteral("live-page-loading") + suffix);
            // Events run during this wait, so the live page is asked for afresh each time and
            // checked for null before use. It gives up after 20 seconds.
            ASSERT_TRUE(QTest::qWaitFor([&] { return live.livePage() && live.livePage()->completed(); }, 20'000));
            QTest::qWait(800);
            livePageShot(live.panel(), QStringLiteral("live-page") + suffix);
            // Closing drops the live page, so the next look starts from the plain link body with
            // its button, which the lookup above needs.
            live.close(false);
            scheduler.advance(std::chrono::seconds(1));
        }
    }

} // namespace
} // namespace velmo::test
