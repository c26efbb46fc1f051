// The test build of the program (its link fetches may reach this test's loopback server, through the program's
// test seam) given a copied link: with link previews on, the link's card gets the page's title, picture and
// icon; with them off, the server never hears from the program.
#include "ProgramHome.h"
#include "platform/x11/JsonSettingsStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrivateXServer.h"
#include "support/TestPrograms.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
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

class LinkPreviewsProgramX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isValid());
        ASSERT_TRUE(makeProgramHome(home));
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
    void TearDown() override { endProcesses({ &velmo }); }

    void start(bool previews, const QString& look = QStringLiteral("light"))
    {
        {
            JsonSettingsStore settings(home.filePath(QStringLiteral("config/Velmo")));
            settings.setValue(QStringLiteral("captureEnabled"), true);
            settings.setValue(QStringLiteral("onboardingVersion"), 1.0);
            settings.setValue(QStringLiteral("linkPreviews"), previews);
            settings.setValue(QStringLiteral("appearance"), look);
            // A first launch would move the appearance to the night look once.
            settings.setValue(QStringLiteral("midnightDesignVersion"), 2.0);
            settings.setValue(QStringLiteral("nightGlassIntroduced"), true);
        }
        m_log.clear();
        velmo.setProcessEnvironment(programEnvironment(x.environment(), home));
        velmo.start(linkPreviewsSeamedProgram, { QStringLiteral("--login") });
        ASSERT_TRUE(velmo.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("launched; hot key")); }, 20000))
            << log().toStdString();
    }
    QString log()
    {
        m_log += QString::fromUtf8(velmo.readAllStandardError());
        return m_log;
    }
    QString historyFile() const { return home.filePath(QStringLiteral("data/Velmo/history.sqlite")); }
    void copyLink()
    {
        const QString link = server.url(QStringLiteral("/page"));
        ASSERT_TRUE(x.copy(link));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return historyRows(historyFile(), "SELECT kind || ' ' || preview FROM clips ORDER BY copied DESC")
                           .value(0)
                    == QStringLiteral("link ") + link;
            },
            15000))
            << log().toStdString();
    }
    void showShelfAndGrab(const QString& name)
    {
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("alt+shift+space") }));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !x.output(QStringLiteral("xdotool"),
                             { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QStringLiteral("Clipboard History") })
                            .isEmpty();
            },
            15000));
        QTest::qWait(1500); // the card's picture loads and fades in
        QDir().mkpath(QStringLiteral(VELMO_BINARY_DIR "/screenshots"));
        x.run(screenGrabberPath(), { QStringLiteral(VELMO_BINARY_DIR "/screenshots/") + name });
    }

    PrivateXServer x;
    TempDir home;
    LoopbackHttpServer server;
    QProcess velmo;
    QString m_log;
};

} // namespace

TEST_F(LinkPreviewsProgramX11Test, withLinkPreviewsOnTheCardGetsTheTitleAndPicture)
{
    start(true);
    copyLink();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return historyRows(historyFile(),
                       "SELECT title || ' | ' || site || ' | ' || ok || ' | ' || hex(substr(image, 1, 3)) || ' | ' "
                       "|| hex(substr(icon, 1, 4)) FROM link_meta")
                       .value(0)
                == QStringLiteral("Harbour lights at dusk | Loopback Journal | 1 | FFD8FF | 89504E47");
        },
        30000))
        << historyRows(historyFile(), "SELECT title || ' ' || ok FROM link_meta").join(u'\n').toStdString() << "\n"
        << log().toStdString();
    EXPECT_EQ(server.count("/page"), 1);
    EXPECT_EQ(server.count("/lead.png"), 1);
    EXPECT_EQ(server.count("/favicon.ico"), 1);

    // The card as the user sees it, in each look.
    for (const char* look : { "light", "dark", "night" }) {
        endProcesses({ &velmo });
        start(true, QString::fromLatin1(look));
        showShelfAndGrab(QStringLiteral("link-card-%1.png").arg(QString::fromLatin1(look)));
    }
    // Stored metadata is not fetched again.
    EXPECT_EQ(server.count("/page"), 1);
}

TEST_F(LinkPreviewsProgramX11Test, withLinkPreviewsOffNothingIsFetched)
{
    start(false);
    copyLink();
    // The card asks for the link's metadata when the shelf shows it: still nothing is fetched.
    showShelfAndGrab(QStringLiteral("link-card-previews-off.png"));
    QTest::qWait(1500);
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_EQ(historyRows(historyFile(), "SELECT count(*) FROM link_meta").value(0), QStringLiteral("0"));
}
