// The selection bar steps aside while selected cards are dragged out of the shelf and comes back after.
#include "ShelfFixture.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/strip/CardStrip.h"

#include <QDrag>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

class SelectionBarDrag : public ShelfFixture {
protected:
    ShelfController& open() { return shownShelf(3); }
};

TEST_F(SelectionBarDrag, HidesWhileCardsAreDraggedAndReturnsAfter)
{
    struct Case {
        const char* name;
        Qt::DropAction result;
    };
    const Case cases[] = {
        { "dropped back on the shelf", Qt::CopyAction },
        { "cancelled", Qt::IgnoreAction },
    };
    ShelfController& panel = open();
    SelectionBar* bar = panel.selection().bar();
    for (const Case& c : cases) {
        panel.selection().selectAll();
        run();
        ASSERT_TRUE(bar->shown()) << c.name;
        ClipCell* cell = panel.collection()->cellForIndex(0);
        ASSERT_NE(cell, nullptr) << c.name;
        CardView* card = cell->card();
        bool hiddenDuringDrag = false;
        card->runDrag = [&](QDrag*) {
            hiddenDuringDrag = panel.state().draggingCards() && !bar->shown();
            return c.result;
        };
        // A press on a card of the selection, then a drag: the whole selection travels.
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
        ASSERT_TRUE(card->maybeStartDrag(QPointF(60, 20))) << c.name;
        run();
        EXPECT_TRUE(hiddenDuringDrag) << c.name;
        EXPECT_EQ(panel.state().selectedIDs().size(), 3) << c.name;
        EXPECT_FALSE(panel.state().draggingCards()) << c.name;
        EXPECT_TRUE(bar->shown()) << c.name << ": the bar is back once the drag ended";
    }
}

} // namespace
