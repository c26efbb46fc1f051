// The built program plays a video file copied in a file manager: the hot key brings the shelf, Space opens the
// bubble on the video's card, and the bubble's player comes from the media module, paused at the start. A
// private X server with a real window manager (openbox); the copy comes from xclip.
#include "support/ProgramTest.h"
#include "support/RequiredTool.h"
#include "support/TestVideo.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {

class VideoProgramX11Test : public ProgramTest {
protected:
    VideoProgramX11Test()
        : ProgramTest(WindowManager::openbox)
    {
    }

    TempDir files;
};

TEST_F(VideoProgramX11Test, SpaceOnAVideoFilePlaysItInTheBubble)
{
    const QString video = files.filePath(QStringLiteral("bars.webm"));
    VELMO_REQUIRE_TOOL(makeTestVideo(video, 320, 180, 30), "GStreamer's command-line tools");
    program.usualSettings();
    ASSERT_TRUE(program.launch(
        ProgramLaunch().with({ QStringLiteral("--login") }).logging(QStringLiteral("app.velmo.preview.video"))));

    ASSERT_TRUE(program.copyFiles({ video }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.itemCount() == 1; }, 30000)) << program.logText();

    ASSERT_TRUE(program.showShelf());
    ASSERT_TRUE(program.key(QStringLiteral("space")));
    EXPECT_TRUE(program.waitForLog(QStringLiteral("a video is ready to play"), nullptr, 30000));
    EXPECT_FALSE(program.log().contains(QLatin1String("a video cannot be played"))) << program.logText();
    EXPECT_FALSE(program.log().contains(QLatin1String("no module with"))) << program.logText();
    // The player paused at the start: once the bubble has settled, nothing moves.
    EXPECT_TRUE(program.waitForStillScreen(program.frame(program.visibleWindow(QStringLiteral("Velmo Preview")))));
    program.grabScreen(QStringLiteral("video-program-bubble.png"));
    // The shown frame was converted on the CPU: no OpenGL context (and no driver behind it) was opened, which
    // would stay in the program long after the bubble has closed.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.current()->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromLatin1(maps.readAll());
    for (const char* driver : { "_dri.so", "libLLVM", "libGLX_mesa", "libEGL_mesa" })
        EXPECT_FALSE(mapped.contains(QLatin1String(driver))) << driver << " is loaded";
    // The copied file is played where it is and stays.
    EXPECT_TRUE(QFileInfo::exists(video));
}

} // namespace velmo::test
