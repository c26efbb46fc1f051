// The built program on an X server started without the RECORD extension (Xvfb -extension RECORD): key access
// is missing: the program still runs (without the session's key stream), and its header's "Permission needed"
// button opens the permissions panel above it. (Nothing can press the panel's button here: clicks sent as events
// do not reach it and XTEST is missing; the real trust's explanation is tested in tests/app.) A real window manager
// (openbox) gives the shelf the keyboard.
#include "support/ProgramTest.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class KeyAccessProgramX11Test : public ProgramTest {
protected:
    KeyAccessProgramX11Test()
        : ProgramTest(WindowManager::openbox, { QStringLiteral("-extension"), QStringLiteral("RECORD") })
    {
    }

    // A click sent to a window as events at a point of the screen (XTEST, which would make it, is missing here).
    bool click(const QString& window, QPoint at)
    {
        return program.xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) })
            && program.xdotool({ QStringLiteral("mousedown"), QStringLiteral("--window"), window, QStringLiteral("1"),
                QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mouseup"), QStringLiteral("--window"),
                window, QStringLiteral("1") });
    }
    QStringList visibleWindows()
    {
        return program
            .xdotoolOutput({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(program.current()->processId()), QStringLiteral("") })
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The program's shown popover: a visible window of its own that is neither the shelf nor the notice, about
    // the permissions panel's width.
    QString popover()
    {
        const QString shelf = program.shelfWindow();
        for (const QString& window : visibleWindows()) {
            if (window == shelf)
                continue;
            const QRect frame = program.frame(window);
            if (frame.width() >= 300 && frame.width() <= 560 && frame.height() >= 100 && frame.height() < 360)
                return window;
        }
        return {};
    }
    int explanations() { return program.logCount(QStringLiteral("explained the missing key access")); }
};

TEST_F(KeyAccessProgramX11Test, TheProgramRunsAndPermissionNeededOpensThePanelAboveIt)
{
    program.usualSettings();
    program.setting(QStringLiteral("directPaste"), true);
    QProcess* velmo = program.launch({ QStringLiteral("--login") });
    ASSERT_TRUE(velmo);
    for (const QString& text : { QStringLiteral("first line"), QStringLiteral("second line") })
        ASSERT_TRUE(program.copyAndWait(text));
    EXPECT_EQ(explanations(), 0) << "nothing is explained before the user asks for something that needs it";

    // This server has no XTEST, so nothing can type the hot key: a second launch shows the shelf, and keys and
    // clicks are sent to the program's windows as events.
    const int frames = program.logCount(QStringLiteral("shelf first frame after"), velmo);
    ASSERT_TRUE(program.secondLaunch());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !program.shelfWindow().isEmpty()
                && program.logCount(QStringLiteral("shelf first frame after"), velmo) > frames;
        },
        15000))
        << program.logText(velmo);
    // The shelf's header has come to its place (the focused card below it keeps a light running around it).
    const QString shelf = program.shelfWindow();
    const QRect frame = program.frame(shelf);
    ASSERT_TRUE(program.waitForStillScreen(QRect(frame.topLeft(), QSize(frame.width(), 50))));
    program.grabScreen(QStringLiteral("key-access-shelf.png"));

    // The header's "Permission needed" button, at the left of the header's first row.
    ASSERT_TRUE(click(shelf, frame.topLeft() + QPoint(220, 27)));
    QString panel;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(panel = popover()).isEmpty(); }, 10000)) << [&] {
        program.grabScreen(QStringLiteral("key-access-no-panel.png"));
        return visibleWindows().join(QLatin1Char(' ')).toStdString();
    }();
    ASSERT_TRUE(program.waitForStillScreen(program.frame(panel)));
    program.grabScreen(QStringLiteral("key-access-panel.png"));
    // The panel hangs above the button, over its middle.
    const QRect panelFrame = program.frame(panel);
    EXPECT_LE(panelFrame.bottom(), frame.top() + 27 - 10);
    EXPECT_LT(panelFrame.left(), frame.left() + 220);
    EXPECT_GT(panelFrame.right(), frame.left() + 220);
    EXPECT_EQ(explanations(), 0) << "opening the panel asks for nothing";
    EXPECT_EQ(velmo->state(), QProcess::Running);
}

} // namespace
