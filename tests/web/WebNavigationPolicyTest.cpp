// The rules of the web views of copied links: the text rules against local and private addresses, where
// navigations of a snapshot and of a live page may go, which requests the engine may make, and the picture a
// snapshot becomes.
#include "web/WebNavigationPolicy.h"
#include "web/AddressPolicy.h"
#include "web/SnapshotPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

using WebPolicyDecision = WebNavigationPolicy::Decision;
using WebPolicyFrame = WebNavigationPolicy::Frame;
using WebPolicyKind = WebNavigationPolicy::Kind;

} // namespace

TEST(WebNavigationRulesTest, RefuseLocalPrivateAndUserInformationAddressesByText)
{
    EXPECT_EQ(WebNavigationPolicy::blockedHostPatterns().size(), 32);
    struct Case {
        const char* url;
        bool blocked;
    };
    const Case cases[] = {
        { "http://localhost:8080/x", true },
        { "http://localhost/", true },
        { "https://127.0.0.1/", true },
        { "https://192.168.1.20/img.png", true },
        { "http://[::1]/", true },
        { "http://printer/status", true },
        { "file:///etc/passwd", true },
        { "http://nas.local./", true },
        { "http://nas.local/", true },
        { "http://localhost./", true },
        { "http://box.home.arpa/", true },
        { "http://10.example.com/", true }, // the rules read text, not addresses
        { "http://100.64.1.1/", true },
        { "http://100.127.0.1/", true },
        { "http://172.16.0.1/", true },
        { "http://172.31.0.1/", true },
        { "https://user:secret@example.com/", true },
        { "https://user@example.com/", true },
        { "HTTPS://LOCALHOST/", true },
        { "https://example.com/", false },
        { "https://www.example.org/a/b?c=d", false },
        { "http://100.128.0.1/", false },
        { "http://172.32.0.1/", false },
        { "https://example.com/path@with-at", false },
        { "data:text/html,hi", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebNavigationPolicy::isBlockedByRules(QUrl(QString::fromLatin1(c.url))), c.blocked) << c.url;
}

TEST(WebNavigationMatrixTest, SnapshotAndLivePageDecideByFrameKindAndScheme)
{
    AddressPolicy policy;
    struct Case {
        const char* url;
        WebPolicyFrame frame;
        WebPolicyKind kind;
        WebPolicyDecision snapshot;
        WebPolicyDecision live;
    };
    using D = WebPolicyDecision;
    using F = WebPolicyFrame;
    using K = WebPolicyKind;
    const Case cases[] = {
        // main frame
        { "https://example.com/next", F::main, K::linkClick, D::allow, D::openInBrowser },
        { "http://example.com/next", F::main, K::other, D::allow, D::allow },
        { "mailto:someone@example.com", F::main, K::linkClick, D::cancel, D::cancel },
        { "https://127.0.0.1/", F::main, K::other, D::cancel, D::cancel },
        // A clicked link opens in the browser only when it names a public host, at any port.
        { "https://127.0.0.1/", F::main, K::linkClick, D::cancel, D::cancel },
        { "http://192.168.1.1/admin", F::main, K::linkClick, D::cancel, D::cancel },
        { "http://printer.local/", F::main, K::linkClick, D::cancel, D::cancel },
        { "http://[::1]:8080/", F::main, K::linkClick, D::cancel, D::cancel },
        { "https://example.com:8443/shop", F::main, K::linkClick, D::cancel, D::openInBrowser },
        { "https://example.com:8080/", F::main, K::other, D::cancel, D::cancel },
        { "javascript:alert(1)", F::main, K::other, D::cancel, D::cancel },
        { "ftp://example.com/", F::main, K::linkClick, D::cancel, D::cancel },
        // sub-frame
        { "https://example.com/frame", F::sub, K::linkClick, D::allow, D::allow },
        { "https://example.com/frame", F::sub, K::other, D::allow, D::allow },
        { "about:blank", F::sub, K::other, D::allow, D::allow },
        { "data:text/html,x", F::sub, K::other, D::allow, D::allow },
        { "blob:https://example.com/1", F::sub, K::other, D::allow, D::allow },
        { "javascript:alert(1)", F::sub, K::other, D::cancel, D::cancel },
        { "file:///etc/passwd", F::sub, K::other, D::cancel, D::cancel },
        { "ftp://example.com/", F::sub, K::linkClick, D::cancel, D::cancel },
        // no target frame (a new window)
        { "https://example.com/popup", F::none, K::linkClick, D::allow, D::openInBrowser },
        { "https://example.com/popup", F::none, K::other, D::allow, D::allow },
        { "mailto:someone@example.com", F::none, K::linkClick, D::cancel, D::cancel },
        { "file:///etc/passwd", F::none, K::other, D::cancel, D::cancel },
        // no URL, no scheme
        { "", F::main, K::other, D::cancel, D::cancel },
        { "relative/path", F::sub, K::linkClick, D::cancel, D::cancel },
    };
    for (const Case& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(WebNavigationPolicy::snapshotAction(policy, url, c.frame), c.snapshot) << c.url;
        EXPECT_EQ(WebNavigationPolicy::livePageAction(policy, url, c.frame, c.kind), c.live) << c.url;
    }
}

TEST(WebNavigationRequestTest, EveryRequestPassesTheRulesAndTheAddressText)
{
    AddressPolicy policy;
    struct Case {
        const char* url;
        bool admitted;
    };
    const Case cases[] = {
        { "https://cdn.example.com/app.js", true },
        { "wss://chat.example.com/socket", true },
        { "data:image/png;base64,AAAA", true },
        { "https://192.168.0.1/track.gif", false },
        { "https://example.com:8443/", false },
        { "ws://localhost/", false },
        { "ftp://example.com/", false },
        { "file:///etc/hosts", false },
        { "https://user@example.com/", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebNavigationPolicy::admitsRequest(policy, QUrl(QString::fromLatin1(c.url))), c.admitted) << c.url;
    EXPECT_TRUE(WebNavigationPolicy::userAgent().startsWith(QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) ")));
    EXPECT_FALSE(WebNavigationPolicy::userAgent().contains(QStringLiteral("Mac")));
}

TEST(SnapshotPictureTest, FlatPagesGiveNoPictureAndOthersAJpeg720Wide)
{
    QImage white(1280, 800, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_FALSE(SnapshotPicture::jpeg(white));
    QImage nearlyFlat = white;
    nearlyFlat.fill(QColor(250, 250, 250)); // 3 × 5/255 < 0.06
    nearlyFlat.setPixelColor(0, 0, Qt::white);
    EXPECT_TRUE(SnapshotPicture::isBlank(nearlyFlat));
    EXPECT_FALSE(SnapshotPicture::jpeg(QImage()));

    QImage page(1440, 900, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.fillRect(QRect(0, 0, 1440, 120), QColor(30, 40, 90));
    painter.end();
    const auto jpeg = SnapshotPicture::jpeg(page);
    ASSERT_TRUE(jpeg);
    QBuffer buffer(const_cast<QByteArray*>(&*jpeg));
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage decoded = reader.read();
    EXPECT_EQ(decoded.size(), QSize(720, 450));
    EXPECT_LT(qAbs(decoded.pixelColor(360, 20).blue() - 90), 12);
    EXPECT_GT(decoded.pixelColor(360, 300).red(), 240);
}
