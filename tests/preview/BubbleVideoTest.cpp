#include "preview/BubbleVideo.h"
#include "PreviewFixture.h"
#include "platform/PrivateTempDir.h"
#include "platform/VideoPlayerFactory.h"
#include "platform/media/QtVideoPlayer.h"
#include "preview/VideoPlaybackView.h"
#include "support/RequiredTool.h"
#include "support/ScopedRuntimeDir.h"
#include "support/TestVideo.h"
#include "support/TimerMarker.h"
#include "theme/VelmoButton.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <sys/stat.h>

namespace velmo::test {

namespace {
    // The real player of the media module, counting what it was asked to open.
    class BubbleVideoTestPlayers final : public VideoPlayerFactory {
    public:
        std::unique_ptr<VideoPlayer> open(const QString& path) override
        {
            opened.append(path);
            return std::make_unique<QtVideoPlayer>(path, std::chrono::seconds(10));
        }
        QStringList opened;
    };
} // namespace

// The bubble's video body on a real history file with the real player, offscreen. Temporary files go to a
// private folder of the test.
class BubbleVideoTest : public PreviewFixture {
protected:
    void SetUp() override
    {
        m_runtime.emplace(dir.filePath(QStringLiteral("run")));
        PreviewFixture::SetUp();
        makeBubble(&players);
        video = dir.filePath(QStringLiteral("clip.webm"));
        haveVideo = makeTestVideo(video, 160, 120);
    }

    void TearDown() override
    {
        PreviewFixture::TearDown();
        m_runtime.reset();
    }

    void makeBubble(VideoPlayerFactory* factory)
    {
        bubble.reset();
        PreviewBubble::Services services { *model, scheduler };
        services.videoPlayers = factory;
        bubble = std::make_unique<PreviewBubble>(services);
    }

    // Shows the item and waits until its video body has loaded or said why not; false on a hang.
    bool showAndWait(const Clip& clip)
    {
        int ended = 0;
        const QMetaObject::Connection c
            = QObject::connect(bubble->video(), &BubbleVideo::loadEnded, [&ended] { ++ended; });
        bubble->show(clip, anchor(), shelf.get());
        const bool done = QTest::qWaitFor(
            [&] {
                settle();
                return ended > 0;
            },
            30000);
        QObject::disconnect(c);
        return done;
    }

    QLabel* status() const
    {
        return bubble->body() ? bubble->body()->findChild<QLabel*>(QStringLiteral("bubbleVideoStatus")) : nullptr;
    }

    QStringList temporaryMovies() const
    {
        const std::optional<QString> folder = PrivateTempDir::path();
        return folder ? QDir(*folder).entryList({ QStringLiteral("VelmoVideo-*") }, QDir::Files | QDir::System)
                      : QStringList();
    }

    Clip movieItem(const QString& type, const QByteArray& data)
    {
        return storedPayload(ClipboardPayload({ { Representation { type, data } } }));
    }

    Clip fileItem(const QString& path)
    {
        return storedPayload(ClipboardPayload({ { Representation {
            QStringLiteral("public.file-url"), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() } } }));
    }

    QByteArray videoBytes() const
    {
        QFile file(video);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    BubbleVideoTestPlayers players;
    QString video;
    bool haveVideo = false;
    std::optional<ScopedRuntimeDir> m_runtime;
};

TEST_F(BubbleVideoTest, MovieDataPlaysPausedFromAPrivateFileThatGoesWithTheItem)
{
    VELMO_REQUIRE_TOOL(haveVideo, "GStreamer's command-line tools");
    const Clip clip = movieItem(QStringLiteral("org.webmproject.webm"), videoBytes());
    ASSERT_EQ(clip.kind, ClipKind::video);
    ASSERT_TRUE(showAndWait(clip));

    // Played from "VelmoVideo-<uuid>.webm" in the private folder, readable by the user alone.
    const std::optional<QString> movie = bubble->video()->temporaryMovie();
    ASSERT_TRUE(movie.has_value());
    EXPECT_EQ(QFileInfo(*movie).dir().absolutePath(), QDir(*PrivateTempDir::path()).absolutePath());
    EXPECT_TRUE(QFileInfo(*movie).fileName().startsWith(QStringLiteral("VelmoVideo-")));
    EXPECT_EQ(QFileInfo(*movie).suffix(), QStringLiteral("webm"));
    struct stat movieStat { };
    ASSERT_EQ(::stat(QFile::encodeName(*movie).constData(), &movieStat), 0);
    EXPECT_EQ(movieStat.st_mode & 0777, 0600u);
    EXPECT_EQ(players.opened, QStringList { *movie });

    // Shown with its controls, paused at the start; the label is gone.
    VideoPlayer* player = bubble->video()->player();
    ASSERT_NE(player, nullptr);
    VideoPlaybackView* view = bubble->video()->playbackView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(status()->isVisible());
    // Once the engine has told what it learnt at loading (the duration) and everything queued is through, nothing
    // has started it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->duration() > 0; }, 10'000));
    EXPECT_TRUE(waitPastPostedEvents());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->position(), 0);
    EXPECT_EQ(view->playButton()->accessibleName(), QStringLiteral("Play"));

    // The play button plays it: the position moves, and the bar follows.
    view->playButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->isPlaying(); }, 5000));
    EXPECT_EQ(view->playButton()->accessibleName(), QStringLiteral("Pause"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->position() > 0; }, 10000));
    EXPECT_GT(view->positionBar()->maximum(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->positionBar()->value() > 0; }, 5000));
    view->playButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player->isPlaying(); }, 5000));

    // Another item: playback stops and the copy is removed.
    bubble->show(stored(QStringLiteral("another item")), anchor(), shelf.get());
    settleBubble();
    EXPECT_EQ(bubble->video()->player(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(*movie));
    EXPECT_TRUE(temporaryMovies().isEmpty());

    // Shown again and closed: the new copy goes with the close.
    ASSERT_TRUE(showAndWait(clip));
    const std::optional<QString> second = bubble->video()->temporaryMovie();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, *movie);
    bubble->close(false);
    settleBubble();
    EXPECT_FALSE(QFileInfo::exists(*second));
    EXPECT_TRUE(temporaryMovies().isEmpty());
}

