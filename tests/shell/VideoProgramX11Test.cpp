// The built program plays a video file copied in a file manager: the hot key brings the shelf, Space opens the
// bubble on the video's card, and the bubble's player comes from the media module, paused at the start. A
// private X server with a real window manager (openbox); the copy comes from xclip.
#include "ProgramHome.h"
#include "platform/x11/JsonSettingsStore.h"
#include "support/PrivateXServer.h"
#include "support/TestPrograms.h"
#include "support/TestVideo.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace velmo::test {

class VideoProgramX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(x.isValid());
        ASSERT_TRUE(makeProgramHome(home));
        ASSERT_TRUE(startWindowManager(x, wm));
    }
    void TearDown() override { endProcesses({ &velmo, &wm }); }

    QString historyFile() const { return home.filePath(QStringLiteral("data/Velmo/history.sqlite")); }
    bool xdotool(const QStringList& args) { return x.run(QStringLiteral("xdotool"), args); }
    QString activeWindow() { return x.output(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") }); }
    QString shelfWindow()
    {
        return x
            .output(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("Clipboard History") })
            .section(QLatin1Char('\n'), 0, 0);
    }
    QString log()
    {
        m_log += QString::fromUtf8(velmo.readAllStandardError());
        return m_log;
    }

    PrivateXServer x;
    TempDir home;
    TempDir files;
    QProcess wm;
    QProcess velmo;
    QString m_log;
};

TEST_F(VideoProgramX11Test, SpaceOnAVideoFilePlaysItInTheBubble)
{
    const QString video = files.filePath(QStringLiteral("bars.webm"));
    if (!makeTestVideo(video, 320, 180, 30))
        GTEST_SKIP() << "GStreamer's command-line tools are missing";
    {
        JsonSettingsStore settings(home.filePath(QStringLiteral("config/Velmo")));
        settings.setValue(QStringLiteral("captureEnabled"), true);
        settings.setValue(QStringLiteral("onboardingVersion"), 1.0);
    }
    QProcessEnvironment env = programEnvironment(x.environment(), home);
    env.insert(
        QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("app.velmo.shell*=true\napp.velmo.preview.video=true"));
    velmo.setProcessEnvironment(env);
    velmo.start(programPath(), { QStringLiteral("--login") });
    ASSERT_TRUE(velmo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("launched; hot key live")); }, 20000))
        << log().toStdString();

    ASSERT_TRUE(x.run(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("text/uri-list") },
        QUrl::fromLocalFile(video).toEncoded() + "\r\n"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return historyRows(historyFile(), "SELECT count(*) FROM clips").value(0) == QStringLiteral("1"); },
        30000))
        << log().toStdString();

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("alt+shift+space") }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString shelf = shelfWindow();
            return !shelf.isEmpty() && activeWindow() == shelf;
        },
        15000))
        << log().toStdString();
    QTest::qWait(500);
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("space") }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("a video is ready to play")); }, 30000))
        << log().toStdString();
    EXPECT_FALSE(log().contains(QLatin1String("a video cannot be played"))) << log().toStdString();
    EXPECT_FALSE(log().contains(QLatin1String("no module with"))) << log().toStdString();
    QTest::qWait(800);
    QDir().mkpath(QStringLiteral(VELMO_BINARY_DIR "/screenshots"));
    x.run(screenGrabberPath(), { QStringLiteral(VELMO_BINARY_DIR "/screenshots/video-program-bubble.png") });
    // The copied file is played where it is and stays.
    EXPECT_TRUE(QFileInfo::exists(video));
}

} // namespace velmo::test
