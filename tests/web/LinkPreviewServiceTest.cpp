// The fetch queue the model uses: a hung resolver holds up no other fetch, ten thousand links copied in a row
// keep a bounded queue and a fixed number of threads, and the service's end answers everything still waiting.
#include "web/LinkPreviewService.h"
#include "WebTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackTestPolicy.h"
#include "web/HostVetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QSemaphore>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Blocks every lookup of "slow.example" until released; other names resolve at once from the table.
class LinkPreviewSlowResolver final : public HostResolver {
public:
    QStringList lookup(const QString& host) override
    {
        if (host == QLatin1String("slow.example")) {
            release.acquire();
            return { QStringLiteral("127.0.0.1") };
        }
        return {};
    }
    QSemaphore release;
};

int linkPreviewThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

bool linkPreviewWait(const QFuture<LinkMeta>& future, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!future.isFinished() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.isFinished();
}

} // namespace

TEST(LinkPreviewServiceTest, aHungResolverHoldsUpNoOtherFetch)
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply page;
    page.headers = { { "Content-Type", "text/html" } };
    page.body = "<title>Quick</title>";
    server.route("/quick", page);
    auto resolver = std::make_shared<LinkPreviewSlowResolver>();
    GuardedDownload::Limits limits;
    limits.resolve = std::chrono::milliseconds(400);
    LinkPreviewService service(std::make_shared<LoopbackTestPolicy>(server.port()), resolver, limits);

    const QFuture<LinkMeta> slow
        = service.fetch(QUrl(QStringLiteral("http://slow.example:%1/quick").arg(server.port())));
    const QFuture<LinkMeta> quick = service.fetch(QUrl(server.url(QStringLiteral("/quick"))));
    ASSERT_TRUE(linkPreviewWait(quick, 10'000));
    EXPECT_TRUE(quick.result().ok);
    EXPECT_EQ(quick.result().title, QStringLiteral("Quick"));
    // The hung name gives up at its own limit.
    ASSERT_TRUE(linkPreviewWait(slow, 10'000));
    EXPECT_FALSE(slow.result().ok);
    resolver->release.release(10);
}

TEST(LinkPreviewServiceTest, tenThousandLinksInARowKeepQueueAndThreadsBounded)
{
    auto resolver = std::make_shared<LinkPreviewSlowResolver>();
    QList<QFuture<LinkMeta>> futures;
    const int threadsBefore = linkPreviewThreadCount();
    {
        LinkPreviewService service(std::make_shared<LoopbackTestPolicy>(std::nullopt), resolver);
        qsizetype mostWaiting = 0;
        for (int i = 0; i < 10'000; ++i) {
            futures.append(service.fetch(QUrl(QStringLiteral("http://slow.example/%1").arg(i))));
            mostWaiting = std::max(mostWaiting, service.waiting());
        }
        EXPECT_LE(mostWaiting, LinkPreviewService::maxWaiting);
        int answered = 0;
        for (const auto& future : std::as_const(futures))
            answered += future.isFinished() ? 1 : 0;
        // All but the running and the waiting ones were answered at once, with the empty value. Which links the
        // workers took depends on when their threads started (late on a busy machine), so no one link is named.
        EXPECT_GE(answered, 10'000 - LinkPreviewService::maxWaiting - LinkPreviewService::workers);
        for (const auto& future : std::as_const(futures)) {
            if (future.isFinished()) {
                EXPECT_FALSE(future.result().ok);
            }
        }
        EXPECT_LE(linkPreviewThreadCount() - threadsBefore, LinkPreviewService::workers + HostVetting::maxLookups + 2);
    }
    // The service's end answers the rest.
    for (const auto& future : std::as_const(futures))
        ASSERT_TRUE(future.isFinished());
    resolver->release.release(100);
}

TEST(LinkPreviewServiceTest, snapshotsAnswerWithNoPictureWhenRefusedOrWithoutTheHelper)
{
    LinkPreviewService service({}, {}, {}, { QStringLiteral("/nonexistent/velmo-web") });
    const auto refused = service.enqueueSnapshot(QUrl(QStringLiteral("http://192.168.0.1/")), true);
    ASSERT_TRUE(refused.isFinished()) << "a refused address is answered at once";
    EXPECT_FALSE(refused.result().picture);
    const auto outcome = service.enqueueSnapshot(QUrl(QStringLiteral("https://example.com/")), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.isFinished(); }, 5'000));
    EXPECT_FALSE(outcome.result().dropped);
    EXPECT_FALSE(outcome.result().picture);
}
