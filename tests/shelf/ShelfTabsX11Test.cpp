// Drops on a pinboard tab during a real drag of this program, on the test X server.
#include "DropEvents.h"
#include "HeaderFixture.h"

#include "shelf/header/ShelfTabs.h"

using namespace velmo;
using namespace velmo::test;

namespace {

// Offers a pinboard's tab the same payload twice during the program's own drag, first as plain
// text and then as item ids, and expects only the second to be accepted and to pin.
class ShelfTabsX11Test : public HeaderFixture { };

TEST_F(ShelfTabsX11Test, ThisProgramsDragOfItemIdsPins)
{
    make();
    const Board pinboard = makeBoard(QStringLiteral("Launch"));
    const QStringList ids { insert(QStringLiteral("a")), insert(QStringLiteral("b")), insert(QStringLiteral("c")) };
    model->history().refresh(false, true);
    settle();
    ShelfTabs tabs(model->history(), model->edits(), model->line());
    tabs.strip()->resize(1400, 32);
    tabs.strip()->show();
    VelmoButton* tab = tabs.boardButton(pinboard.id);
    const QByteArray joined = ids.join(QLatin1Char('\n')).toUtf8();

    // The bytes are the same as in the second drop, so only the format can explain the refusal.
    // The empty message also shows that the later text comes from the second drop.
    const DropOutcome plain = deliverDuringOwnDrag(tab, "text/plain", joined);
    EXPECT_FALSE(plain.entered) << "this program's drag without item ids";
    EXPECT_TRUE(model->line().message().isEmpty());

    // Three ids joined by line breaks must count as three items, both in the message, read before
    // settle(), and in the board's count, read after it.
    const DropOutcome own = deliverDuringOwnDrag(tab, clipIdsMimeType, joined);
    EXPECT_TRUE(own.entered);
    EXPECT_TRUE(own.dropped);
    EXPECT_EQ(model->line().message(), QStringLiteral("Pinned 3 items to Launch"));
    settle();
    EXPECT_EQ(model->history().counts().boards.value(pinboard.id), 3);
}

} // namespace
