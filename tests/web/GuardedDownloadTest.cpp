// The guarded download against a loopback server of the test (reached through the test-only policy): byte
// limits, statuses, every redirect the guard must refuse, a rebinding name, a redirect loop, a gzip bomb,
// idle and total time limits, a broken header, and no cookies between downloads.
#include "web/GuardedDownload.h"
#include "WebTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackTestPolicy.h"
#include "web/HostVetting.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class GuardedDownloadTest : public ::testing::Test {
protected:
    GuardedDownloadTest()
        : resolver(std::make_shared<ScriptedResolver>())
        , vetting(resolver, std::make_shared<LoopbackTestPolicy>(server.port()))
    {
    }

    std::optional<GuardedDownload::Response> get(
        const QString& path, qint64 limit, GuardedDownload::Limits limits = {}) const
    {
        return GuardedDownload(vetting, limits).download(QUrl(server.url(path)), limit, "text/html");
    }
    static LoopbackHttpServer::Reply body(const QByteArray& bytes)
    {
        LoopbackHttpServer::Reply reply;
        reply.headers = { { "Content-Type", "text/html; charset=utf-8" } };
        reply.body = bytes;
        return reply;
    }
    static LoopbackHttpServer::Reply redirect(const QByteArray& to, int status = 302)
    {
        LoopbackHttpServer::Reply reply;
        reply.status = status;
        reply.headers = { { "Location", to } };
        return reply;
    }
    QByteArray here() const { return "http://127.0.0.1:" + QByteArray::number(server.port()); }

    LoopbackHttpServer server;
    std::shared_ptr<ScriptedResolver> resolver;
    HostVetting vetting;
};

} // namespace

TEST_F(GuardedDownloadTest, keepsAtMostTheLimit)
{
    constexpr qint64 limit = 1000;
    server.route("/over", body(QByteArray(limit + 1, 'o')));
    server.route("/exact", body(QByteArray(limit, 'e')));
    auto unannounced = body(QByteArray(3 * limit, 'u'));
    unannounced.announceLength = false;
    server.route("/unannounced", unannounced);
    auto lying = body(QByteArray(10, 'l'));
    lying.announcedLength = limit + 1;
    server.route("/announced-over", lying);
    server.route("/empty", body({}));

    EXPECT_FALSE(get(QStringLiteral("/over"), limit));
    EXPECT_FALSE(get(QStringLiteral("/announced-over"), limit));
    const auto exact = get(QStringLiteral("/exact"), limit);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->body, QByteArray(limit, 'e'));
    EXPECT_EQ(exact->mimeType, QStringLiteral("text/html"));
    EXPECT_EQ(exact->charset, QStringLiteral("utf-8"));
    const auto cut = get(QStringLiteral("/unannounced"), limit);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->body, QByteArray(limit, 'u'));
    const auto empty = get(QStringLiteral("/empty"), limit);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->body.isEmpty());
    EXPECT_EQ(empty->status, 200);
}

TEST_F(GuardedDownloadTest, onlySuccessfulResponsesCount)
{
    for (int status : { 304, 404, 500, 204 }) {
        auto reply = body(status == 304 || status == 204 ? QByteArray() : QByteArray("error page"));
        reply.status = status;
        server.route("/status", reply);
        const auto result = get(QStringLiteral("/status"), 1000);
        EXPECT_EQ(result.has_value(), status == 204) << status;
    }
}

TEST_F(GuardedDownloadTest, sendsTheUserAgentAndAcceptAndNoCookies)
{
    auto first = body("one");
    first.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "session=secret; Path=/"));
    server.route("/one", first);
    server.route("/two", body("two"));
    ASSERT_TRUE(get(QStringLiteral("/one"), 100));
    ASSERT_TRUE(get(QStringLiteral("/two"), 100));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).headers.value("user-agent"), GuardedDownload::userAgent);
    // A Linux desktop browser's shape, naming the program at its end.
    EXPECT_TRUE(GuardedDownload::userAgent.startsWith("Mozilla/5.0 (X11; Linux x86_64) "));
    EXPECT_TRUE(GuardedDownload::userAgent.endsWith(" Velmo"));
    EXPECT_EQ(requests.at(0).headers.value("accept"), QByteArray("text/html"));
    EXPECT_FALSE(requests.at(1).headers.contains("cookie"));
}

TEST_F(GuardedDownloadTest, followsAdmittedRedirectsToTheirEnd)
{
    server.route("/start", redirect("/middle", 301));
    server.route("/middle", redirect(here() + "/end", 307));
    server.route("/end", body("arrived"));
    const auto result = get(QStringLiteral("/start"), 100);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, QByteArray("arrived"));
    EXPECT_EQ(result->url, QUrl(server.url(QStringLiteral("/end"))));
}

