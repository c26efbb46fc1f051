// The built program's log through a stretch of ordinary use: paste in sequence into another program's line
// edit, typing, the shelf shown again with its cards hovered and a card's menu opened, and the guide closed.
// Warnings there are noise a user's journal fills with: a painter on a device already being painted, and X
// errors for windows that went (the guide just closed, a window `_NET_ACTIVE_WINDOW` still names). A private
// X server with a real window manager (openbox); copies come from xclip.
#include "support/ProgramTest.h"

#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// The log lines that must never show, with what they are about.
QStringList quietLogNoise(const QString& log)
{
    static const QRegularExpression noise(
        QStringLiteral("QPainter::begin|Painter not active|QPainter::|X error|XCB error|BadWindow"));
    QStringList found;
    for (const QString& line : log.split(QLatin1Char('\n')))
        if (noise.match(line).hasMatch())
            found << line;
    return found;
}

class QuietLogProgramX11Test : public ProgramTest {
protected:
    QuietLogProgramX11Test()
        : ProgramTest(WindowManager::openbox)
    {
    }
    PrivateXServer::LineEdit* lineEditInFront()
    {
        PrivateXServer::LineEdit* edit = program.x().startLineEdit(lineEditHelperPath());
        EXPECT_NE(edit, nullptr);
        if (!edit || !program.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), edit->window })
            || !QTest::qWaitFor([&] { return program.activeWindow() == edit->window; }, 10000)) {
            ADD_FAILURE() << "the line edit did not come in front";
            return nullptr;
        }
        return edit;
    }
    void hoverAcross(const QRect& area)
    {
        for (int i = 1; i <= 8; ++i) {
            const QPoint at(area.left() + area.width() * i / 9, area.center().y());
            program.xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) });
            QTest::qWait(60); // hovering is what is done here: the pointer rests a moment on each card
        }
    }
};

TEST_F(QuietLogProgramX11Test, PasteInSequenceTypingMenusAndHoverLeaveNoPainterOrXErrorsInTheLog)
{
    program.usualSettings();
    program.setting(QStringLiteral("directPaste"), true);
    ASSERT_TRUE(program.launch({ QStringLiteral("--login") }));
    for (const char* text : { "alpha ", "beta ", "gamma " })
        ASSERT_TRUE(program.copyAndWait(QString::fromLatin1(text)));
    PrivateXServer::LineEdit* edit = lineEditInFront();
    ASSERT_NE(edit, nullptr);

    // Three cards selected, then paste in sequence; each Ctrl+V in the line edit pastes the next, oldest first.
    ASSERT_TRUE(program.showShelf());
    for (const char* key : { "shift+Right", "shift+Right" })
        ASSERT_TRUE(program.key(QString::fromLatin1(key)));
    ASSERT_TRUE(program.key(QStringLiteral("ctrl+shift+v")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000)) << program.logText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == edit->window; }, 10000));
    for (const char* text : { "alpha ", "alpha beta ", "alpha beta gamma " }) {
        ASSERT_TRUE(program.key(QStringLiteral("ctrl+v")));
        ASSERT_TRUE(edit->waitForText(QString::fromLatin1(text))) << edit->text.toStdString();
        // The next item goes on the clipboard a moment after the line edit read this one: nothing outside the
        // program marks that moment.
        QTest::qWait(1000);
    }

    // Typing on, then the shelf again: its cards hovered, a card's menu opened and closed.
    ASSERT_TRUE(program.xdotool(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("typed on") }));
    ASSERT_TRUE(edit->waitForText(QStringLiteral("alpha beta gamma typed on"))) << edit->text.toStdString();
    ASSERT_TRUE(program.showShelf());
    const QRect shelf = program.frame(program.shelfWindow());
    hoverAcross(shelf);
    const QPoint card(shelf.left() + shelf.width() / 9, shelf.center().y());
    ASSERT_TRUE(program.xdotool({ QStringLiteral("mousemove"), QString::number(card.x()), QString::number(card.y()),
        QStringLiteral("click"), QStringLiteral("3") }));
    QTest::qWait(400); // the menu's slide has no event outside the program to wait on
    ASSERT_TRUE(program.key(QStringLiteral("Escape")));
    hoverAcross(shelf);
    ASSERT_TRUE(program.key(QStringLiteral("Escape")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000));
    ASSERT_TRUE(program.xdotool(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral(" end") }));
    ASSERT_TRUE(edit->waitForText(QStringLiteral("alpha beta gamma typed on end"))) << edit->text.toStdString();

    ASSERT_TRUE(program.quit());
    const QStringList noise = quietLogNoise(program.log());
    EXPECT_TRUE(noise.isEmpty()) << noise.size() << " lines, the first: " << noise.value(0).toStdString() << "\n"
                                 << program.logText();
}

