// The built program given PDF files that would cost it dearly to draw: one whose first page never finishes
// drawing, and one of 200 MB. The drawing happens in the limited picture helper, so the program goes on taking
// copies meanwhile, the cards keep their type icons, and quitting kills the helper instead of waiting for it.
#include "ProgramHome.h"
#include "platform/x11/JsonSettingsStore.h"
#include "support/HostilePdf.h"
#include "support/PrivateXServer.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class OutsideFilesProgramX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isValid());
        ASSERT_TRUE(makeProgramHome(home));
        {
            JsonSettingsStore settings(home.filePath(QStringLiteral("config/Velmo")));
            settings.setValue(QStringLiteral("captureEnabled"), true);
            settings.setValue(QStringLiteral("onboardingVersion"), 1.0);
        }
        velmo.setProcessEnvironment(programEnvironment(x.environment(), home));
        velmo.start(programPath(), { QStringLiteral("--login") });
        ASSERT_TRUE(velmo.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("launched; hot key")); }, 20000))
            << log().toStdString();
    }
    void TearDown() override { endProcesses({ &velmo }); }

    QString log()
    {
        m_log += QString::fromUtf8(velmo.readAllStandardError());
        return m_log;
    }
    QString historyFile() const { return home.filePath(QStringLiteral("data/Velmo/history.sqlite")); }
    QString newestPreview()
    {
        return historyRows(historyFile(), "SELECT preview FROM clips ORDER BY copied DESC").value(0);
    }
    QString newestPicture()
    {
        return historyRows(historyFile(),
            "SELECT CASE WHEN thumbnail IS NULL OR length(thumbnail) = 0 THEN 'none' ELSE 'picture' END FROM clips "
            "ORDER BY copied DESC")
            .value(0);
    }
    int itemCount() { return historyRows(historyFile(), "SELECT count(*) FROM clips").value(0).toInt(); }
    QString file(const QString& name, const QByteArray& bytes)
    {
        QFile out(files.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }
    // Helpers drawing the named file now, by their command lines (they outlive nothing, so any is a fault).
    int helpersDrawing(const QString& path)
    {
        int found = 0;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> args = cmdline.readAll().split('\0');
            if (args.size() >= 4 && args.at(0).endsWith("velmo-picture-helper") && args.at(3) == path.toUtf8())
                ++found;
        }
        return found;
    }
    bool copy(const QStringList& paths)
    {
        QByteArray list;
        for (const QString& path : paths)
            list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
        return x.run(QStringLiteral("xclip"),
            { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                QStringLiteral("text/uri-list") },
            list);
    }
    bool showShelf()
    {
        if (!x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("alt+shift+space") }))
            return false;
        return QTest::qWaitFor(
            [&] {
                return !x.output(QStringLiteral("xdotool"),
                             { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QStringLiteral("Clipboard History") })
                            .isEmpty();
            },
            15000);
    }

    PrivateXServer x;
    TempDir home;
    TempDir files;
    QProcess velmo;
    QString m_log;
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
    ASSERT_TRUE(copy({ endless, huge.fileName() }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return itemCount() == 1; }, 15000)) << log().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return helpersDrawing(endless) == 1; }, 10000)) << log().toStdString();
    ASSERT_TRUE(x.copy(QStringLiteral("taken while a page is drawn elsewhere")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return newestPreview() == QStringLiteral("taken while a page is drawn elsewhere"); }, 15000))
        << log().toStdString();
    EXPECT_GE(helpersDrawing(endless), 1) << "the text was taken while the helper still drew";
    EXPECT_EQ(helpersDrawing(huge.fileName()), 0);
    // The helper overruns its time or its CPU time and is ended; the files keep no picture, so their card shows
    // type icons.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return log().contains(QLatin1String("a picture helper overran its time and was ended"))
                || log().contains(QLatin1String("a picture helper was ended by a signal"));
        },
        30000))
        << log().toStdString();
    EXPECT_EQ(historyRows(historyFile(),
                  "SELECT CASE WHEN thumbnail IS NULL OR length(thumbnail) = 0 THEN 'none' "
                  "ELSE 'picture' END FROM clips WHERE kind = 'file'")
                  .value(0),
        QStringLiteral("none"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return helpersDrawing(endless) == 0; }, 2000));

    // On the shelf the files' card shows its type icons.
    ASSERT_TRUE(showShelf());
    QTest::qWait(1500); // the cards are drawn
    QDir().mkpath(QStringLiteral(VELMO_BINARY_DIR "/screenshots"));
    x.run(screenGrabberPath(), { QStringLiteral(VELMO_BINARY_DIR "/screenshots/outside-files-shelf.png") });

    // The endless file again, with another: while the helper draws it, quitting takes under a second and leaves
    // no helper behind.
    const QString other = file(QStringLiteral("other.pdf"), bluePdf());
    ASSERT_TRUE(copy({ endless, other }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return itemCount() == 3; }, 15000)) << log().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return helpersDrawing(endless) >= 1; }, 10000)) << log().toStdString();
    QTest::qWait(300); // well into the document

    QElapsedTimer quitting;
    quitting.start();
    velmo.terminate();
    ASSERT_TRUE(velmo.waitForFinished(10000));
    EXPECT_LT(quitting.elapsed(), 1000) << log().toStdString();
    EXPECT_EQ(velmo.exitStatus(), QProcess::NormalExit) << log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return helpersDrawing(endless) == 0; }, 2000));
}

} // namespace
