// The shelf driven by real key and mouse events on its window: keys move the focus, copy and hide,
// clicks build a selection and the selection bar follows it.
#include "ShelfFixture.h"

#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/SelectionBar.h"
#include "theme/SearchBox.h"
#include "theme/ThemeLabel.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace velmo::test {
namespace {

    class PanelControllerKeysTest : public ShelfFixture {
    protected:
        // Fills the history before the shelf is shown and then waits until its window is active,
        // since keys sent to an inactive window may not reach the focused widget. The wait uses
        // EXPECT because ASSERT cannot leave a function that returns a value.
        PanelController& openShelf(int items)
        {
            PanelController& panel = makeShelf();
            ids = add(items);
            refresh();
            panel.show(false);
            settle();
            run();
            panel.window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(panel.window()));
            return panel;
        }
        // Keys go to the native window handle and not to a widget, so Qt picks the receiver by
        // focus as it does for a real keyboard. openShelf has to come first, because shelf and its
        // window are used unchecked.
        void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
        {
            QTest::keyClick(shelf->window()->windowHandle(), k, mods);
            scheduler.advance(AppModel::debounceDelay); // a search reloads the list after a pause
            settle();
        }
        // The text on the clipboard now.
        QString clipboardText()
        {
            return QString::fromUtf8(
                board.readAs(0, QStringLiteral("public.utf8-plain-text"), 0).value_or(QByteArray()));
        }
        // A card out of view may have no cell, so callers make sure the index has one first, as
        // the click test does for index 2.
        QWidget* cardAt(int index) { return shelf->collection()->cellForIndex(index)->card(); }

        QStringList ids; // oldest first; the list shows the newest first
    };

    TEST_F(PanelControllerKeysTest, ArrowsSelectAllAndEscapeNarrowThenHide)
    {
        PanelController& panel = openShelf(5);
        // The focus starts on the first card, so two steps lead to index 2. The selection moves
        // along with it and stays at one card.
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        EXPECT_EQ(panel.focusID(), model->clips().at(2).id) << "the third card";
        EXPECT_EQ(panel.selectedIDs().size(), 1);

        key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(panel.selectedIDs().size(), 5);
        EXPECT_TRUE(panel.selectionBarView()->shown());
        EXPECT_EQ(panel.selectionBarView()->countLabel()->text(), "5 selected");

        // Ctrl+A left the focus on index 2, and that card is what the first Escape falls back to.
        key(Qt::Key_Escape);
        EXPECT_EQ(panel.selectedIDs(), QSet<QString> { model->clips().at(2).id }) << "narrowed to the focus";
        EXPECT_FALSE(panel.selectionBarView()->shown());
        key(Qt::Key_Escape);
        EXPECT_TRUE(panel.isVisible()) << "within a second of the narrowing";
        run(1000);
        key(Qt::Key_Escape);
        EXPECT_FALSE(panel.isVisible());
    }

    TEST_F(PanelControllerKeysTest, ReturnAndCtrlDigitsCopyTheRightItem)
    {
        PanelController& panel = openShelf(4);
        QSignalSpy copied(model.get(), &AppModel::copied);
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        waitUntil([&] { return copied.size() == 1; });
        EXPECT_EQ(clipboardText(), "item1") << "the third card of four is the second oldest";
        EXPECT_FALSE(panel.isVisible());

        panel.show(false);
        settle();
        run();
        panel.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.window()));
        key(Qt::Key_5, Qt::ControlModifier);
        // Gives a wrongly queued copy the chance to arrive before the count is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(copied.size(), 1) << "only four items";
        // The list reads item3, item2, item1, item0, so digit 2 means item2. The earlier copy of
        // item1 has not moved it to the front, and holding Shift does not change which place the
        // digit picks.
        key(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
        waitUntil([&] { return copied.size() == 2; });
        EXPECT_EQ(clipboardText(), "item2");
    }

    TEST_F(PanelControllerKeysTest, ALetterOpensTheSearchWithIt)
    {
        PanelController& panel = openShelf(3);
        // A minus sign does not start a search, while a letter does and lands in the field as its
        // first character.
        key(Qt::Key_Minus);
        EXPECT_TRUE(model->query().text.isEmpty());
        key(Qt::Key_X);
        QLineEdit* field = panel.window()->findChild<SearchBox*>()->field();
        EXPECT_EQ(field->text(), "x");
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(model->query().text, "x");
        key(Qt::Key_Escape);
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_TRUE(model->query().text.isEmpty());
    }

    TEST_F(PanelControllerKeysTest, ClicksBuildTheSelectionAndTheBarFollows)
    {
        PanelController& panel = openShelf(5);
        ASSERT_TRUE(shelf->collection()->cellForIndex(2)) << "three cards in view";
        QTest::mouseClick(cardAt(0), Qt::LeftButton);
        // Shift extends from index 0 to 2, which makes three; Ctrl on index 1 then takes the
        // middle one out and leaves 0 and 2.
        QTest::mouseClick(cardAt(2), Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(panel.selectedIDs().size(), 3);
        EXPECT_TRUE(panel.selectionBarView()->shown());
        QTest::mouseClick(cardAt(1), Qt::LeftButton, Qt::ControlModifier);
        EXPECT_EQ(panel.selectedIDs().size(), 2);
        EXPECT_EQ(panel.selectedClips().size(), 2);

        // A plain press inside the selection narrows it on release.
        QTest::mouseClick(cardAt(2), Qt::LeftButton);
        EXPECT_EQ(panel.selectedIDs(), QSet<QString> { model->clips().at(2).id });
        EXPECT_FALSE(panel.selectionBarView()->shown());
    }

} // namespace
} // namespace velmo::test
