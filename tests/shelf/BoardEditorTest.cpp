/*
 * Opens the pinboard editor from an anchor in a shown window, drives it by keys, clicks and direct
 * edits of the field, and checks what it saves. Each show() takes the anchor, a board to edit or
 * nothing to create one, a suggested colour and a save handler; the handler from recorder()
 * appends to a list that the assertions read. Closing the popover drops the handler, so each
 * opening is given a new one. Motion is reduced by default, and one test turns it back on to watch
 * the swatches animate.
 */
#include "shelf/header/BoardEditor.h"

#include "shelf/header/BoardSwatch.h"
#include "support/FakeDesktopAppearance.h"
#include "support/FakeScheduler.h"
#include "theme/AnchoredPanel.h"
#include "theme/BoardPalette.h"
#include "theme/Motion.h"
#include "theme/ThemeClock.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo {
namespace {

    struct Saved {
        QString name;
        int color;
        bool operator==(const Saved&) const = default;
    };

    // The editor hanging from a button of a shown window, with no motion unless a test turns it on.
    class BoardEditorTest : public ::testing::Test {
    protected:
        // The fakes go in through global setters before the window is shown. With Reduce Motion
        // on, a swatch reaches its final look at once, so a test can assert right after a click.
        BoardEditorTest()
        {
            desktop.setReduceMotion(true);
            VelmoTheme::setDesktop(&desktop);
            ThemeClock::set(&clock);
            window.resize(600, 400);
            anchor = new QWidget(&window);
            anchor->setGeometry(280, 300, 40, 30);
            window.show();
        }
        ~BoardEditorTest() override
        {
            // The globals point at members of this fixture, so they are cleared here, before those
            // members are destroyed. Otherwise they would still point at dead objects when the
            // next test starts.
            ThemeClock::set(nullptr);
            VelmoTheme::setDesktop(nullptr);
        }

        BoardEditor::SaveAction recorder()
        {
            return [this](const QString& name, int color) { saves.append({ name, color }); };
        }
        void key(int k, const QString& text = {})
        {
            // Keys reach the open popover through the application, as they would from the user's window.
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
            // sendEvent() delivers at once and leaves the event with the caller, so the event can
            // live on the stack and a test can check the outcome on its next line.
            QApplication::sendEvent(&window, &press);
        }
        int chosenSwatch() const
        {
            // Goes through all the swatches instead of stopping at the first marked one, so that a
            // second mark fails the test. No mark at all gives -1.
            int chosen = -1;
            for (int i = 0; i < editor.swatches().size(); ++i)
                if (editor.swatches()[i]->isChosen()) {
                    EXPECT_EQ(chosen, -1) << "two swatches marked";
                    chosen = i;
                }
            return chosen;
        }

        // Members are destroyed in reverse order: the editor goes before the window, which owns
        // the anchor, and both fakes outlive the two of them.
        test::FakeDesktopAppearance desktop;
        test::FakeScheduler clock;
        QWidget window;
        QWidget* anchor;
        BoardEditor editor;
        QList<Saved> saves;
    };

    TEST_F(BoardEditorTest, ReturnSavesTheNameAsTypedAndEscapeCloses)
    {
        // An empty name and one of blanks reach the handler unchanged: the editor neither trims
        // nor refuses them. Each round also relies on the one before having closed the popover,
        // because show() on an open editor closes it instead of opening it anew.
        for (const QString& typed : { QStringLiteral("Groceries"), QString(), QStringLiteral("   ") }) {
            editor.show(anchor, std::nullopt, 0, recorder());
            ASSERT_TRUE(editor.isOpen());
            editor.field()->setText(typed);
            key(Qt::Key_Return);
            EXPECT_FALSE(editor.popover()->isOpen());
            ASSERT_FALSE(saves.isEmpty());
            EXPECT_EQ(saves.last(), (Saved { typed, 0 }));
        }
        EXPECT_EQ(saves.size(), 3);

        editor.show(anchor, std::nullopt, 0, recorder());
        editor.field()->setText(QStringLiteral("Never"));
        key(Qt::Key_Escape);
        EXPECT_FALSE(editor.popover()->isOpen());
        EXPECT_FALSE(editor.hasSaveAction()); // closing drops the handler
        EXPECT_EQ(saves.size(), 3);

        // Cancel closes without saving too; typed keys go to the field although the panel has no focus.
        editor.show(anchor, std::nullopt, 0, recorder());
        editor.field()->clearFocus();
        key(Qt::Key_A, QStringLiteral("a"));
        key(Qt::Key_B, QStringLiteral("b"));
        EXPECT_EQ(editor.field()->text(), QStringLiteral("ab"));
        editor.cancelButton()->click();
        EXPECT_FALSE(editor.popover()->isOpen());
        EXPECT_EQ(saves.size(), 3);
    }