// What the body says for contents it cannot play, and that none of them hangs it.
TEST_F(BubbleVideoTest, ContentsThatCannotPlaySayWhy)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe.webm"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.webm"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString gone = dir.filePath(QStringLiteral("gone.webm"));
    const QString empty = dir.filePath(QStringLiteral("empty.webm"));
    {
        QFile file(gone);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(videoBytes());
        QFile none(empty);
        ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    }
    Clip noMovie = stored(QStringLiteral("a text that is shown as a video"));
    noMovie.kind = ClipKind::video;

    struct Case {
        const char* name;
        Clip clip;
        QString text;
        bool temporary;
    };
    const QList<Case> cases {
        { "garbage movie data", movieItem(QStringLiteral("public.mpeg-4"), QByteArray(4096, 'v')),
            BubbleVideo::movedText(), true },
        { "a moved file", fileItem(gone), BubbleVideo::movedText(), false },
        { "a FIFO", fileItem(fifo), BubbleVideo::movedText(), false },
        { "a folder", fileItem(folder), BubbleVideo::movedText(), false },
        { "an empty file", fileItem(empty), BubbleVideo::movedText(), false },
        { "neither movie nor file", noMovie, BubbleVideo::noVideoText(), false },
    };
    ASSERT_TRUE(QFile::remove(gone));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.clip.id.isEmpty());
        bubble->close(false);
        settleBubble();
        ASSERT_TRUE(showAndWait(c.clip));
        ASSERT_NE(status(), nullptr);
        EXPECT_EQ(status()->text(), c.text);
        EXPECT_TRUE(status()->isVisible());
        EXPECT_EQ(bubble->video()->playbackView(), nullptr);
        // The copy of unplayable data stays until the body goes, then goes with it.
        EXPECT_EQ(bubble->video()->temporaryMovie().has_value(), c.temporary);
        bubble->close(false);
        settleBubble();
        EXPECT_TRUE(temporaryMovies().isEmpty());
    }
    // The FIFO and the folder never reached the engine's hands as files to read; nothing was removed.
    EXPECT_TRUE(QFileInfo(fifo).exists());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A file copied in a file manager plays where it is and is never removed; a cut-off copy of it ends its load
// either way, without a hang.
TEST_F(BubbleVideoTest, CopiedFilesPlayInPlaceAndStay)
{
    VELMO_REQUIRE_TOOL(haveVideo, "GStreamer's command-line tools");
    const QString truncated = dir.filePath(QStringLiteral("cut.webm"));
    {
        QFile file(truncated);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(videoBytes().left(videoBytes().size() / 3));
    }
    const Clip whole = fileItem(video);
    ASSERT_TRUE(showAndWait(whole));
    EXPECT_NE(bubble->video()->playbackView(), nullptr);
    EXPECT_FALSE(bubble->video()->temporaryMovie().has_value());
    EXPECT_EQ(players.opened.last(), video);
    bubble->video()->player()->play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bubble->video()->player()->position() > 0; }, 10000));
    bubble->close(false);
    settleBubble();
    EXPECT_TRUE(QFileInfo::exists(video));

    ASSERT_TRUE(showAndWait(fileItem(truncated)));
    if (bubble->video()->playbackView()) {
        bubble->video()->player()->play();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bubble->video()->player()->isPlaying(); }, 15'000))
            << "the cut-off movie ends";
    } else {
        EXPECT_EQ(status()->text(), BubbleVideo::movedText());
    }
    bubble->close(false);
    settleBubble();
    EXPECT_TRUE(QFileInfo::exists(truncated));
}

// Without the media module the body says the video is unavailable, and removes the copy it made.
TEST_F(BubbleVideoTest, WithoutAPlayerTheVideoIsUnavailable)
{
    makeBubble(nullptr);
    ASSERT_TRUE(showAndWait(movieItem(QStringLiteral("public.mpeg-4"), QByteArray(4096, 'v'))));
    EXPECT_EQ(status()->text(), BubbleVideo::unavailableText());
    bubble->close(false);
    settleBubble();
    EXPECT_TRUE(temporaryMovies().isEmpty());
}

// A body replaced while its movie is being written, or just after, leaves no file behind, whenever the write
// ends.
TEST_F(BubbleVideoTest, ABodyGoneDuringTheWriteLeavesNoFile)
{
    // Just below the largest item the history takes.
    const Clip big = movieItem(QStringLiteral("public.mpeg-4"), QByteArray(15 << 20, 'v'));
    ASSERT_EQ(big.kind, ClipKind::video);
    const Clip text = stored(QStringLiteral("the next item"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        bubble->show(big, anchor(), shelf.get());
        // Replaced as soon as the copy shows up in the folder.
        QDeadlineTimer deadline(20000);
        while (temporaryMovies().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        EXPECT_FALSE(temporaryMovies().isEmpty());
        bubble->show(text, anchor(), shelf.get());
        settleBubble();
        EXPECT_TRUE(temporaryMovies().isEmpty());
        bubble->close(false);
        settleBubble();
    }
    // Closed before the contents arrive: nothing is written at all.
    bubble->show(big, anchor(), shelf.get());
    bubble->close(false);
    settleBubble();
    EXPECT_TRUE(temporaryMovies().isEmpty());
}

} // namespace velmo::test
