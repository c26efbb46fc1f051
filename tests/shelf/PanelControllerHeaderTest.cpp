// The header inside the shelf controller: the reload fills the tabs, pinboards come and go with the model,
// the layout per edge turns the strip, the backdrop follows the strip's scrolling and the filters reach the
// status line.
#include "ShelfFixture.h"

#include "capture/PasteStack.h"
#include "shelf/BoardEditor.h"
#include "shelf/HeaderBackdrop.h"
#include "shelf/ShelfHeader.h"
#include "shelf/ShelfMenus.h"
#include "shelf/ShelfScrollView.h"
#include "shelf/ShelfTabs.h"
#include "theme/AnchoredPanel.h"
#include "theme/PermissionPanel.h"
#include "theme/SearchBox.h"
#include "theme/TabStrip.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include <QDir>
#include <QKeyEvent>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

class PanelControllerHeaderTest : public ShelfFixture { };

TEST_F(PanelControllerHeaderTest, ReloadsFillTheTabsAndFollowThePinboards)
{
    PanelController& panel = makeShelf();
    add(3);
    refresh();
    ShelfTabs& tabs = panel.header()->tabs();
    EXPECT_EQ(tabs.allButton()->count(), QStringLiteral("3"));
    EXPECT_EQ(tabs.typeButtons()[0]->count(), QStringLiteral("3"));
    EXPECT_EQ(tabs.strip()->current(), tabs.allButton());

    std::optional<Board> made;
    // The board starts with the first two of the three clips, which is where the counts of 2 below
    // come from. The callback copies the board into the optional, since it may arrive after this
    // call has returned.
    model->createBoard(QStringLiteral("Ideas"), 1, model->clips().mid(0, 2), [&](const Board& b) { made = b; });
    // made is tested first, so made->id is not read from an empty optional. Both parts are awaited
    // because the board can exist before the header has built its tab.
    waitUntil([&] { return made && tabs.boardButton(made->id); });
    EXPECT_EQ(tabs.orderedTabs().last()->text(), QStringLiteral("Ideas"));
    EXPECT_EQ(tabs.boardButton(made->id)->count(), QStringLiteral("2"));

    tabs.boardButton(made->id)->click();
    waitUntil([&] { return model->clips().size() == 2; });
    EXPECT_EQ(tabs.strip()->current(), tabs.boardButton(made->id));

    model->deleteBoard(*made);
    // The deleted board was the chosen one, so the query has to fall back to the whole history.
    // Only the board goes: its two clips are still counted in the 3 below.
    waitUntil([&] { return !tabs.boardButton(made->id); });
    EXPECT_EQ(tabs.strip()->current(), tabs.allButton()) << "the whole history shows again";
    EXPECT_EQ(model->clips().size(), 3);
}

TEST_F(PanelControllerHeaderTest, ASideShelfTurnsTheStripAndItsBackdropFollowsTheScroll)
{
    PanelController& panel = makeShelf();
    add(30);
    refresh();
    ShelfHeader& header = *panel.header();
    prefs->setShelfEdge(ShelfEdge::left);
    panel.show(false);
    run();
    ASSERT_EQ(header.layoutEdge(), ShelfEdge::left);
    EXPECT_TRUE(panel.scroll()->vertical());
    EXPECT_EQ(header.center()->parentWidget(), header.tabDocument());
    EXPECT_TRUE(header.searchBox()->isExpanded());
    EXPECT_FALSE(header.headerSolid());

    // Offset 2 still counts as the resting place and 3 does not, so the backdrop turns solid
    // between the two. Going back to 0 checks that the change also works in reverse.
    panel.scroll()->scrollTo(2);
    EXPECT_FALSE(header.headerSolid());
    panel.scroll()->scrollTo(3);
    EXPECT_TRUE(header.headerSolid());
    panel.scroll()->scrollTo(0);
    EXPECT_FALSE(header.headerSolid());

    prefs->setShelfEdge(ShelfEdge::bottom);
    // The shelf stays open while its edge changes. The new layout is expected as soon as
    // applyCardSize returns, with no run() in between: cards across instead of down, the search
    // box folded and the backdrop hidden.
    panel.applyCardSize();
    EXPECT_FALSE(panel.scroll()->vertical());
    EXPECT_FALSE(header.searchBox()->isExpanded());
    EXPECT_TRUE(header.headerBackdrop()->isHidden());
}

TEST_F(PanelControllerHeaderTest, TheFiltersInForceReachTheStatusLine)
{
    PanelController& panel = makeShelf();
    add(2);
    refresh();
    model->query().sourceID = QStringLiteral("org.example.Editor");
    refresh();
    // The source id org.example.Editor shows as Editor. Only the end of the line is compared, as
    // the count and the recording state stand before the filter.
    EXPECT_TRUE(panel.status()->text().endsWith(QStringLiteral("Filtered: Editor")))
        << qPrintable(panel.status()->text());
    EXPECT_TRUE(panel.header()->searchBox()->filterActive());
}

} // namespace