TEST_F(GuardedDownloadTest, refusedRedirectsEndTheDownload)
{
    const QByteArray port = QByteArray::number(server.port());
    const struct {
        const char* name;
        QByteArray location;
    } cases[] = {
        { "another loopback address", "http://127.0.0.2:" + port + "/target" },
        { "another port", "http://127.0.0.1:8080/target" },
        { "a local name", "http://printer.local:" + port + "/target" },
        { "loopback by name", "http://localhost:" + port + "/target" },
        { "a private address", "http://192.168.1.1/target" },
        { "another scheme", "ftp://example.com/target" },
        { "a file", "file:///etc/passwd" },
        { "user info", "http://user:secret@127.0.0.1:" + port + "/target" },
        { "IPv6 loopback", "http://[::1]:" + port + "/target" },
    };
    server.route("/target", body("must not be reached"));
    for (const auto& c : cases) {
        server.route("/hop", redirect(c.location));
        EXPECT_FALSE(get(QStringLiteral("/hop"), 100)) << c.name;
    }
    EXPECT_EQ(server.count("/target"), 0);
    EXPECT_EQ(resolver->allCalls(), 0); // refused by the URL test alone
}

TEST_F(GuardedDownloadTest, aRebindingNameIsNeverContactedAtItsSecondAnswer)
{
    // The name answers a public address to the test and loopback to anyone who asks again.
    resolver->answer(
        QStringLiteral("rebind.example"), { { QStringLiteral("93.184.216.34") }, { QStringLiteral("127.0.0.1") } });
    server.route("/hop", redirect("http://rebind.example:" + QByteArray::number(server.port()) + "/secret"));
    server.route("/secret", body("private"));
    const auto result = get(QStringLiteral("/hop"), 100);
    EXPECT_FALSE(result && result->body == QByteArray("private"));
    EXPECT_EQ(server.count("/secret"), 0);
    EXPECT_EQ(resolver->calls(QStringLiteral("rebind.example")), 1);
}

TEST_F(GuardedDownloadTest, aNameResolvingToAnyRefusedAddressIsNotContacted)
{
    resolver->answer(
        QStringLiteral("mixed.example"), { { QStringLiteral("93.184.216.34"), QStringLiteral("10.0.0.1") } });
    server.route("/hop", redirect("http://mixed.example:" + QByteArray::number(server.port()) + "/target"));
    EXPECT_FALSE(get(QStringLiteral("/hop"), 100));
    EXPECT_EQ(resolver->calls(QStringLiteral("mixed.example")), 1);
}

TEST_F(GuardedDownloadTest, aRedirectLoopStopsAfterTenHops)
{
    server.route("/loop", redirect("/loop"));
    EXPECT_FALSE(get(QStringLiteral("/loop"), 100));
    EXPECT_EQ(server.count("/loop"), 11);

    // A chain of exactly ten redirects still arrives.
    for (int i = 0; i < 10; ++i)
        server.route("/chain" + QByteArray::number(i), redirect("/chain" + QByteArray::number(i + 1)));
    server.route("/chain10", body("end"));
    const auto result = get(QStringLiteral("/chain0"), 100);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, QByteArray("end"));
}

TEST_F(GuardedDownloadTest, aGzipBombStopsAtTheLimitOfDecodedBytes)
{
    auto bomb = body(gzipOfZeros(64LL * 1024 * 1024));
    bomb.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
    server.route("/bomb", bomb);
    const auto result = get(QStringLiteral("/bomb"), 65'536);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, QByteArray(65'536, '\0'));
}

TEST_F(GuardedDownloadTest, idleAndTotalLimitsEndSlowServers)
{
    GuardedDownload::Limits limits;
    limits.idle = std::chrono::milliseconds(300);
    limits.total = std::chrono::milliseconds(1200);

    auto stalled = body("late");
    stalled.stallBeforeBody = std::chrono::seconds(20);
    server.route("/stalled", stalled);
    auto trickling = body("x");
    trickling.trickle = std::chrono::milliseconds(40);
    trickling.endless = true;
    server.route("/trickle", trickling);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(get(QStringLiteral("/stalled"), 1000, limits));
    EXPECT_FALSE(get(QStringLiteral("/trickle"), 1'000'000, limits));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(GuardedDownloadTest, theTimeBudgetCoversNameResolution)
{
    // A resolver slower than the whole budget: the download ends at the budget, not at the resolution limit.
    resolver->hang(QStringLiteral("slow.example"));
    server.route("/hop", redirect("http://slow.example:" + QByteArray::number(server.port()) + "/page"));
    GuardedDownload::Limits limits;
    limits.total = std::chrono::milliseconds(400);
    limits.resolve = std::chrono::seconds(30);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(get(QStringLiteral("/hop"), 100, limits));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    resolver->release();
}

TEST_F(GuardedDownloadTest, aServerThatClosesMidHeaderGivesNothing)
{
    LoopbackHttpServer::Reply broken;
    broken.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/ht";
    server.route("/broken", broken);
    EXPECT_FALSE(get(QStringLiteral("/broken"), 100));
}

TEST_F(GuardedDownloadTest, theProgramsPolicyRefusesTheLoopbackServer)
{
    HostVetting programVetting(resolver, std::make_shared<AddressPolicy>());
    server.route("/page", body("page"));
    EXPECT_FALSE(GuardedDownload(programVetting).download(QUrl(server.url(QStringLiteral("/page"))), 100, "*/*"));
    EXPECT_FALSE(GuardedDownload(programVetting).download(QUrl(QStringLiteral("http://127.0.0.1/page")), 100, "*/*"));
    EXPECT_EQ(server.requests().size(), 0);
}
