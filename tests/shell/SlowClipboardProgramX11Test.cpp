// The built program reading the copy of an owner that answers each of its 60 targets just inside the time-out
// per request: asked to end (as the session's end asks) while the read is under way, it ends at once instead of
// waiting out the owner's answers. A browser's picture whose PNG comes after the time-out is kept in its other
// encoding; a copy of which nothing comes in time is told.
#include "support/ProgramTest.h"
#include "support/TestImages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {

TEST(SlowClipboardProgramX11Test, QuittingWhileASlowCopyIsReadEndsAtOnce)
{
    ProgramUnderTest program;
    ASSERT_TRUE(program.isReady());
    program.usualSettings();
    ASSERT_TRUE(program.launch({ QStringLiteral("--login") }));
    ASSERT_TRUE(program.copyAndWait(QStringLiteral("before the slow copy")));

    // Each answer 1.5 s after the request, inside the 2 s per request: 60 of them would take 90 s.
    QProcess owner;
    owner.setProcessEnvironment(program.x().environment());
    owner.start(QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/clipboard_test_owner"),
        { QStringLiteral("slow-targets"), QStringLiteral("60"), QStringLiteral("1500") });
    ASSERT_TRUE(owner.waitForReadyRead(30000));
    // The program has asked the owner for its data.
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            said += owner.readAll();
            return said.contains("asked");
        },
        15000))
        << program.logText();

    QProcess* velmo = program.current();
    QElapsedTimer quitting;
    quitting.start();
    velmo->terminate();
    ASSERT_TRUE(velmo->waitForFinished(30000));
    EXPECT_LT(quitting.elapsed(), 1000) << program.logText();
    EXPECT_EQ(velmo->exitStatus(), QProcess::NormalExit) << program.logText();
    EXPECT_EQ(velmo->exitCode(), 0) << program.logText();
    owner.kill();
    owner.waitForFinished(5000);
}

// Copy Image in a browser on a busy machine: the PNG comes 3 s after it was asked (the browser answers nothing else
// meanwhile), past the 2 s a request may take; the WebP and the page's HTML come right after. The item is stored
// with its WebP, and the log names the PNG. Then a text that comes as late and alone: nothing is stored, and the
// copy's notice says so.
TEST(SlowClipboardProgramX11Test, ALateAnswerCostsOneEncodingAndACopyOfNothingIsTold)
{
    ProgramUnderTest program;
    ASSERT_TRUE(program.isReady());
    program.usualSettings();
    ASSERT_TRUE(program.launch({ QStringLiteral("--login") }));
    ASSERT_TRUE(program.copyAndWait(QStringLiteral("before the late copies")));

    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(qRgb(200, 90, 40));
    const auto file = [&](const QString& name, const QByteArray& bytes) {
        const QString path = program.home().filePath(QStringLiteral("tmp/") + name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return path;
    };
    const QString owner = QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/clipboard_test_owner");
    QProcess* browser = program.startHelper(owner,
        { QStringLiteral("late"), QStringLiteral("image/png"), QStringLiteral("3000"), QStringLiteral("image/png"),
            file(QStringLiteral("p.png"), pngBytes(picture)), QStringLiteral("image/webp"),
            file(QStringLiteral("p.webp"), encodedBytes(picture, "WEBP")), QStringLiteral("text/html"),
            file(QStringLiteral("p.html"), R"(<img src="https://example.org/photo.png">)") });
    ASSERT_TRUE(browser && browser->waitForReadyRead(30000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program.history("SELECT kind FROM clips ORDER BY copied DESC").value(0) == "image"; }, 20000))
        << program.logText();
    EXPECT_TRUE(program.log().contains(QStringLiteral("did not hand over \"image/png\" in time"))) << program.logText();
    const int items = program.itemCount();
    browser->kill();
    browser->waitForFinished(5000);

    QProcess* slowText = program.startHelper(owner,
        { QStringLiteral("late"), QStringLiteral("UTF8_STRING"), QStringLiteral("3000"), QStringLiteral("UTF8_STRING"),
            file(QStringLiteral("t.txt"), "too late") });
    ASSERT_TRUE(slowText && slowText->waitForReadyRead(30000));
    EXPECT_TRUE(program.waitForLog(QStringLiteral("a copy came too late to be kept")));
    EXPECT_EQ(program.itemCount(), items);
    slowText->kill();
    slowText->waitForFinished(5000);
    ASSERT_TRUE(program.quit());
}

} // namespace velmo::test
