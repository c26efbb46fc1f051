// The built program with a picture helper that holds its drawing back until the test releases it, as a picture
// whose decode takes minutes would: the copied picture is stored at once without its thumbnail, the next copy is
// stored meanwhile, the thumbnail comes when the drawing ends; asked to end while the drawing is held, the program
// ends at once with the picture kept, and on its next start the card of that picture has its thumbnail drawn.
#include "support/ProgramTest.h"
#include "support/TestImages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    const QString picturesLaterProgram = QStringLiteral(VELMO_BINARY_DIR "/tests/shell/velmo_seamed");

    class PicturesLaterProgramX11Test : public ProgramTest {
    protected:
        void SetUp() override
        {
            ProgramTest::SetUp();
            program.usualSettings();
            m_asked = program.home().filePath(QStringLiteral("tmp/asked"));
            m_release = program.home().filePath(QStringLiteral("tmp/release"));
            // Each request leaves its mark, then waits for the release and draws as the program's own helper.
            m_helper = program.home().filePath(QStringLiteral("tmp/held-picture-helper"));
            QFile script(m_helper);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\n"
                                        ": > '%1'\n"
                                        "while [ ! -e '%2' ]; do sleep 0.05; done\n"
                                        "exec '" VELMO_BINARY_DIR "/bin/velmo-picture-helper' \"$@\"\n")
                             .arg(m_asked, m_release)
                             .toUtf8());
            script.close();
            ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QProcess* launchHeld()
        {
            return program.launch(ProgramLaunch()
                                      .with({ QStringLiteral("--login") })
                                      .of(picturesLaterProgram)
                                      .set(QStringLiteral("VELMO_TEST_PICTURE_HELPER"), m_helper));
        }
        bool copyPicture()
        {
            QImage picture(1600, 1000, QImage::Format_RGB32);
            picture.fill(qRgb(60, 140, 200));
            return program.x().run(QStringLiteral("xclip"),
                { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                    QStringLiteral("image/png") },
                pngBytes(picture));
        }
        // The picture is stored and its drawing asked for.
        bool waitForHeldPicture()
        {
            const bool stored = QTest::qWaitFor([&] { return pictures() == 1; }, 20000);
            EXPECT_TRUE(stored) << program.logText();
            const bool asked = QTest::qWaitFor([&] { return QFile::exists(m_asked); }, 20000);
            EXPECT_TRUE(asked) << program.logText();
            return stored && asked;
        }
        int pictures() { return program.history("SELECT count(*) FROM clips WHERE kind='image'").value(0).toInt(); }
        int thumbnails()
        {
            return program.history("SELECT count(*) FROM clips WHERE kind='image' AND length(thumbnail) > 0")
                .value(0)
                .toInt();
        }

        QString m_asked;
        QString m_release;
        QString m_helper;
    };

    TEST_F(PicturesLaterProgramX11Test, TheNextCopyIsStoredWhileAPictureIsDrawnAndItsThumbnailComesAfter)
    {
        ASSERT_TRUE(launchHeld());
        ASSERT_TRUE(program.copyAndWait(QStringLiteral("before the picture")));
        ASSERT_TRUE(copyPicture());
        ASSERT_TRUE(waitForHeldPicture());
        EXPECT_EQ(thumbnails(), 0);

        QElapsedTimer next;
        next.start();
        ASSERT_TRUE(program.copyAndWait(QStringLiteral("after the picture")));
        EXPECT_LT(next.elapsed(), 5000);
        EXPECT_EQ(thumbnails(), 0);

        QFile release(m_release);
        ASSERT_TRUE(release.open(QIODevice::WriteOnly));
        release.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return thumbnails() == 1; }, 20000)) << program.logText();
        const QByteArray thumbnail = QByteArray::fromHex(
            program.history("SELECT hex(thumbnail) FROM clips WHERE kind='image'").value(0).toLatin1());
        EXPECT_EQ(QImage::fromData(thumbnail).size(), QSize(896, 560));
        ASSERT_TRUE(program.quit());
    }

    TEST_F(PicturesLaterProgramX11Test, QuittingWhileAPictureIsDrawnEndsAtOnceAndTheNextStartDrawsIt)
    {
        ASSERT_TRUE(launchHeld());
        ASSERT_TRUE(program.copyAndWait(QStringLiteral("before the picture")));
        ASSERT_TRUE(copyPicture());
        ASSERT_TRUE(waitForHeldPicture());

        QProcess* velmo = program.current();
        QElapsedTimer quitting;
        quitting.start();
        velmo->terminate();
        ASSERT_TRUE(velmo->waitForFinished(30000));
        EXPECT_LT(quitting.elapsed(), 3000) << program.logText();
        EXPECT_EQ(velmo->exitStatus(), QProcess::NormalExit) << program.logText();
        EXPECT_EQ(velmo->exitCode(), 0) << program.logText();
        EXPECT_EQ(pictures(), 1);
        EXPECT_EQ(thumbnails(), 0);
        EXPECT_EQ(program.previews().value(1), QStringLiteral("before the picture"));

        // The next start has the program's own helper: the picture's card gets its thumbnail drawn.
        ASSERT_TRUE(program.launch(ProgramLaunch().with({ QStringLiteral("--login") }).of(picturesLaterProgram)));
        ASSERT_TRUE(program.showShelf(QStringLiteral("alt+shift+space"), false));
        EXPECT_TRUE(QTest::qWaitFor([&] { return thumbnails() == 1; }, 20000)) << program.logText();
        ASSERT_TRUE(program.quit());
    }

} // namespace
} // namespace velmo::test
