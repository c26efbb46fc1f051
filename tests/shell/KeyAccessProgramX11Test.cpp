// The built program on an X server started without the RECORD extension (Xvfb -extension RECORD): key access
// is missing: the program still runs (without the session's key stream), and its header's "Permission needed"
// button opens the permissions panel above it. (Nothing can press the panel's button here: clicks sent as events
// do not reach it and XTEST is missing; the real trust's explanation is tested in tests/app.) A real window manager
// (openbox) gives the shelf the keyboard.
#include "ProgramHome.h"
#include "platform/x11/JsonSettingsStore.h"
#include "support/PrivateXServer.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class KeyAccessProgramX11Test : public ::testing::Test {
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

    QString log()
    {
        m_log += QString::fromUtf8(velmo.readAllStandardError());
        return m_log;
    }
    // A click sent to a window as events at a point of the screen (XTEST, which would make it, is missing here).
    bool click(const QString& window, QPoint at)
    {
        return x.run(QStringLiteral("xdotool"),
                   { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) })
            && x.run(QStringLiteral("xdotool"),
                { QStringLiteral("mousedown"), QStringLiteral("--window"), window, QStringLiteral("1"),
                    QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mouseup"),
                    QStringLiteral("--window"), window, QStringLiteral("1") });
    }
    QStringList visibleWindows()
    {
        return x
            .output(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(velmo.processId()), QStringLiteral("") })
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QRect geometry(const QString& window)
    {
        const QString text = x.output(QStringLiteral("xdotool"), { QStringLiteral("getwindowgeometry"), window });
        const auto at = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(text);
        const auto size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(text);
        if (!at.hasMatch() || !size.hasMatch())
            return {};
        return QRect(
            at.captured(1).toInt(), at.captured(2).toInt(), size.captured(1).toInt(), size.captured(2).toInt());
    }
    QString shelfWindow()
    {
        return x
            .output(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("Clipboard History") })
            .section(QLatin1Char('\n'), 0, 0);
    }
    // The program's shown popover: a visible window of its own that is neither the shelf nor the notice, about
    // the permissions panel's width.
    QString popover()
    {
        const QString shelf = shelfWindow();
        for (const QString& window : visibleWindows()) {
            if (window == shelf)
                continue;
            const QRect frame = geometry(window);
            if (frame.width() >= 300 && frame.width() <= 560 && frame.height() >= 100 && frame.height() < 360)
                return window;
        }
        return {};
    }
    void grabScreen(const QString& name)
    {
        QDir().mkpath(QStringLiteral(VELMO_BINARY_DIR "/screenshots"));
        x.run(screenGrabberPath(), { QStringLiteral(VELMO_BINARY_DIR "/screenshots/") + name });
    }
    int explanations() { return int(log().count(QLatin1String("explained the missing key access"))); }

    PrivateXServer x { { QStringLiteral("-extension"), QStringLiteral("RECORD") } };
    TempDir home;
    QProcess wm;
    QProcess velmo;
    QString m_log;
};

TEST_F(KeyAccessProgramX11Test, TheProgramRunsAndPermissionNeededOpensThePanelAboveIt)
{
    {
        JsonSettingsStore settings(home.filePath(QStringLiteral("config/Velmo")));
        settings.setValue(QStringLiteral("captureEnabled"), true);
        settings.setValue(QStringLiteral("directPaste"), true);
        settings.setValue(QStringLiteral("onboardingVersion"), 1.0);
    }
    velmo.setProcessEnvironment(programEnvironment(x.environment(), home));
    velmo.start(programPath(), { QStringLiteral("--login") });
    ASSERT_TRUE(velmo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("launched; hot key live")); }, 20000))
        << log().toStdString();
    const QString historyFile = home.filePath(QStringLiteral("data/Velmo/history.sqlite"));
    for (const QString& text : { QStringLiteral("first line"), QStringLiteral("second line") }) {
        ASSERT_TRUE(x.copy(text));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return historyRows(historyFile, "SELECT preview FROM clips ORDER BY copied DESC").value(0) == text; },
            15000));
    }
    EXPECT_EQ(explanations(), 0) << "nothing is explained before the user asks for something that needs it";

    // This server has no XTEST, so nothing can type the hot key: a second launch shows the shelf, and keys and
    // clicks are sent to the program's windows as events.
    QProcess second;
    second.setProcessEnvironment(programEnvironment(x.environment(), home));
    second.start(programPath(), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    QString shelf;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(shelf = shelfWindow()).isEmpty(); }, 15000)) << log().toStdString();
    QTest::qWait(800);
    grabScreen(QStringLiteral("key-access-shelf.png"));

    // The header's "Permission needed" button, at the left of the header's first row.
    const QRect frame = geometry(shelf);
    ASSERT_TRUE(click(shelf, frame.topLeft() + QPoint(220, 27)));
    QString panel;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(panel = popover()).isEmpty(); }, 10000)) << [&] {
        grabScreen(QStringLiteral("key-access-no-panel.png"));
        return visibleWindows().join(QLatin1Char(' ')).toStdString();
    }();
    QTest::qWait(300);
    grabScreen(QStringLiteral("key-access-panel.png"));
    // The panel hangs above the button, over its middle.
    const QRect panelFrame = geometry(panel);
    EXPECT_LE(panelFrame.bottom(), frame.top() + 27 - 10);
    EXPECT_LT(panelFrame.left(), frame.left() + 220);
    EXPECT_GT(panelFrame.right(), frame.left() + 220);
    EXPECT_EQ(explanations(), 0) << "opening the panel asks for nothing";
    EXPECT_EQ(velmo.state(), QProcess::Running);
}

} // namespace
