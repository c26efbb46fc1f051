// Renders a link's preview bubble in light, dark and night on the test X server into the build tree
// (screenshots/preview), to be looked at: the link body with its buttons, the live page loading over the shimmer,
// and the page shown.
#include "BubbleShotsFixture.h"
#include "preview/LivePageView.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackTestPolicy.h"
#include "support/TestPrograms.h"
#include "support/ThemeFixture.h"
#include "theme/VelmoButton.h"
#include "web/WebHelperClient.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

namespace velmo::test {
namespace {

    using LivePageShots = BubbleShotsFixture;

    TEST_F(LivePageShots, ALinkAndItsLivePageInEveryLook)
    {
        if (!QFileInfo(seamedWebHelperPath()).isExecutable())
            GTEST_SKIP() << "the web helper is not built here (sanitizer builds)";
        LoopbackHttpServer server;
        LoopbackHttpServer::Reply page
            = LoopbackHttpServer::Reply::html(R"html(<!doctype html><body style="margin:0;font-family:sans-serif">
<header style="background:#24324a;color:#fff;padding:18px 28px;font-size:26px">Winter gardens</header>
<main style="padding:28px;font-size:20px;line-height:1.5"><h1>What grows in the cold months</h1>
<p>Hellebores, snowdrops and witch hazel flower while the rest of the garden sleeps.</p>
<p><input placeholder="Search the garden" style="font-size:18px;padding:6px;width:320px"></p></main></body>)html");
        page.stallBeforeBody = std::chrono::milliseconds(2500);
        server.route("/winter", page);
        WebHelperClient helper({ seamedWebHelperPath() }, std::make_shared<LoopbackTestPolicy>(std::nullopt));
        PreviewBubble::Services services { *model, scheduler };
        services.opener = &opener;
        services.webHelper = &helper;
        bubble = std::make_unique<PreviewBubble>(services);
        const auto dropBubble = qScopeGuard([this] { bubble.reset(); }); // before the helper goes
        const Clip link = stored(server.url(QStringLiteral("/winter")));
        for (const char* look : kLooks) {
            VelmoTheme::apply(QString::fromLatin1(look));
            shelf->update();
            const QString suffix = QStringLiteral("-") + QString::fromLatin1(look);
            bubble->show(link, shotsCard(), shelf.get());
            scheduler.advance(std::chrono::seconds(1));
            shoot(QStringLiteral("preview"), QStringLiteral("link-body") + suffix);
            auto* button = bubble->body()->findChild<VelmoButton*>(QStringLiteral("bubbleShowLivePage"));
            ASSERT_TRUE(button);
            button->click();
            scheduler.advance(std::chrono::seconds(1));
            ASSERT_TRUE(bubble->livePage());
            // The page's server holds its body back for 2.5 s: the view loads over its shimmer meanwhile.
            shoot(QStringLiteral("preview"), QStringLiteral("live-page-loading") + suffix, nullptr, bubble->livePage());
            EXPECT_FALSE(bubble->livePage()->completed());
            ASSERT_TRUE(QTest::qWaitFor([&] { return bubble->livePage() && bubble->livePage()->completed(); }, 20'000));
            // The helper draws the page into its own window: its header's colour on screen shows it drawn.
            QWidget* container = bubble->livePage()->pageContainer();
            ASSERT_TRUE(container);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const QRect top(container->mapToGlobal(QPoint(12, 8)), QSize(1, 1));
                    return shotsNear(screenArea(top).pixelColor(0, 0), QColor(0x24, 0x32, 0x4a), 4);
                },
                20'000))
                << "the page is drawn";
            // The page's window and the progress strip take the view's rounded corners: at the corner the
            // bubble shows, as just beside the view.
            const QColor corner = screenArea(QRect(container->mapToGlobal(QPoint(1, 1)), QSize(1, 1))).pixelColor(0, 0);
            const QColor beside
                = screenArea(QRect(container->mapToGlobal(QPoint(-4, 1)), QSize(1, 1))).pixelColor(0, 0);
            EXPECT_TRUE(shotsNear(corner, beside, 10)) << corner.name().toStdString() << " at the page's corner";
            shoot(QStringLiteral("preview"), QStringLiteral("live-page") + suffix, nullptr, container);
            bubble->close(false);
            scheduler.advance(std::chrono::seconds(1));
        }
    }

} // namespace
} // namespace velmo::test