    TEST_F(BoardEditorTest, ColourIndexesWrapIntoThePaletteNeverNegative)
    {
        struct Case {
            std::optional<int> boardColor; // editing a pinboard of this colour, else creating
            int suggested;
            int shown;
        };
        // The index wraps over the nine colours and comes out non-negative: 9 gives 0, 10 gives 1,
        // -1 gives 8, and -10, whose remainder in C++ is -1, gives 8 as well. When a board is
        // edited its own colour wins over the suggestion, as in { -10, 3, 8 }, where the 3 is
        // ignored.
        const Case cases[] = {
            { std::nullopt, 4, 4 },
            { std::nullopt, 1, 1 },
            { std::nullopt, 9, 0 },
            { 10, 0, 1 },
            { -1, 0, 8 },
            { -10, 3, 8 },
            { std::nullopt, -1, 8 },
        };
        for (const Case& c : cases) {
            std::optional<Board> board;
            if (c.boardColor)
                board = Board { QStringLiteral("B"), QStringLiteral("Work"), *c.boardColor };
            editor.show(anchor, board, c.suggested, recorder());
            ASSERT_TRUE(editor.isOpen());
            EXPECT_EQ(chosenSwatch(), c.shown) << c.suggested << " " << c.boardColor.value_or(99);
            editor.commitButton()->click();
            // What is saved is the wrapped index, not the number the board came with: a board of
            // colour 10 saves 1 although no swatch was clicked.
            EXPECT_EQ(saves.last().color, c.shown);
            EXPECT_EQ(saves.last().name, board ? QStringLiteral("Work") : QString());
        }
    }

    TEST_F(BoardEditorTest, TitlesAndButtonsFollowEditingOrCreating)
    {
        editor.show(anchor, Board { QStringLiteral("B"), QStringLiteral("Work"), 2 }, 0, recorder());
        EXPECT_EQ(editor.title()->text(), QStringLiteral("Edit Pinboard"));
        EXPECT_EQ(editor.commitButton()->text(), QStringLiteral("Save"));
        EXPECT_EQ(editor.field()->text(), QStringLiteral("Work"));
        EXPECT_EQ(editor.swatches().size(), 9);
        EXPECT_EQ(editor.swatches()[3]->color(), BoardPalette::color(3));
        // The spoken names count from one, so index 3 is "Colour 4".
        EXPECT_EQ(editor.swatches()[3]->accessibleName(), QStringLiteral("Colour 4"));

        // Asking again while it is open closes it and keeps the first handler's place empty.
        editor.show(anchor, std::nullopt, 0, [](const QString&, int) { FAIL() << "the second handler ran"; });
        EXPECT_FALSE(editor.popover()->isOpen());
        EXPECT_FALSE(editor.hasSaveAction());

        editor.show(anchor, std::nullopt, 0, recorder());
        EXPECT_EQ(editor.title()->text(), QStringLiteral("New Pinboard"));
        EXPECT_EQ(editor.commitButton()->text(), QStringLiteral("Create"));
        EXPECT_EQ(editor.field()->text(), QString());
        EXPECT_EQ(editor.field()->placeholderText(), QStringLiteral("Name"));
    }

