// The built program reading the copy of an owner that answers each of its 60 targets just inside the time-out
// per request: asked to end (as the session's end asks) while the read is under way, it ends at once instead of
// waiting out the owner's answers.
#include "support/ProgramTest.h"

#include <QElapsedTimer>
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

} // namespace velmo::test
