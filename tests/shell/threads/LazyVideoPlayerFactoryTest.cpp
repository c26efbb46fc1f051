// The video player comes from the media module on first use; without the module nothing plays.
#include "shell/LazyVideoPlayerFactory.h"
#include "shell/MediaModule.h"
#include "support/RequiredTool.h"

#include "support/TempDir.h"
#include "support/TestVideo.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {

TEST(LazyVideoPlayerFactoryTest, LoadsItsModuleOnFirstUseAndPlaysNothingWithoutIt)
{
    TempDir dir;
    LazyVideoPlayerFactory missing({ dir.filePath(QStringLiteral("libvelmo_media.so")) });
    EXPECT_EQ(missing.open(dir.filePath(QStringLiteral("any.webm"))), nullptr);

    LazyVideoPlayerFactory players(MediaModule::defaultPaths(QStringLiteral(VELMO_BINARY_DIR "/bin")));
    // A file that is not there: a player that says it cannot play it.
    std::unique_ptr<VideoPlayer> none = players.open(dir.filePath(QStringLiteral("gone.webm")));
    ASSERT_NE(none, nullptr);
    QSignalSpy noneLoaded(none.get(), &VideoPlayer::loadFinished);
    ASSERT_TRUE(noneLoaded.wait(5000));
    EXPECT_FALSE(noneLoaded.first().first().toBool());
    EXPECT_EQ(none->load(), VideoPlayer::Load::unplayable);

    const QString video = dir.filePath(QStringLiteral("clip.webm"));
    VELMO_REQUIRE_TOOL(makeTestVideo(video, 64, 48), "GStreamer's command-line tools");
    std::unique_ptr<VideoPlayer> player = players.open(video);
    ASSERT_NE(player, nullptr);
    QSignalSpy loaded(player.get(), &VideoPlayer::loadFinished);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_FALSE(player->isPlaying());
    ASSERT_NE(player->view(), nullptr);
}

} // namespace velmo::test
