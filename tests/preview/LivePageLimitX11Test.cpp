// The live page of a link when its web helper stops answering, with a stand-in helper in every build (the sanitizer
// builds too) and with the real one where it is built (the web helper's tree builds this file into the live page's
// tests as well).
#include "preview/LivePageView.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackTestPolicy.h"
#include "support/TestPrograms.h"
#include "web/WebHelperClient.h"

#include <QCborMap>
#include <QCborValue>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// A helper stopped (SIGSTOP) while it loads the page shows nothing: after the load limit the live page falls
// back to its stored picture with its message, and the stopped helper is gone. With a stand-in helper in every
// build, and with the real one where it is built.
TEST(LivePageLimitTest, AStoppedHelperFallsBackToTheStoredPictureAfterTheLimit)
{
    QTemporaryDir dir;
    const QString standIn = dir.filePath(QStringLiteral("stand-in-helper"));
    QFile script(standIn);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec sleep 60\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList helpers { standIn };
    if (QFileInfo(seamedWebHelperPath()).isExecutable())
        helpers.append(seamedWebHelperPath());
    LoopbackHttpServer server;
    server.route("/page", LoopbackHttpServer::Reply::html("<!doctype html><body>Live page</body>"));
    for (const QString& program : helpers) {
        SCOPED_TRACE(program.toStdString());
        WebHelperClient helper({ program }, std::make_shared<LoopbackTestPolicy>(std::nullopt));
        WebHelperClient::Limits limits;
        limits.liveLoad = std::chrono::milliseconds(1500);
        helper.setLimits(limits);
        QWidget window;
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 720, 450);
        QImage picture(720, 450, QImage::Format_RGB32);
        picture.fill(QColor(200, 60, 30));
        LivePageView page(helper, QUrl(server.url(QStringLiteral("/page"))), picture, &window);
        page.setGeometry(window.rect());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const qint64 pid = helper.helperPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
        EXPECT_EQ(page.statusText(), QStringLiteral("Loading 127.0.0.1…"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.placeholderOpacity() == 1.0; }, 20'000)) << "still loading";
        EXPECT_EQ(page.statusText(), QStringLiteral("Couldn’t load the live page · showing the saved picture"));
        EXPECT_FALSE(page.revealed());
        EXPECT_FALSE(page.spinnerVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !helper.running(); }, 5'000)) << "the stopped helper was kept";
    }
}

// Escape in a live page closes the bubble, and with it the page, from inside the helper's own event; when a
// snapshot has outlived its limit meanwhile, the helper is replaced right then. The page goes, the helper is
// ended, and the next page starts a new one. With a stand-in helper that sends the page's first content and
// Escape.
TEST(LivePageLimitTest, EscapeInThePageClosesItWhileAReplacedHelperWaits)
{
    QTemporaryDir dir;
    QByteArray frames;
    for (const QCborMap& message :
        { QCborMap { { QStringLiteral("op"), QStringLiteral("liveCommit") }, { QStringLiteral("id"), 1 } },
            QCborMap { { QStringLiteral("op"), QStringLiteral("liveKey") }, { QStringLiteral("id"), 1 },
                { QStringLiteral("key"), QStringLiteral("escape") } } }) {
        const QByteArray body = message.toCborValue().toCbor();
        QByteArray length(4, '\0');
        qToBigEndian(quint32(body.size()), length.data());
        frames += length + body;
    }
    const QString sent = dir.filePath(QStringLiteral("frames"));
    const QString go = dir.filePath(QStringLiteral("go"));
    QFile framesFile(sent);
    ASSERT_TRUE(framesFile.open(QIODevice::WriteOnly));
    framesFile.write(frames);
    framesFile.close();
    const QString standIn = dir.filePath(QStringLiteral("stand-in-helper"));
    QFile script(standIn);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nwhile [ ! -e '" + go.toUtf8() + "' ]; do sleep 0.02; done\ncat '" + sent.toUtf8()
        + "' >&3\nexec sleep 60\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    WebHelperClient helper({ standIn }, std::make_shared<LoopbackTestPolicy>(std::nullopt));
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 720, 450);
    auto* page = new LivePageView(helper, QUrl(QStringLiteral("https://example.com/")), std::nullopt, &window);
    page->setGeometry(window.rect());
    bool closed = false;
    // As the bubble does: Escape closes it, and the page goes with it.
    QObject::connect(page, &LivePageView::programKey, &window, [&](Qt::Key key) {
        if (key != Qt::Key_Escape || closed)
            return;
        closed = true;
        delete page;
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const qint64 pid = helper.helperPid();
    ASSERT_GT(pid, 0);
    (void)helper.render(QUrl(QStringLiteral("https://example.org/")));
    helper.abandon(); // the snapshot outlived its limit: the helper goes once the page has
    ASSERT_TRUE(helper.running());
    QFile marker(go);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 10'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !helper.running(); }, 5'000)) << "the replaced helper lives on";
    EXPECT_EQ(helper.starts(), 1);
    LivePageView next(helper, QUrl(QStringLiteral("https://example.net/")), std::nullopt, &window);
    EXPECT_EQ(helper.starts(), 2);
}

} // namespace