// The hot key pressed over the guide (the shelf opening in front of it and closing again, the guide coming back
// with the keys) and a paste in sequence that runs to its end leave no painter warning in the log.
TEST_F(QuietLogProgramX11Test, TheHotKeyOverTheGuideAndAFinishedSequenceLeaveNoPainterWarnings)
{
    program.usualSettings();
    program.setting(QStringLiteral("onboardingVersion"), 0.0);
    program.setting(QStringLiteral("directPaste"), true);
    ASSERT_TRUE(program.launch());
    QString guide;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !(guide = program.visibleWindow(QStringLiteral("Welcome to Velmo"))).isEmpty(); }, 20000))
        << program.logText();
    for (const char* text : { "first ", "second " })
        ASSERT_TRUE(program.copyAndWait(QString::fromLatin1(text)));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(program.showShelf());
        ASSERT_TRUE(program.waitForStillScreen());
        ASSERT_TRUE(program.key(QStringLiteral("Escape")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000));
        ASSERT_TRUE(program.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), guide }));
        ASSERT_TRUE(program.waitForStillScreen());
    }
    ASSERT_TRUE(program.xdotool({ QStringLiteral("windowclose"), guide }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.visibleWindow(QStringLiteral("Welcome")).isEmpty(); }, 10000));

    // Paste in sequence to its end: both items, then the sequence ends by itself.
    PrivateXServer::LineEdit* edit = lineEditInFront();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(program.showShelf());
    ASSERT_TRUE(program.key(QStringLiteral("shift+Right")));
    ASSERT_TRUE(program.key(QStringLiteral("ctrl+shift+v")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000)) << program.logText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == edit->window; }, 10000));
    for (const char* text : { "first ", "first second " }) {
        ASSERT_TRUE(program.key(QStringLiteral("ctrl+v")));
        ASSERT_TRUE(edit->waitForText(QString::fromLatin1(text))) << edit->text.toStdString();
        QTest::qWait(1000); // the next item goes on the clipboard a moment later, with no outside marker
    }
    ASSERT_TRUE(program.showShelf());
    ASSERT_TRUE(program.waitForStillScreen());
    ASSERT_TRUE(program.key(QStringLiteral("Escape")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000));

    ASSERT_TRUE(program.quit());
    const QStringList noise = quietLogNoise(program.log());
    EXPECT_TRUE(noise.isEmpty()) << noise.size() << " lines, the first: " << noise.value(0).toStdString() << "\n"
                                 << program.logText();
}

