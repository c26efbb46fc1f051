// The web helper's proxy, driven by hand as the engine drives it: plain requests and tunnels reach a vetted
// address; a name that resolves to a refused address, a refused port or host text, and a malformed request
// never reach anything.
#include "web/FilteringProxy.h"
#include "WebTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackSocket.h"
#include "support/LoopbackTestPolicy.h"
#include "web/HostVetting.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace velmo;
using namespace velmo::test;

namespace {

// Sends `request` to the proxy (and `then` after the proxy's first answer), and reads until the proxy closes or
// two seconds pass.
QByteArray filteringProxyExchange(quint16 port, const QByteArray& request, const QByteArray& then = {})
{
    const int fd = connectToLoopback(port);
    if (fd < 0)
        return {};
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    QByteArray answer;
    bool sentMore = then.isEmpty();
    for (;;) {
        pollfd wanted { fd, POLLIN, 0 };
        if (::poll(&wanted, 1, 2000) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, n);
        if (!sentMore && answer.contains("\r\n\r\n")) {
            ::send(fd, then.constData(), size_t(then.size()), MSG_NOSIGNAL);
            sentMore = true;
        }
    }
    ::close(fd);
    return answer;
}

// The request with the proxy's credentials after its first line, as the engine sends it once challenged.
QByteArray filteringProxyAuthorized(const FilteringProxy& proxy, const QByteArray& request)
{
    const QByteArray value = (proxy.credentials().user + u':' + proxy.credentials().password).toUtf8().toBase64();
    const qsizetype lineEnd = request.indexOf("\r\n");
    return request.left(lineEnd + 2) + "Proxy-Authorization: Basic " + value + "\r\n" + request.mid(lineEnd + 2);
}

struct FilteringProxyTest : ::testing::Test {
    FilteringProxyTest()
    {
        resolver->answer(QStringLiteral("good.example"), { { QStringLiteral("127.0.0.1") } });
        resolver->answer(QStringLiteral("sneaky.example"), { { QStringLiteral("127.0.0.2") } });
        LoopbackHttpServer::Reply page;
        page.body = "hello";
        server.route("/page", page);
        port = proxy.start();
    }

    LoopbackHttpServer server;
    std::shared_ptr<ScriptedResolver> resolver = std::make_shared<ScriptedResolver>();
    HostVetting vetting { resolver, std::make_shared<LoopbackTestPolicy>(std::nullopt) };
    FilteringProxy proxy { vetting };
    quint16 port = 0;
};

} // namespace

