// The link metadata fetch against the test's loopback server, and the shrinking of pictures and icons:
// what makes a result usable, what is kept of an unusable one, where the icon comes from, and pictures that
// are huge, claim to be, or are broken.
#include "web/LinkFetch.h"
#include "WebTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackTestPolicy.h"
#include "support/PeakMemory.h"
#include "support/TestImages.h"
#include "web/GuardedDownload.h"
#include "web/HostVetting.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class LinkFetchTest : public ::testing::Test {
protected:
    LinkFetchTest()
        : policy(std::make_shared<LoopbackTestPolicy>(server.port()))
        , resolver(std::make_shared<ScriptedResolver>())
        , vetting(resolver, policy)
        , download(vetting)
        , fetcher(*policy, download)
    {
    }

    void page(const QByteArray& path, const QString& head, const QByteArray& type = "text/html; charset=utf-8")
    {
        LoopbackHttpServer::Reply reply;
        reply.headers = { { "Content-Type", type } };
        reply.body = (QStringLiteral("<html><head>") + head + QStringLiteral("</head><body></body></html>")).toUtf8();
        server.route(path, reply);
    }
    void picture(const QByteArray& path, const QByteArray& bytes, const QByteArray& type = "image/png")
    {
        LoopbackHttpServer::Reply reply;
        reply.headers = { { "Content-Type", type } };
        reply.body = bytes;
        server.route(path, reply);
    }
    LinkMeta fetch(const QString& path) { return fetcher.fetch(QUrl(server.url(path))); }
    QString at(const QString& path) const { return server.url(path); }

    LoopbackHttpServer server;
    std::shared_ptr<LoopbackTestPolicy> policy;
    std::shared_ptr<ScriptedResolver> resolver;
    HostVetting vetting;
    GuardedDownload download;
    LinkFetch fetcher;
};

QSize linkFetchSizeOf(const QByteArray& bytes, QByteArray* format = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (format)
        *format = reader.format();
    return reader.size();
}

QByteArray linkFetchJpegOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 90, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace

TEST_F(LinkFetchTest, whatMakesAResultUsable)
{
    page("/title-only", QStringLiteral("<title>Only a title</title>"));
    page("/picture-only",
        QStringLiteral("<meta property=\"og:image\" content=\"%1\">").arg(at(QStringLiteral("/lead.png"))));
    page("/neither",
        QStringLiteral("<meta name=\"description\" content=\"A description\"><meta property=\"og:site_name\" "
                       "content=\"Site\"><link rel=\"icon\" href=\"/i.png\">"));
    page("/picture-missing", QStringLiteral("<meta property=\"og:image\" content=\"/gone.png\">"));
    picture("/lead.png", pngOf(1200, 600));
    picture("/i.png", pngOf(32, 32));

    const LinkMeta titleOnly = fetch(QStringLiteral("/title-only"));
    EXPECT_TRUE(titleOnly.ok);
    EXPECT_EQ(titleOnly.title, QStringLiteral("Only a title"));
    EXPECT_FALSE(titleOnly.image);

    const LinkMeta pictureOnly = fetch(QStringLiteral("/picture-only"));
    EXPECT_TRUE(pictureOnly.ok);
    EXPECT_TRUE(pictureOnly.title.isEmpty());
    ASSERT_TRUE(pictureOnly.image);
    EXPECT_EQ(linkFetchSizeOf(*pictureOnly.image), QSize(720, 360));

    const LinkMeta neither = fetch(QStringLiteral("/neither"));
    EXPECT_FALSE(neither.ok);
    EXPECT_EQ(neither.summary, QStringLiteral("A description"));
    EXPECT_EQ(neither.site, QStringLiteral("Site"));
    ASSERT_TRUE(neither.icon);
    EXPECT_EQ(linkFetchSizeOf(*neither.icon), QSize(32, 32));

    const LinkMeta missing = fetch(QStringLiteral("/picture-missing"));
    EXPECT_TRUE(missing.ok);
    EXPECT_FALSE(missing.image);
}

TEST_F(LinkFetchTest, onlyWebPagesAreRead)
{
    page("/doc.pdf", QStringLiteral("<title>Looks like a page</title>"), "application/pdf");
    page("/notes.txt", QStringLiteral("<title>Looks like a page</title>"), "text/plain");
    page("/untyped", QStringLiteral("<title>Looks like a page</title>"), "");
    for (const char* path : { "/doc.pdf", "/notes.txt", "/untyped" })
        EXPECT_EQ(fetch(QString::fromLatin1(path)), LinkMeta {}) << path;
    EXPECT_EQ(server.count("/favicon.ico"), 0); // nothing more is fetched for a page that is none
}

