#include "BubbleShotsFixture.h"
#include "platform/VideoPlayerFactory.h"
#include "platform/media/QtVideoPlayer.h"
#include "preview/BubbleVideo.h"
#include "preview/VideoPlaybackView.h"
#include "support/RequiredTool.h"
#include "support/ScopedRuntimeDir.h"
#include "support/TestVideo.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QTest>

namespace velmo::test {

namespace {
#if defined(__SANITIZE_ADDRESS__)
    // The media player's GL thread leaves Qt's per-thread GL holder behind, and Mesa's driver is unloaded
    // before the leak check, so what it holds shows as a leak in an unknown module: under AddressSanitizer
    // the tests of this program draw without GL (set before the application is made).
    [[maybe_unused]] const bool bubbleVideoShotsWithoutGl = qputenv("QT_XCB_GL_INTEGRATION", "none");
#endif
} // namespace

// A real short video played in the bubble on the test's X server, in every look, with pictures of it paused at
// the start and while it plays.
class BubbleVideoX11Test : public BubbleShotsFixture {
protected:
    void SetUp() override
    {
        m_runtime.emplace(dir.filePath(QStringLiteral("run")));
        BubbleShotsFixture::SetUp();
        PreviewBubble::Services services { *model, scheduler };
        services.videoPlayers = &players;
        bubble = std::make_unique<PreviewBubble>(services);
    }

    void TearDown() override
    {
        BubbleShotsFixture::TearDown();
        m_runtime.reset();
    }

    QImage shoot(const QString& name, VideoPlaybackView* view)
    {
        // The movie's picture is drawn by the player's own surface: not compared with the widget's drawing.
        return BubbleShotsFixture::shoot(QStringLiteral("preview"), QStringLiteral("video-") + name, nullptr,
            view->findChild<QWidget*>(QStringLiteral("videoPicture")));
    }

    // The share of pixels of the movie's picture, as on screen, that are not black.
    double litShare(VideoPlaybackView* view)
    {
        QWidget* picture = view->findChild<QWidget*>(QStringLiteral("videoPicture"));
        if (!picture)
            return 0;
        const QRect r(picture->mapToGlobal(QPoint(0, 0)), picture->size());
        const QImage shot
            = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
        qsizetype lit = 0;
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                if (qGray(shot.pixel(x, y)) > 40)
                    ++lit;
        return double(lit) / std::max<qsizetype>(1, (shot.width() / 4) * (shot.height() / 4));
    }

    BubbleShotsVideoPlayers players;
    std::optional<ScopedRuntimeDir> m_runtime;
};

TEST_F(BubbleVideoX11Test, ARealVideoPlaysInEveryLook)
{
    const QString path = dir.filePath(QStringLiteral("bars.webm"));
    VELMO_REQUIRE_TOOL(makeTestVideo(path, 480, 270, 40), "GStreamer's command-line tools");
    const Clip clip = storedVideo(path);
    ASSERT_EQ(clip.kind, ClipKind::video);

    for (const char* look : kLooks) {
        SCOPED_TRACE(look);
        VelmoTheme::apply(QString::fromLatin1(look));
        shelf->update();
        bubble->close(false);
        settleBubble();
        int ended = 0;
        const QMetaObject::Connection c
            = QObject::connect(bubble->video(), &BubbleVideo::loadEnded, [&ended] { ++ended; });
        bubble->show(clip, shotsCard(), shelf.get());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                settle();
                return ended > 0;
            },
            30000));
        QObject::disconnect(c);
        VideoPlaybackView* view = bubble->video()->playbackView();
        ASSERT_NE(view, nullptr);
        VideoPlayer* player = bubble->video()->player();

        // Paused at the start, showing the first frame.
        EXPECT_TRUE(QTest::qWaitFor([&] { return litShare(view) > 0.5; }, 5000));
        EXPECT_FALSE(player->isPlaying());
        shoot(QStringLiteral("paused-%1").arg(QString::fromLatin1(look)), view);

        view->playButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->position() > 1500; }, 15000));
        EXPECT_TRUE(player->isPlaying());
        EXPECT_GT(litShare(view), 0.5);
        EXPECT_GT(view->positionBar()->value(), 0);
        shoot(QStringLiteral("playing-%1").arg(QString::fromLatin1(look)), view);
        view->playButton()->click();
    }
    bubble->close(false);
    settleBubble();
}

} // namespace velmo::test
