// The test build of the program (its link fetches may reach this test's loopback server, through the program's
// test seam) given a copied link: with link previews on, the link's card gets the page's title, picture and
// icon; with them off, the server never hears from the program.
#include "support/LoopbackHttpServer.h"
#include "support/ProgramTest.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

const QString linkPreviewsSeamedProgram = QStringLiteral(VELMO_BINARY_DIR "/tests/shell/velmo_seamed");

QByteArray linkPreviewsPng(QSize size, bool picture)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, picture ? QColor(250, 140, 60) : QColor(40, 90, 220));
    gradient.setColorAt(1, picture ? QColor(120, 40, 160) : QColor(30, 200, 160));
    painter.fillRect(image.rect(), gradient);
    if (picture) {
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(size.width() / 3, size.height() / 2), size.height() / 4, size.height() / 4);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A pixel of the lead picture's orange corner.
bool linkPreviewsOrange(QRgb c) { return qRed(c) >= 215 && qGreen(c) >= 95 && qGreen(c) <= 170 && qBlue(c) <= 110; }
int linkPreviewsOrangePixels(const QImage& screen)
{
    int found = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            found += linkPreviewsOrange(screen.pixel(x, y));
    return found;
}
QRect linkPreviewsOrangeBox(const QImage& screen)
{
    QRect box;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (linkPreviewsOrange(screen.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

class LinkPreviewsProgramX11Test : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        LoopbackHttpServer::Reply page;
        page.headers = { { "Content-Type", "text/html; charset=utf-8" } };
        page.body = "<html><head><title>Fallback</title>"
                    "<meta property=\"og:title\" content=\"Harbour lights at dusk\">"
                    "<meta property=\"og:site_name\" content=\"Loopback Journal\">"
                    "<meta property=\"og:image\" content=\"/lead.png\"></head><body>text</body></html>";
        server.route("/page", page);
        LoopbackHttpServer::Reply lead;
        lead.headers = { { "Content-Type", "image/png" } };
        lead.body = linkPreviewsPng(QSize(1200, 630), true);
        server.route("/lead.png", lead);
        LoopbackHttpServer::Reply icon;
        icon.headers = { { "Content-Type", "image/png" } };
        icon.body = linkPreviewsPng(QSize(64, 64), false);
        server.route("/favicon.ico", icon);
    }

    void start(bool previews, const QString& look = QStringLiteral("light"))
    {
        program.usualSettings();
        program.setting(QStringLiteral("linkPreviews"), previews);
        program.keepLook(look);
        ASSERT_TRUE(program.launch(ProgramLaunch().with({ QStringLiteral("--login") }).of(linkPreviewsSeamedProgram)));
    }
    void copyLink()
    {
        const QString link = server.url(QStringLiteral("/page"));
        ASSERT_TRUE(program.copyText(link));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return program.history("SELECT kind || ' ' || preview FROM clips ORDER BY copied DESC").value(0)
                    == QStringLiteral("link ") + link;
            },
            15000))
            << program.logText();
    }
    void showShelfAndGrab(const QString& name, bool withPicture)
    {
        ASSERT_TRUE(program.showShelf(QStringLiteral("alt+shift+space"), false));
        if (withPicture) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return linkPreviewsOrangePixels(program.screen()) >= 200; }, 15000))
                << "the card shows the page's picture";
        }
        // The card's picture (or, without one, the card's place) stands still.
        const QImage shown = program.screen();
        const QRect picture = withPicture ? linkPreviewsOrangeBox(shown) : program.frame(program.shelfWindow());
        ASSERT_TRUE(program.waitForStillScreen(picture)) << "the card's picture has faded in";
        program.grabScreen(name);
    }

    LoopbackHttpServer server;
};

} // namespace

TEST_F(LinkPreviewsProgramX11Test, withLinkPreviewsOnTheCardGetsTheTitleAndPicture)
{
    start(true);
    copyLink();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return program
                       .history("SELECT title || ' | ' || site || ' | ' || ok || ' | ' || hex(substr(image, 1, 3)) || "
                                "' | ' || hex(substr(icon, 1, 4)) FROM link_meta")
                       .value(0)
                == QStringLiteral("Harbour lights at dusk | Loopback Journal | 1 | FFD8FF | 89504E47");
        },
        30000))
        << program.history("SELECT title || ' ' || ok FROM link_meta").join(u'\n').toStdString() << "\n"
        << program.logText();
    EXPECT_EQ(server.count("/page"), 1);
    EXPECT_EQ(server.count("/lead.png"), 1);
    EXPECT_EQ(server.count("/favicon.ico"), 1);

    // The card as the user sees it, in each look.
    for (const char* look : { "light", "dark", "night" }) {
        SCOPED_TRACE(look);
        program.stop();
        start(true, QString::fromLatin1(look));
        showShelfAndGrab(QStringLiteral("link-card-%1.png").arg(QString::fromLatin1(look)), true);
    }
    // Stored metadata is not fetched again.
    EXPECT_EQ(server.count("/page"), 1);
}

TEST_F(LinkPreviewsProgramX11Test, withLinkPreviewsOffNothingIsFetched)
{
    start(false);
    copyLink();
    // The card asks for the link's metadata when the shelf shows it: still nothing is fetched.
    showShelfAndGrab(QStringLiteral("link-card-previews-off.png"), false);
    // The card's question goes through the history store, which answers in order: once a later copy is stored,
    // the card has had its answer and the fetch it would start has been started.
    ASSERT_TRUE(program.copyAndWait(QStringLiteral("a copy after the card was shown")));
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_EQ(program.history("SELECT count(*) FROM link_meta").value(0), QStringLiteral("0"));
}