// A strip longer than the shelf (its edges fade over cards that cast shadows) shown after a paste in sequence and
// scrolled, and the guide's pages sliding both ways (the welcome page's cards fading inside the page's own fade)
// with the hot key pressed while they move: no painter warning in the log.
TEST_F(QuietLogProgramX11Test, FadingStripsAndSlidingPagesUnderTheHotKeyLeaveNoPainterWarnings)
{
    program.usualSettings();
    program.setting(QStringLiteral("onboardingVersion"), 0.0);
    program.setting(QStringLiteral("directPaste"), true);
    ASSERT_TRUE(program.launch());
    QString guide;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !(guide = program.visibleWindow(QStringLiteral("Welcome to Velmo"))).isEmpty(); }, 20000))
        << program.logText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == guide; }, 10000));
    // Forward and back again, the hot key pressed while the welcome page slides in, and Escape.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(program.key(QStringLiteral("Return")));
        ASSERT_TRUE(program.waitForStillScreen());
        ASSERT_TRUE(program.key(QStringLiteral("Escape")));
        ASSERT_TRUE(program.showShelf(QStringLiteral("alt+shift+space")));
        ASSERT_TRUE(program.key(QStringLiteral("Escape")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == guide; }, 10000));
        ASSERT_TRUE(program.waitForStillScreen());
    }
    ASSERT_TRUE(program.xdotool({ QStringLiteral("windowclose"), guide }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.visibleWindow(QStringLiteral("Welcome")).isEmpty(); }, 10000));

    for (int i = 1; i <= 14; ++i)
        ASSERT_TRUE(program.copyAndWait(QStringLiteral("item %1").arg(i)));
    PrivateXServer::LineEdit* edit = lineEditInFront();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(program.showShelf());
    ASSERT_TRUE(program.key(QStringLiteral("shift+Right")));
    ASSERT_TRUE(program.key(QStringLiteral("ctrl+shift+v")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000)) << program.logText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == edit->window; }, 10000));
    ASSERT_TRUE(program.key(QStringLiteral("ctrl+v")));
    // Oldest first: the card next to the newest.
    ASSERT_TRUE(edit->waitForText(QStringLiteral("item 13"))) << edit->text.toStdString();
    QTest::qWait(1000); // the next item goes on the clipboard a moment later, with no outside marker
    // The shelf again while the sequence runs, walked to its far end and back (the strip scrolls, its edges
    // fade), then the sequence's last paste.
    ASSERT_TRUE(program.showShelf());
    for (int i = 0; i < 13; ++i)
        ASSERT_TRUE(program.key(QStringLiteral("Right")));
    ASSERT_TRUE(program.waitForStillScreen());
    ASSERT_TRUE(program.key(QStringLiteral("Home")));
    ASSERT_TRUE(program.waitForStillScreen());
    ASSERT_TRUE(program.key(QStringLiteral("Escape")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.activeWindow() == edit->window; }, 10000));
    ASSERT_TRUE(program.key(QStringLiteral("ctrl+v")));
    QTest::qWait(1000);

    ASSERT_TRUE(program.quit());
    const QStringList noise = quietLogNoise(program.log());
    EXPECT_TRUE(noise.isEmpty()) << noise.size() << " lines, the first: " << noise.value(0).toStdString() << "\n"
                                 << program.logText();
}

// A window `_NET_ACTIVE_WINDOW` still names after it went (the shelf of an instance that ended while it was in
// front, with no window manager to say otherwise), and the guide's window closed: windows that are gone are
// passed over without a word.
TEST(QuietLogNoWindowManagerProgramX11Test, WindowsThatAreGoneAreSkippedWithoutAWarning)
{
    ProgramUnderTest program;
    ASSERT_TRUE(program.isReady());
    program.setting(QStringLiteral("captureEnabled"), true);
    program.setting(QStringLiteral("directPaste"), true);
    {
        // A window made the active one, then gone with its connection.
        xcb_connection_t* conn = xcb_connect(program.x().display().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(conn));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
        const xcb_window_t window = xcb_generate_id(conn);
        xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const char name[] = "_NET_ACTIVE_WINDOW";
        auto* reply = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, sizeof(name) - 1, name), nullptr);
        ASSERT_NE(reply, nullptr);
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, screen->root, reply->atom, XCB_ATOM_WINDOW, 32, 1, &window);
        std::free(reply);
        std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); // a round trip
        xcb_disconnect(conn);
    }
    // The first launch shows the guide; it is closed at once.
    ASSERT_TRUE(program.launch());
    QString guide;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !(guide = program.visibleWindow(QStringLiteral("Welcome"))).isEmpty(); }, 20000))
        << program.logText();
    ASSERT_TRUE(program.xdotool({ QStringLiteral("windowclose"), guide }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.visibleWindow(QStringLiteral("Welcome")).isEmpty(); }, 10000));
    // Copies and typing ask what holds the keyboard and which window is in front.
    for (const char* text : { "one", "two" })
        ASSERT_TRUE(program.copyAndWait(QString::fromLatin1(text)));
    ASSERT_TRUE(program.xdotool(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("typed") }));
    ASSERT_TRUE(program.showShelf(QStringLiteral("alt+shift+space"), false));
    ASSERT_TRUE(program.key(QStringLiteral("Escape")));
    ASSERT_TRUE(program.quit());
    const QStringList noise = quietLogNoise(program.log());
    EXPECT_TRUE(noise.isEmpty()) << noise.size() << " lines, the first: " << noise.value(0).toStdString() << "\n"
                                 << program.logText();
}

} // namespace