namespace {

// Renders the whole shelf with cards under its header per edge into the build tree (screenshots/shelf).
TEST_F(PanelControllerHeaderTest, PicturesOfTheShelfPerEdge)
{
    PanelController& panel = makeShelf();
    add(12);
    refresh();
    const QString shots = QStringLiteral(VELMO_BINARY_DIR "/screenshots/shelf");
    QDir().mkpath(shots);
    for (ShelfEdge edge : { ShelfEdge::bottom, ShelfEdge::left }) {
        // Each pass sets the edge while the shelf is hidden and hides it again at the end, so that
        // the next show lays it out anew for the other edge.
        prefs->setShelfEdge(edge);
        panel.show(false);
        run();
        if (ShelfEdges::isVertical(edge))
            panel.scroll()->scrollTo(60);
        run();
        QTest::qWait(400); // the backdrop's fade runs on the real clock
        const QString path = shots + QStringLiteral("/shelf-%1.png").arg(ShelfEdges::rawValue(edge));
        EXPECT_TRUE(panel.window()->grab().save(path)) << qPrintable(path);
        panel.hide(false);
        run();
    }
}

TEST_F(PanelControllerHeaderTest, APinboardMadeWithThePlusButtonIsChosenAndItsTabShown)
{
    PanelController& panel = makeShelf();
    add(2);
    refresh();
    panel.show(false);
    settle();
    run();
    ShelfTabs& tabs = panel.header()->tabs();
    ASSERT_EQ(tabs.strip()->current(), tabs.allButton());

    panel.header()->addBoardButton()->click();
    run(0);
    BoardEditor& editor = panel.menus().boardEditor();
    ASSERT_TRUE(editor.isOpen());
    editor.field()->setText(QStringLiteral("Trip"));
    // The Return key goes straight to the editor's handler, not through the window, so the test
    // does not depend on which widget has the keyboard focus. A true answer means the editor took
    // the key.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    ASSERT_TRUE(editor.handleCommand(&enter));

    // Choosing the new board touches the model, the query and the strip, perhaps at different
    // moments, so all must agree before the checks. The size test comes first because first() must
    // not be called on an empty list.
    waitUntil([&] {
        return model->boards().size() == 1 && model->query().boardID == model->boards().first().id
            && tabs.boardButton(model->boards().first().id) != nullptr
            && tabs.strip()->current() == tabs.boardButton(model->boards().first().id);
    });
    // value(0) gives a default Board for an empty list, so a wait that ran out shows up as a
    // failed name check and not as a crash.
    const Board made = model->boards().value(0);
    EXPECT_EQ(made.name, QStringLiteral("Trip"));
    VelmoButton* tab = tabs.boardButton(made.id);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isSelected());
    // isVisibleTo asks whether the tab or a parent below the window is hidden, whatever the state
    // of the window itself. The widths in the message help to tell whether the strip ran out of
    // room.
    EXPECT_TRUE(tab->isVisibleTo(tab->window()))
        << tab->isHidden() << " strip " << tabs.strip()->width() << " hint " << tabs.strip()->sizeHint().width()
        << " window " << tab->window()->width();
    EXPECT_TRUE(model->clips().isEmpty()) << "the new pinboard holds nothing yet";
}

TEST_F(PanelControllerHeaderTest, PermissionNeededOpensThePermissionsPanelAboveTheButton)
{
    trust.trusted = false;
    PanelController& panel = makeShelf();
    // Direct paste is switched on while trust is missing; this pairing is what brings up the
    // permission button awaited below.
    model->setDirectPaste(true);
    add(1);
    refresh();
    panel.show(false);
    settle();
    run();
    VelmoButton* button = panel.header()->permissionButton();
    waitUntil([&] { return button->isVisible(); });

    button->click();
    run(0);
    PermissionPanel* permissions = panel.permissionPanel();
    ASSERT_NE(permissions, nullptr);
    ASSERT_TRUE(permissions->panel()->isOpen());
    const auto* text = permissions->content()->findChild<ThemeLabel*>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Needed for pasting directly into apps.")))
        << text->text().toStdString();
    // Hung above the button, overlapping it sideways.
    const QRect frame = permissions->panel()->window()->frameGeometry();
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    // QRect::bottom() is y + height - 1: a panel at y 100 with height 50 ends at 149, so a button
    // starting at 149 or lower passes.
    EXPECT_LE(frame.bottom(), anchor.top())
        << "panel " << frame.y() << "+" << frame.height() << ", button " << anchor.y();
    EXPECT_TRUE(frame.left() < anchor.right() && anchor.left() < frame.right());

    // Its button asks for trust and closes the panel; pressing the header's button again opens it again,
    // and hiding the shelf closes it.
    auto* allow = permissions->content()->findChild<VelmoButton*>(QStringLiteral("allow"));
    ASSERT_NE(allow, nullptr);
    const int asked = trust.requests;
    allow->click();
    run();
    EXPECT_EQ(trust.requests, asked + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !permissions->panel()->isOpen(); }, 3000));
    button->click();
    run(0);
    EXPECT_TRUE(permissions->panel()->isOpen());
    panel.hide(false);
    run();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !permissions->panel()->isOpen(); }, 3000));
}

TEST_F(PanelControllerHeaderTest, PasteInSequenceWithoutTrustExplainsAtTheBarsButton)
{
    trust.trusted = false;
    PanelController& panel = makeShelf();
    add(3);
    refresh();
    panel.show(false);
    settle();
    run();
    panel.selectAll();
    run();
    const int asked = trust.requests;
    panel.startStack(panel.selectedClips());
    run(0);
    // The wish for a sequence is kept although nothing runs yet: sequenceWanted() is true while
    // the stack, checked last, has not started.
    EXPECT_TRUE(model->sequenceWanted());
    PermissionPanel* permissions = panel.permissionPanel();
    ASSERT_NE(permissions, nullptr);
    ASSERT_TRUE(permissions->panel()->isOpen());
    const auto* text = permissions->content()->findChild<ThemeLabel*>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Needed for Paste in Sequence"))) << text->text().toStdString();
    EXPECT_EQ(trust.requests, asked) << "explaining asks for nothing until the user presses the panel's button";
    EXPECT_FALSE(model->stack().isRunning());
}

} // namespace
