// The built program given PDF files that would cost it dearly to draw: one whose first page never finishes
// drawing, and one of 200 MB. The drawing happens in the limited picture helper, so the program goes on taking
// copies meanwhile, the cards keep their type icons, and quitting kills the helper instead of waiting for it.
#include "support/HostilePdf.h"
#include "support/ProcessCpu.h"
#include "support/ProgramTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class OutsideFilesProgramX11Test : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        program.usualSettings();
        ASSERT_TRUE(program.launch({ QStringLiteral("--login") }));
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        QFile out(files.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }
    // Helpers drawing the named file now, by their process ids, found by their command lines (they outlive
    // nothing, so any is a fault).
    QList<qint64> helpersDrawing(const QString& path)
    {
        QList<qint64> found;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> args = cmdline.readAll().split('\0');
            if (args.size() >= 4 && args.at(0).endsWith("velmo-picture-helper") && args.at(3) == path.toUtf8())
                found.append(pid.toLongLong());
        }
        return found;
    }
    // A helper drawing the named file has spent CPU time on it: it is well into the document.
    bool helperAtWork(const QString& path)
    {
        for (const qint64 pid : helpersDrawing(path))
            if (processCpuTicks(pid) >= 10)
                return true;
        return false;
    }

    TempDir files;
};

TEST_F(OutsideFilesProgramX11Test, AnEndlessAndAHugePdfCostTheProgramNothingAndQuittingKillsTheHelper)
{
    const QString endless = file(QStringLiteral("endless.pdf"), endlessPdf());
    QFile huge(files.filePath(QStringLiteral("huge.pdf")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(bluePdf());
    ASSERT_TRUE(huge.resize(qint64(200) << 20));
    huge.close();

    // Two files make a fanned picture of their first pages: the endless one is being drawn by a helper while
    // the program takes the next copy at once; the huge one never reaches a helper.
    ASSERT_TRUE(program.copyFiles({ endless, huge.fileName() }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.itemCount() == 1; }, 15000)) << program.logText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return helpersDrawing(endless).size() == 1; }, 10000)) << program.logText();
    ASSERT_TRUE(program.copyAndWait(QStringLiteral("taken while a page is drawn elsewhere")));
    EXPECT_GE(helpersDrawing(endless).size(), 1) << "the text was taken while the helper still drew";
    EXPECT_EQ(helpersDrawing(huge.fileName()).size(), 0);
    // The helper overruns its time or its CPU time and is ended; the files keep no picture, so their card shows
    // type icons.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return program.log().contains(QLatin1String("a picture helper overran its time and was ended"))
                || program.log().contains(QLatin1String("a picture helper was ended by a signal"));
        },
        30000))
        << program.logText();
    EXPECT_EQ(program
                  .history("SELECT CASE WHEN thumbnail IS NULL OR length(thumbnail) = 0 THEN 'none' "
                           "ELSE 'picture' END FROM clips WHERE kind = 'file'")
                  .value(0),
        QStringLiteral("none"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return helpersDrawing(endless).isEmpty(); }, 2000));

    // On the shelf the files' card shows its type icons.
    ASSERT_TRUE(program.showShelf(QStringLiteral("alt+shift+space"), false));
    // The files' card, beside the focused one, is drawn.
    const QRect shelf = program.frame(program.shelfWindow());
    ASSERT_TRUE(program.waitForStillScreen(QRect(shelf.center().x(), shelf.top(), shelf.width() / 2, shelf.height())));
    program.grabScreen(QStringLiteral("outside-files-shelf.png"));

    // The endless file again, with another: while the helper draws it, quitting ends it at once instead of waiting
    // for it to overrun its time, and leaves no helper behind.
    const QString other = file(QStringLiteral("other.pdf"), bluePdf());
    ASSERT_TRUE(program.copyFiles({ endless, other }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.itemCount() == 3; }, 15000)) << program.logText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return helperAtWork(endless); }, 10000)) << program.logText();

    QProcess* velmo = program.current();
    const auto helperEnds = [&] {
        return program.logCount(QStringLiteral("a picture helper overran its time and was ended"), velmo)
            + program.logCount(QStringLiteral("a picture helper was ended by a signal"), velmo);
    };
    const int endedBeforeQuitting = helperEnds();
    velmo->terminate();
    ASSERT_TRUE(velmo->waitForFinished(30000));
    EXPECT_EQ(helperEnds(), endedBeforeQuitting) << "the program waited for its helper\n" << program.logText();
    EXPECT_EQ(velmo->exitStatus(), QProcess::NormalExit) << program.logText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return helpersDrawing(endless).isEmpty(); }, 2000));
}

} // namespace
