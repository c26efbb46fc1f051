// The built program driven from the keyboard alone, as a user does it: another program's line edit is in
// front, the hot key brings the shelf, the arrow keys walk to the third card and Return pastes it into the
// line edit. A private X server with a real window manager (openbox); copies come from xclip.
#include "support/ProgramTest.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class ShelfPasteProgramX11Test : public ProgramTest {
protected:
    ShelfPasteProgramX11Test()
        : ProgramTest(WindowManager::openbox)
    {
    }
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        program.usualSettings(); // the guide was seen
        program.setting(QStringLiteral("directPaste"), true);
    }
    // The line edit of another program, in front with the keyboard.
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
};

TEST_F(ShelfPasteProgramX11Test, HotKeyArrowsAndReturnPasteTheThirdCardIntoTheProgramInFront)
{
    ASSERT_TRUE(program.launch({ QStringLiteral("--login") })); // only the status item until the hot key

    // Four copies in another program, each taken into the history before the next.
    for (const char* text : { "first copy", "second copy", "third copy", "fourth copy" })
        ASSERT_TRUE(program.copyAndWait(QString::fromLatin1(text)));
    // The shelf shows the most recent first: its third card is the second copy.
    ASSERT_EQ(program.previews().value(2), QStringLiteral("second copy"));

    // The line edit of another program is in front and has the keyboard.
    PrivateXServer::LineEdit* edit = lineEditInFront();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->text.isEmpty());

    // The hot key brings the shelf, which takes the keyboard.
    ASSERT_TRUE(program.showShelf());
    program.grabScreen(QStringLiteral("keys-shelf-open.png"));

    // Along the bottom edge: Right twice reaches the third card, Return pastes it.
    for (const char* key : { "Right", "Right", "Return" })
        ASSERT_TRUE(program.key(QString::fromLatin1(key)));

    EXPECT_TRUE(edit->waitForText(QStringLiteral("second copy")))
        << "the line edit holds \"" << edit->text.toStdString() << "\"\n"
        << program.logText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000)) << "the shelf hid";
    EXPECT_EQ(program.activeWindow(), edit->window) << "the keyboard went back to the line edit";
    program.grabScreen(QStringLiteral("keys-pasted.png"));
}

// What a new user did for an hour, unattended: copies in another program, the hot key, a search typed into the
// open field whose one card Return pastes into the program in front, and Delete on a card, confirmed with
// Return, which takes the item out of the history. The home has no Desktop folder.
TEST_F(ShelfPasteProgramX11Test, AUsersJourneySearchPasteAndDelete)
{
    ASSERT_FALSE(QDir(program.home().filePath(QStringLiteral("Desktop"))).exists());
    ASSERT_TRUE(program.launch({ QStringLiteral("--login") }));

    const QString fib = QStringLiteral("def fib(n): return n if n < 2 else fib(n - 1) + fib(n - 2)");
    for (const QString& text : { QStringLiteral("a plain note"), fib, QStringLiteral("another note") })
        ASSERT_TRUE(program.copyAndWait(text));

    PrivateXServer::LineEdit* edit = lineEditInFront();
    ASSERT_NE(edit, nullptr);

    // A search typed on the open shelf leaves the one card that holds it; Return pastes it.
    // The search shows in the header, and the cards beside the first (which keeps the focus and a light running
    // around its edge) go.
    ASSERT_TRUE(program.showShelf());
    const QRect shelf = program.frame(program.shelfWindow());
    const QRect besideFirst(shelf.center().x(), shelf.top(), shelf.width() / 2, shelf.height());
    ASSERT_TRUE(program.waitForStillScreen(besideFirst));
    const QImage unfiltered = program.screen(besideFirst);
    ASSERT_TRUE(program.xdotool(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("fib") }));
    ASSERT_TRUE(program.waitForScreenChange(unfiltered, besideFirst)) << "the search did not show";
    program.grabScreen(QStringLiteral("journey-search.png"));
    ASSERT_TRUE(program.key(QStringLiteral("Return")));
    EXPECT_TRUE(edit->waitForText(fib)) << "the line edit holds \"" << edit->text.toStdString() << "\"";
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.shelfWindow().isEmpty(); }, 10000)) << "the shelf hid";

    // Delete asks about the focused card (the newest) and Return confirms: the item leaves the history.
    const QStringList before = program.previews();
    // The question shows above the shelf.
    ASSERT_TRUE(program.showShelf());
    const QRect above(0, 0, program.frame(program.shelfWindow()).right(), program.frame(program.shelfWindow()).top());
    ASSERT_TRUE(program.waitForStillScreen(above));
    const QImage unasked = program.screen(above);
    ASSERT_TRUE(program.key(QStringLiteral("Delete")));
    ASSERT_TRUE(program.waitForScreenChange(unasked, above)) << "no question about the card";
    program.grabScreen(QStringLiteral("journey-delete.png"));
    ASSERT_TRUE(program.key(QStringLiteral("Return")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.previews().size() == before.size() - 1; }, 10000))
        << program.previews().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(program.previews().contains(before.value(0)));
}

} // namespace
