// The built program given copied PDF files, whose first pages race time-outs: a PDF and a text file copied
// together get their fanned picture, and the bubble of a PDF's card opened and closed ten times in a row; every
// time-out comes long after its picture, and the program lives on past the last. A private X server with a real
// window manager (openbox); the copies come from xclip. Under AddressSanitizer the program fills the memory it
// frees, so that a stale pointer followed inside Qt (which has no sanitizer) faults instead of going unseen.
#include "support/HostilePdf.h"
#include "support/ProgramTest.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {

class FilePreviewProgramX11Test : public ProgramTest {
protected:
    FilePreviewProgramX11Test()
        : ProgramTest(WindowManager::openbox)
    {
    }

    bool bubbleShown() { return !program.visibleWindow(QStringLiteral("Velmo Preview")).isEmpty(); }

    QString file(const QString& name, const QByteArray& bytes)
    {
        QFile out(files.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }
    bool launch()
    {
        program.usualSettings();
        const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        return program.launch(ProgramLaunch()
                                  .with({ QStringLiteral("--login") })
                                  .set(QStringLiteral("ASAN_OPTIONS"),
                                      asan + (asan.isEmpty() ? QString() : QStringLiteral(":"))
                                          + QStringLiteral("max_free_fill_size=4096:free_fill_byte=190")));
    }
    // The program runs all along until `deadline`.
    bool aliveUntil(const QDeadlineTimer& deadline)
    {
        QProcess* velmo = program.current();
        const bool ended
            = QTest::qWaitFor([&] { return velmo->state() != QProcess::Running; }, int(deadline.remainingTime()));
        return !ended && velmo->state() == QProcess::Running;
    }

    TempDir files;
};

TEST_F(FilePreviewProgramX11Test, APdfAndATextFileGetTheirPictureAndTheProgramOutlivesTheirTimeOuts)
{
    const QString pdf = file(QStringLiteral("report.pdf"), bluePdf());
    const QString notes = file(QStringLiteral("notes.txt"), "a few words");
    ASSERT_TRUE(launch());
    QDeadlineTimer tenSeconds(10'000);
    ASSERT_TRUE(program.copyFiles({ pdf, notes }));
    // The first page from the picture helper and the text file's icon, fanned: a PNG.
    const auto picture = [&] {
        return program
            .history("SELECT CASE WHEN thumbnail IS NULL OR length(thumbnail) = 0 THEN 'none' "
                     "ELSE hex(substr(thumbnail, 1, 4)) END FROM clips WHERE kind = 'file'")
            .value(0);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture() == QStringLiteral("89504E47"); }, 30000)) << program.logText();
    // Both time-outs (4 s after each file was asked for) come and go.
    EXPECT_TRUE(aliveUntil(tenSeconds)) << program.logText();
    EXPECT_EQ(picture(), QStringLiteral("89504E47"));
    EXPECT_TRUE(program.quit()) << program.logText();
}

TEST_F(FilePreviewProgramX11Test, ThePreviewOfAPdfOpenedAndClosedTenTimesEndsNothing)
{
    const QString pdf = file(QStringLiteral("report.pdf"), bluePdf());
    ASSERT_TRUE(launch());
    ASSERT_TRUE(program.copyFiles({ pdf }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.itemCount() == 1; }, 30000)) << program.logText();
    ASSERT_TRUE(program.showShelf());

    QDeadlineTimer lastTimeOut;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(program.key(QStringLiteral("space")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bubbleShown(); }, 15000)) << program.logText();
        // The bubble's picture of the page gives up 5 s after the bubble asked for it.
        lastTimeOut.setRemainingTime(6000);
        ASSERT_TRUE(program.key(QStringLiteral("space")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bubbleShown(); }, 15000)) << program.logText();
        // The bubble had the keyboard; the next space is for the shelf once the window manager gave it back (a
        // key sent while the focus moves goes nowhere, as on any desktop).
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == program.shelfWindow(); }, 15000))
            << "active " << program.activeWindow().toStdString() << ", shelf " << program.shelfWindow().toStdString();
    }
    // Alive all along until past the last time-out.
    ASSERT_TRUE(aliveUntil(lastTimeOut)) << program.logText();
    // The program still answers: the bubble opens once more, with the page's blue.
    ASSERT_TRUE(program.key(QStringLiteral("space")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubbleShown(); }, 15000)) << program.logText();
    EXPECT_TRUE(program.waitForColour(QColor::fromRgbF(0.1f, 0.2f, 0.8f), 400)) << "the first page in the bubble";
    EXPECT_TRUE(program.waitForStillScreen(program.frame(program.visibleWindow(QStringLiteral("Velmo Preview")))));
    program.grabScreen(QStringLiteral("file-preview-pdf-bubble.png"));
    EXPECT_TRUE(program.quit()) << program.logText();
}

} // namespace velmo::test