TEST_F(FilteringProxyTest, PlainRequestsAndTunnelsReachTheVettedAddressOnly)
{
    ASSERT_NE(port, 0);
    const QByteArray target = "good.example:" + QByteArray::number(server.port());
    const QByteArray plain = filteringProxyExchange(port,
        filteringProxyAuthorized(proxy,
            "GET http://" + target + "/page HTTP/1.1\r\nHost: " + target + "\r\nProxy-Connection: keep-alive\r\n\r\n"));
    EXPECT_TRUE(plain.startsWith("HTTP/1.1 200")) << plain.constData();
    EXPECT_TRUE(plain.endsWith("hello"));
    ASSERT_EQ(server.count("/page"), 1);
    EXPECT_FALSE(server.requests().at(0).headers.contains("proxy-connection"));
    EXPECT_FALSE(server.requests().at(0).headers.contains("proxy-authorization")) << "the secret stays here";

    const QByteArray tunnel = filteringProxyExchange(port,
        filteringProxyAuthorized(proxy, "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n"),
        "GET /page HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
    EXPECT_TRUE(tunnel.startsWith("HTTP/1.1 200 Connection established")) << tunnel.constData();
    EXPECT_TRUE(tunnel.endsWith("hello"));
    EXPECT_EQ(server.count("/page"), 2);
    EXPECT_EQ(proxy.connected(), 2);
}

TEST_F(FilteringProxyTest, RefusedNamesHostsPortsAndMalformedRequestsReachNothing)
{
    LoopbackHttpServer refused(0x7f000002);
    LoopbackHttpServer::Reply page;
    page.body = "secret";
    refused.route("/page", page);
    const QByteArray sneaky = "sneaky.example:" + QByteArray::number(refused.port());
    const QByteArray portOnly = QByteArray::number(server.port());
    struct Case {
        QByteArray request;
        const char* status;
    };
    const Case cases[] = {
        { "GET http://" + sneaky + "/page HTTP/1.1\r\n\r\n", "HTTP/1.1 403" },
        { "CONNECT " + sneaky + " HTTP/1.1\r\n\r\n", "HTTP/1.1 403" },
        { "CONNECT localhost:" + portOnly + " HTTP/1.1\r\n\r\n", "HTTP/1.1 403" },
        { "GET http://127.0.0.2:" + QByteArray::number(refused.port()) + "/page HTTP/1.1\r\n\r\n", "HTTP/1.1 403" },
        { "GET http://unknown.example:" + portOnly + "/page HTTP/1.1\r\n\r\n", "HTTP/1.1 403" },
        { "GET ftp://good.example/page HTTP/1.1\r\n\r\n", "HTTP/1.1 400" },
        { "GET /page HTTP/1.1\r\n\r\n", "HTTP/1.1 400" },
        { "NONSENSE\r\n\r\n", "HTTP/1.1 400" },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(filteringProxyExchange(port, filteringProxyAuthorized(proxy, c.request)).startsWith(c.status))
            << c.request.constData();
    }
    EXPECT_TRUE(refused.requests().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(proxy.connected(), 0);
}

// Another local program that finds the port learns nothing of the way out: without the secret of this start
// every request is challenged and reaches nothing, whatever it names.
// Other local programs that connect and send no head, or a head that never ends, hold none of the engine's
// slots: the engine's request is served at once, and they are dropped after the head limit.
TEST_F(FilteringProxyTest, IdleConnectionsWithoutTheSecretHoldNoSlot)
{
    ASSERT_NE(port, 0);
    std::vector<int> idle;
    for (int i = 0; i < 60; ++i) {
        const int fd = connectToLoopback(port);
        ASSERT_GE(fd, 0);
        if (i % 2)
            ::send(fd, "GET http://good.example/ HTTP/1.1\r\n", 35, MSG_NOSIGNAL);
        idle.push_back(fd);
    }
    const QByteArray target = "good.example:" + QByteArray::number(server.port());
    const QByteArray plain = filteringProxyExchange(port,
        filteringProxyAuthorized(proxy, "GET http://" + target + "/page HTTP/1.1\r\nHost: " + target + "\r\n\r\n"));
    EXPECT_TRUE(plain.startsWith("HTTP/1.1 200")) << plain.constData();
    EXPECT_TRUE(plain.endsWith("hello"));
    int dropped = 0;
    for (const int fd : idle) {
        pollfd wanted { fd, POLLIN, 0 };
        char byte = 0;
        if (::poll(&wanted, 1, int(FilteringProxy::headLimit.count()) + 5000) == 1 && ::recv(fd, &byte, 1, 0) <= 0)
            ++dropped;
        ::close(fd);
    }
    EXPECT_EQ(dropped, 60) << "a connection without a head outlived the limit";
}

TEST_F(FilteringProxyTest, AClientWithoutTheSecretIsChallengedAndReachesNothing)
{
    ASSERT_NE(port, 0);
    EXPECT_EQ(proxy.credentials().password.size(), 32);
    const QByteArray target = "good.example:" + QByteArray::number(server.port());
    const QByteArray wrong = QByteArray("velmo-web:guess").toBase64();
    const QByteArray requests[] = {
        "GET http://" + target + "/page HTTP/1.1\r\nHost: " + target + "\r\n\r\n",
        "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n",
        "GET http://" + target + "/page HTTP/1.1\r\nProxy-Authorization: Basic " + wrong + "\r\n\r\n",
        "CONNECT " + target + " HTTP/1.1\r\nProxy-Authorization: Basic\r\n\r\n",
    };
    for (const QByteArray& request : requests) {
        const QByteArray answer = filteringProxyExchange(port, request, "GET /page HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 407")) << request.constData();
        EXPECT_TRUE(answer.contains("Proxy-Authenticate: Basic")) << request.constData();
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(proxy.connected(), 0);
    FilteringProxy other { vetting };
    EXPECT_NE(other.credentials().password, proxy.credentials().password) << "a secret of its own at each start";
}