    TEST_F(BoardEditorTest, ClickingASwatchMovesTheMark)
    {
        editor.show(anchor, std::nullopt, 2, recorder());
        BoardSwatch* before = editor.swatches()[2];
        BoardSwatch* after = editor.swatches()[6];
        EXPECT_DOUBLE_EQ(before->ringOpacity(), 1.0);
        EXPECT_DOUBLE_EQ(before->dotScale(), BoardSwatch::chosenDotScale);

        // With Reduce Motion both change at once.
        QTest::mouseClick(after, Qt::LeftButton);
        EXPECT_EQ(chosenSwatch(), 6);
        EXPECT_DOUBLE_EQ(after->ringOpacity(), 1.0);
        EXPECT_DOUBLE_EQ(after->dotScale(), BoardSwatch::chosenDotScale);
        EXPECT_DOUBLE_EQ(before->ringOpacity(), 0.0);
        EXPECT_DOUBLE_EQ(before->dotScale(), 1.0);

        // Otherwise the ring fades and the dot springs.
        desktop.setReduceMotion(false);
        // The previous click left this ring at 0, so a value below 1 right after this one shows
        // that the ring did not jump to its end.
        QTest::mouseClick(before, Qt::LeftButton);
        EXPECT_EQ(chosenSwatch(), 2);
        EXPECT_TRUE(Motion::isAnimating(before, "ringOpacity"));
        EXPECT_TRUE(Motion::isAnimating(before, "dotScale"));
        EXPECT_LT(before->ringOpacity(), 1.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Motion::isAnimating(before, "ringOpacity"); }, 3000));
        EXPECT_DOUBLE_EQ(before->ringOpacity(), 1.0);
        // The ring and the dot are separate animations, so each gets its own wait. The dot's
        // resting scale is compared within 1e-3, more loosely than the ring's opacity.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Motion::isAnimating(before, "dotScale"); }, 5000));
        EXPECT_NEAR(before->dotScale(), BoardSwatch::chosenDotScale, 1e-3);
        EXPECT_NEAR(after->ringOpacity(), 0.0, 1e-9);

        editor.commitButton()->click();
        EXPECT_EQ(saves.last().color, 2);
    }

    // The colours take the keys as one radio group does: Tab from the name lands on the chosen colour (its
    // ring shows), the arrows choose the next or previous one, wrapping, and Tab goes back to the name, which
    // takes the typing again.
    TEST_F(BoardEditorTest, TabReachesTheColoursAndTheArrowsChooseThem)
    {
        editor.show(anchor, std::nullopt, 2, recorder());
        const int count = int(editor.swatches().size());
        // An empty optional means that no swatch has the keys and typing goes to the name;
        // otherwise it holds the index of the swatch that has them.
        EXPECT_FALSE(editor.keyedSwatch());
        key(Qt::Key_Tab);
        ASSERT_EQ(editor.keyedSwatch(), 2);
        EXPECT_TRUE(editor.swatches()[2]->isKeyed());
        key(Qt::Key_Right);
        EXPECT_EQ(chosenSwatch(), 3);
        EXPECT_EQ(editor.keyedSwatch(), 3);
        EXPECT_FALSE(editor.swatches()[2]->isKeyed());
        // From 3 the four steps go to 2, 1 and 0, and then round to the last index, which is 8
        // with nine colours.
        for (int i = 0; i < 4; ++i)
            key(Qt::Key_Left);
        EXPECT_EQ(chosenSwatch(), count - 1) << "wraps to the last colour";
        key(Qt::Key_Space, QStringLiteral(" "));
        EXPECT_EQ(editor.field()->text(), QString()) << "Space on a colour types nothing";
        key(Qt::Key_Backtab);
        EXPECT_FALSE(editor.keyedSwatch());
        editor.field()->clearFocus();
        key(Qt::Key_A, QStringLiteral("a"));
        EXPECT_EQ(editor.field()->text(), QStringLiteral("a"));
        key(Qt::Key_Right);
        EXPECT_EQ(chosenSwatch(), count - 1) << "the arrows move the text cursor, not the colour";
        key(Qt::Key_Return);
        EXPECT_EQ(saves.last(), (Saved { QStringLiteral("a"), count - 1 }));
    }

} // namespace
} // namespace velmo