TEST_F(LinkFetchTest, refusedLinksCostNoNetworkAccess)
{
    for (const char* url : { "http://192.168.1.1/", "http://nas.local/", "http://example.com:8080/",
             "ftp://example.com/", "mailto:someone@example.com", "http://user:pass@127.0.0.1/" })
        EXPECT_EQ(fetcher.fetch(QUrl(QString::fromLatin1(url))), LinkMeta {}) << url;
    EXPECT_EQ(resolver->allCalls(), 0);
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(LinkFetchTest, theIconComesFromTheFinalPagesRootWhenThePageNamesNone)
{
    LoopbackHttpServer::Reply moved;
    moved.status = 301;
    moved.headers = { { "Location", "/deep/page.html" } };
    server.route("/start", moved);
    page("/deep/page.html", QStringLiteral("<title>Deep</title>"));
    picture("/favicon.ico", pngOf(512, 512));
    const LinkMeta meta = fetch(QStringLiteral("/start"));
    EXPECT_TRUE(meta.ok);
    ASSERT_TRUE(meta.icon);
    QByteArray format;
    EXPECT_EQ(linkFetchSizeOf(*meta.icon, &format), QSize(96, 96));
    EXPECT_EQ(format, QByteArray("png"));
    EXPECT_EQ(server.count("/favicon.ico"), 1);
}

TEST_F(LinkFetchTest, svgIconsAreNeverFetched)
{
    page("/page", QStringLiteral("<title>T</title><link rel=\"icon\" sizes=\"512x512\" href=\"/icon.svg\">"));
    picture("/icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml");
    picture("/favicon.ico", pngOf(16, 16));
    const LinkMeta meta = fetch(QStringLiteral("/page"));
    EXPECT_TRUE(meta.icon);
    EXPECT_EQ(server.count("/icon.svg"), 0);
    EXPECT_EQ(server.count("/favicon.ico"), 1);

    // SVG served under another name is not drawn either.
    picture("/favicon.ico", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"/>", "image/svg+xml");
    EXPECT_FALSE(fetch(QStringLiteral("/page")).icon);
}

TEST_F(LinkFetchTest, aNamedHostIsReachedAtItsVettedAddressAndNamedWithoutWww)
{
    // The name exists only in the test's resolver: reaching it proves the connection used the vetted address.
    resolver->answer(QStringLiteral("www.shop.example"), { { QStringLiteral("127.0.0.1") } });
    page("/item", QStringLiteral("<title>Item</title>"));
    const LinkMeta meta = fetcher.fetch(QUrl(QStringLiteral("http://www.shop.example:%1/item").arg(server.port())));
    EXPECT_TRUE(meta.ok);
    EXPECT_EQ(meta.site, QStringLiteral("shop.example"));
    EXPECT_EQ(resolver->calls(QStringLiteral("www.shop.example")), 2); // the page, then its favicon
}

TEST(LinkFetchDownscaleTest, picturesAndIconsAreShrunkAndEncoded)
{
    QByteArray format;
    const auto photo = LinkFetch::downscale(linkFetchJpegOf(3000, 2000), 720, LinkFetch::Encoding::jpeg);
    ASSERT_TRUE(photo);
    EXPECT_EQ(linkFetchSizeOf(*photo, &format), QSize(720, 480));
    EXPECT_EQ(format, QByteArray("jpeg"));

    const auto icon = LinkFetch::downscale(pngOf(512, 512), 96, LinkFetch::Encoding::png);
    ASSERT_TRUE(icon);
    EXPECT_EQ(linkFetchSizeOf(*icon, &format), QSize(96, 96));
    EXPECT_EQ(format, QByteArray("png"));

    // Small pictures keep their size.
    const auto small = LinkFetch::downscale(pngOf(40, 20), 96, LinkFetch::Encoding::png);
    ASSERT_TRUE(small);
    EXPECT_EQ(linkFetchSizeOf(*small), QSize(40, 20));
}

TEST(LinkFetchDownscaleTest, brokenAndForeignDataGiveNoPicture)
{
    const QByteArray png = pngOf(300, 200);
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        { "empty", {} },
        { "text", "not a picture at all" },
        { "truncated PNG", png.left(png.size() / 2) },
        { "PNG header only", png.left(40) },
        { "truncated JPEG", linkFetchJpegOf(300, 200).left(100) },
        { "SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>" },
        { "zero-sized PNG", hugeGreyPng(0, 10) },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(LinkFetch::downscale(c.data, 96, LinkFetch::Encoding::png)) << c.name;
}

TEST(LinkFetchDownscaleTest, aPictureClaimingTooManyPixelsIsRefusedBeforeAnyAllocation)
{
    // 108 million pixels, valid and small on the wire: decoding it would take over 100 MB.
    const QByteArray huge = hugeGreyPng(12'000, 9'000);
    ASSERT_LT(huge.size(), LinkFetch::pictureLimit);
    const auto growth = peakGrowthInChildKiB([&] {
        if (LinkFetch::downscale(huge, 720, LinkFetch::Encoding::jpeg))
            ::_exit(2);
    });
    ASSERT_TRUE(growth.has_value()) << "the picture was taken, or the child did not finish";
    EXPECT_LT(*growth, 16 * 1024) << "peak memory rose by " << *growth << " KiB";

    // Ancillary chunks that claim far more than the file holds are refused by the structural check.
    expectClaimingPicturesRefused(
        [](const QString& path) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return 0;
            return LinkFetch::downscale(file.readAll(), 96, LinkFetch::Encoding::png) ? 1 : 0;
        },
        1);
}
