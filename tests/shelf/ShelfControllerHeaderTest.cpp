// The header inside the shelf controller: the reload fills the tabs, pinboards come and go with the model,
// the layout per edge turns the strip, the backdrop follows the strip's scrolling and the filters reach the
// status line.
#include "ShelfFixture.h"

#include "capture/PasteStack.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "platform/FutureReply.h"
#include "shelf/header/BoardEditor.h"
#include "shelf/header/HeaderBackdrop.h"
#include "shelf/header/KeyGuide.h"
#include "shelf/header/ShelfFilters.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/header/ShelfTabs.h"
#include "shelf/menus/ShelfMenus.h"
#include "shelf/selection/SelectionBar.h"
#include "shelf/strip/CardStrip.h"
#include "shelf/strip/ShelfScrollView.h"
#include "shelf/window/ShelfWindow.h"
#include "support/FakeDesktopAppearance.h"
#include "support/ShotChecks.h"
#include "theme/AnchoredPanel.h"
#include "theme/LogoView.h"
#include "theme/MenuPopover.h"
#include "theme/MetalRing.h"
#include "theme/PermissionPanel.h"
#include "theme/SearchBox.h"
#include "theme/TabStrip.h"
#include "theme/ThemeClock.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// Adds nothing to ShelfFixture; deriving only gives these tests a suite name of their own.
// GoogleTest builds a new fixture object for each test, so changes to its members end with the
// test. What is set through static calls, such as VelmoTheme::setDesktop, outlives the fixture and
// has to be put back by the test itself.
class ShelfControllerHeaderTest : public ShelfFixture { };

TEST_F(ShelfControllerHeaderTest, ReloadsFillTheTabsAndFollowThePinboards)
{
    ShelfController& panel = makeShelf();
    add(3);
    refresh();
    ShelfTabs& tabs = panel.header()->tabs();
    EXPECT_EQ(tabs.allButton()->count(), QStringLiteral("3"));
    EXPECT_EQ(tabs.typeButtons()[0]->count(), QStringLiteral("3"));
    EXPECT_EQ(tabs.strip()->current(), tabs.allButton());

    // The reply arrives later and the callback writes into a local by reference, so the test must
    // not leave this scope before it has come. The first two clips go in with the board, which is
    // where the count "2" below comes from.
    std::optional<Board> made;
    whenReady(model->edits().createBoard(QStringLiteral("Ideas"), 1, model->history().clips().mid(0, 2)), model.get(),
        [&](const Board& b) { made = b; });
    // Reply and tab may arrive at different moments, so both are awaited. Testing made first also
    // keeps made->id from being read while the optional is empty.
    waitUntil([&] { return made && tabs.boardButton(made->id); });
    EXPECT_EQ(tabs.orderedTabs().last()->text(), QStringLiteral("Ideas"));
    EXPECT_EQ(tabs.boardButton(made->id)->count(), QStringLiteral("2"));

    // Choosing the tab narrows the list from three clips to the two on the pinboard, so the size
    // tells when the new query has been answered.
    tabs.boardButton(made->id)->click();
    waitUntil([&] { return model->history().clips().size() == 2; });
    EXPECT_EQ(tabs.strip()->current(), tabs.boardButton(made->id));

    // The board is deleted while its own tab is the chosen one. The selection must then fall back
    // to the tab for everything and the list must grow from two clips to three again.
    model->edits().deleteBoard(*made);
    waitUntil([&] { return !tabs.boardButton(made->id); });
    EXPECT_EQ(tabs.strip()->current(), tabs.allButton()) << "the whole history shows again";
    EXPECT_EQ(model->history().clips().size(), 3);
}

TEST_F(ShelfControllerHeaderTest, ASideShelfTurnsTheStripAndItsBackdropFollowsTheScroll)
{
    ShelfController& panel = makeShelf();
    // The scroll checks below need more cards than fit on the shelf, or the strip would have
    // nowhere to scroll to.
    add(30);
    refresh();
    ShelfHeader& header = *panel.header();
    // Here the edge changes before the shelf is shown. Further down it changes while the shelf is
    // open, and applyCardSize is called before the new layout is checked.
    prefs->shelf().setShelfEdge(ShelfEdge::left);
    panel.show(false);
    run();
    // An ASSERT, because none of the expectations that follow mean anything if the header is still
    // laid out for another edge.
    ASSERT_EQ(header.layoutEdge(), ShelfEdge::left);
    EXPECT_TRUE(panel.scroll()->vertical());
    // On a side shelf the middle of the header is a child of the tab document, and the search box
    // stands open from the start instead of waiting to be expanded.
    EXPECT_EQ(header.center()->parentWidget(), header.tabDocument());
    EXPECT_TRUE(header.search().box()->isExpanded());
    EXPECT_FALSE(header.headerSolid());

    // Pins the threshold from both sides: an offset of 2 leaves the header clear, 3 makes it
    // solid, and going back to 0 clears it again.
    panel.scroll()->scrollTo(2);
    EXPECT_FALSE(header.headerSolid());
    panel.scroll()->scrollTo(3);
    EXPECT_TRUE(header.headerSolid());
    panel.scroll()->scrollTo(0);
    EXPECT_FALSE(header.headerSolid());

    prefs->shelf().setShelfEdge(ShelfEdge::bottom);
    panel.applyCardSize();
    // Everything the side layout changed must be undone on the way back: the strip runs sideways,
    // the search box is collapsed and the backdrop is hidden.
    EXPECT_FALSE(panel.scroll()->vertical());
    EXPECT_FALSE(header.search().box()->isExpanded());
    EXPECT_TRUE(header.headerBackdrop()->isHidden());
}

TEST_F(ShelfControllerHeaderTest, TheFiltersInForceReachTheStatusLine)
{
    ShelfController& panel = makeShelf();
    add(2);
    refresh();
    {
        // The query is copied, changed in one field and set as a whole, so its other fields keep
        // their values.
        ClipQuery edited = model->history().query();
        edited.sourceID = QStringLiteral("org.example.Editor");
        model->history().setQuery(edited);
    }
    refresh();
    // Only the end of the line is compared, so other status text may stand before it. The filter
    // is named "Editor" although the query holds the full "org.example.Editor".
    EXPECT_TRUE(panel.header()->status()->text().endsWith(QStringLiteral("Filtered: Editor")))
        << qPrintable(panel.header()->status()->text());
    EXPECT_TRUE(panel.header()->search().box()->filterActive());
}

// The header's controls a person sees, with their rectangles in the content's coordinates: the first row, and
// either the selection bar's items or the middle's (search box, divider, tabs, "+").
QList<std::pair<QString, QRect>> shownHeaderItems(ShelfController& panel)
{
    ShelfHeader& header = *panel.header();
    // The logo's parent serves as the common coordinate space. Rectangles taken relative to
    // different parents could not be compared with each other.
    QWidget* content = header.logo()->parentWidget();
    QList<std::pair<QString, QRect>> items;
    // Leaves out null, hidden and empty widgets, so callers can offer every control without
    // checking first. isVisibleTo asks about the chain up to the window, so the answer does not
    // depend on the window itself being on screen.
    const auto take = [&](const QString& name, QWidget* w) {
        if (!w || !w->isVisibleTo(panel.window()) || w->width() <= 0 || w->height() <= 0)
            return;
        // mapTo requires content to be an ancestor of the widget, so a control added to this list
        // must live somewhere below the logo's parent.
        items.append({ name, QRect(w->mapTo(content, QPoint(0, 0)), w->size()) });
    };
    take(QStringLiteral("logo"), header.logo());
    take(QStringLiteral("badge"), header.previewBadge());
    take(QStringLiteral("status"), header.status());
    take(QStringLiteral("permission"), header.permissionButton());
    take(QStringLiteral("guide"), header.toolbar().guide());
    take(QStringLiteral("key button"), header.toolbar().guideButton());
    take(QStringLiteral("divider"), header.toolbarDivider());
    take(QStringLiteral("eyedropper"), header.toolbar().eyedropperButton());
    take(QStringLiteral("more"), header.toolbar().moreButton());
    take(QStringLiteral("saved"), header.toolbar().savedButton());
    take(QStringLiteral("hide"), header.toolbar().hideButton());
    SelectionBar* bar = panel.selection().bar();
    // The bar and the middle take turns in the same place, so only one of the two sets is
    // collected. Calling this before and after selecting therefore checks two different headers.
    if (bar->shown()) {
        take(QStringLiteral("count"), bar->countLabel());
        for (VelmoButton* b : bar->buttons())
            take(b->accessibleName(), b);
        take(QStringLiteral("deselect"), bar->deselectButton());
    } else {
        // On a side shelf the search box is not collected, so expectApart does not compare it with
        // anything there.
        if (!header.sideShelf())
            take(QStringLiteral("search"), header.search().box());
        take(QStringLiteral("centre divider"), header.centerDivider());
        // The "tab " prefix is more than a label: expectApart uses it, together with the name "+",
        // to recognise the items that scroll on a side shelf.
        for (VelmoButton* tab : header.tabs().orderedTabs())
            take(QStringLiteral("tab ") + tab->text(), tab);
        take(QStringLiteral("+"), header.addBoardButton());
    }
    return items;
}

// No two of the items overlap, and each lies wholly on the shelf (a side shelf's tabs scroll in their row).
void expectApart(const QList<std::pair<QString, QRect>>& items, int contentWidth, bool side)
{
    for (int i = 0; i < items.size(); ++i) {
        const auto& [name, rect] = items.at(i);
        // Scrolling items may reach past the shelf's ends, so they skip the two bounds checks.
        // They still take part in the overlap check below.
        const bool scrolls = side && (name.startsWith(QStringLiteral("tab ")) || name == QStringLiteral("+"));
        if (!scrolls) {
            EXPECT_GE(rect.left(), 0) << qPrintable(name);
            // QRect::right() is left + width - 1, hence the - 1 here. On a shelf 300 wide, an item
            // at 290 with width 10 has its right at 299 and just fits.
            EXPECT_LE(rect.right(), contentWidth - 1) << qPrintable(name);
        }
        // Starting at i + 1 compares each pair once and never an item with itself. Items that
        // merely touch pass: one at 0 with width 10 covers 0 to 9 and does not intersect one that
        // begins at 10.
        for (int j = i + 1; j < items.size(); ++j)
            EXPECT_FALSE(rect.intersects(items.at(j).second))
                << qPrintable(name) << " "
                << qPrintable(
                       QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()))
                << " overlaps " << qPrintable(items.at(j).first)
                << qPrintable(QStringLiteral(" (%1,%2 %3x%4)")
                                  .arg(items.at(j).second.x())
                                  .arg(items.at(j).second.y())
                                  .arg(items.at(j).second.width())
                                  .arg(items.at(j).second.height()));
    }
}

// From the narrowest shelf (a compact side shelf) to a bottom shelf 2560 points wide, with the guide open, a
// long status line and two pinboards: the header's controls never overlap, neither with nothing selected nor
// while the selection bar takes the middle's place (the search box, the tabs and "+" go from view then).
TEST_F(ShelfControllerHeaderTest, NothingInTheHeaderOverlapsAtAnyWidth)
{
    struct Width {
        ShelfEdge edge;
        int width;
    };
    const Width widths[] = { { ShelfEdge::left, 300 }, { ShelfEdge::left, 320 }, { ShelfEdge::bottom, 624 },
        { ShelfEdge::bottom, 700 }, { ShelfEdge::bottom, 784 }, { ShelfEdge::bottom, 1008 },
        { ShelfEdge::bottom, 1264 }, { ShelfEdge::bottom, 1424 }, { ShelfEdge::bottom, 1904 },
        { ShelfEdge::bottom, 2544 }, { ShelfEdge::bottom, 2560 } };
    // Written before makeShelf, so the shelf finds the setting when it is built and every width is
    // measured with the guide taking its room.
    defaults.setValue(QStringLiteral("showGuide"), true);
    ShelfController& panel = makeShelf();
    add(12);
    refresh();
    for (const char* name : { "Ideas", "Reading list" }) {
        std::optional<Board> made;
        whenReady(model->edits().createBoard(QString::fromLatin1(name), 2, {}), model.get(),
            [&](const Board& b) { made = b; });
        // Waiting inside the loop keeps made alive until the callback has written to it, and
        // finishes one pinboard before the next is asked for.
        waitUntil([&] { return made.has_value(); });
    }
    refresh();
    model->line().setMessage(QStringLiteral("Copied from a window with a rather long name a moment ago"));
    for (const Width& w : widths) {
        SCOPED_TRACE(QStringLiteral("%1 shelf %2 wide").arg(ShelfEdges::rawValue(w.edge)).arg(w.width).toStdString());
        prefs->shelf().setShelfEdge(w.edge);
        panel.show(false);
        run();
        // Resized only after showing, so that the width under test is the last one set. A side
        // shelf gets a height of 700 and a bottom shelf 396.
        panel.window()->resize(w.width, ShelfEdges::isVertical(w.edge) ? 700 : 396);
        run();
        // A minimum size could keep the window wider than asked for. The checks would then measure
        // another width than the one the trace names.
        ASSERT_EQ(panel.window()->width(), w.width);
        expectApart(shownHeaderItems(panel), w.width, ShelfEdges::isVertical(w.edge));

        panel.selection().selectAll();
        ASSERT_TRUE(waitForStillness(panel.window())); // the fades run on the real clock
        run(300);
        ASSERT_TRUE(panel.selection().bar()->shown());
        EXPECT_FALSE(panel.header()->center()->isVisibleTo(panel.window())) << "the middle gave the bar its place";
        // The same check again, now on the bar's items, because shownHeaderItems switches its list
        // once the bar is shown.
        expectApart(shownHeaderItems(panel), w.width, ShelfEdges::isVertical(w.edge));
        // Every item of the bar shows whole: none is cut off at the bar's end.
        SelectionBar* bar = panel.selection().bar();
        // Each part is mapped into the bar's parent and must lie wholly inside its rectangle. A
        // part reaching past it would be clipped on screen, which the overlap check alone would
        // not notice.
        QWidget* area = bar->parentWidget();
        QList<QWidget*> parts { bar->countLabel(), bar->deselectButton() };
        for (VelmoButton* b : bar->buttons())
            parts.append(b);
        for (QWidget* part : parts)
            EXPECT_TRUE(area->rect().contains(QRect(part->mapTo(area, QPoint(0, 0)), part->size())))
                << qPrintable(part->accessibleName()) << " is cut off at the bar's end";
        // Closes the shelf, so the next round sets its edge while the shelf is hidden and lays it
        // out afresh when showing it.
        panel.hide(false);
        run();
    }
}

// Typing, the search key and the magnifier all open the search box to its full width: the query shows in the
// field, the list follows it and the filter button inside the box opens the filters; with window animations
// (a compositor runs), without a compositor and under Reduce Motion.
TEST_F(ShelfControllerHeaderTest, EveryWayIntoTheSearchOpensTheFieldWithItsFilters)
{
    struct Desktop {
        const char* name;
        bool noCompositor;
        bool reduceMotion;
    };
    const Desktop desktops[] = { { "with a compositor", false, false }, { "without a compositor", true, false },
        { "reduce motion", false, true } };
    enum class Way { typing, searchKey, magnifier };
    const std::pair<const char*, Way> ways[]
        = { { "typing", Way::typing }, { "Ctrl+F", Way::searchKey }, { "the magnifier", Way::magnifier } };
    // Stands in for the real desktop settings, so all three cases run the same on any machine. The
    // theme is given a pointer to this local, which is why the test ends by setting it back to
    // null.
    FakeDesktopAppearance desktop;
    VelmoTheme::setDesktop(&desktop);
    ShelfController& panel = makeShelf();
    add(2, QStringLiteral("apple"));
    // The query "b" matches "berry" but not "apple", so of these five clips exactly three must
    // remain after typing.
    add(3, QStringLiteral("berry"), 10);
    refresh();
    ShelfHeader& header = *panel.header();
    SearchBox& box = *header.search().box();
    QWidget* content = header.logo()->parentWidget();
    // Keys go to the native window, not to a widget, so the shelf's own routing decides where they
    // land. Advancing the scheduler by the debounce delay lets the delayed query run without
    // waiting in real time.
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(panel.window()->windowHandle(), k, mods);
        scheduler.advance(HistoryList::debounceDelay);
        settle();
    };
    // Three desktops times three ways make nine rounds on one and the same shelf, so each round
    // also checks that the one before left nothing behind.
    for (const Desktop& d : desktops) {
        for (const auto& [wayName, way] : ways) {
            SCOPED_TRACE(std::string(d.name) + ", " + wayName);
            // The case without a compositor is played through the fake's reduced transparency.
            // Both settings are made before the shelf is shown, so the opening already follows
            // them.
            desktop.setReduceTransparency(d.noCompositor);
            desktop.setReduceMotion(d.reduceMotion);
            ASSERT_TRUE(showActive(panel));
            // The previous round ended with the box open and a query in it. Finding it collapsed
            // shows that hiding and showing the shelf resets it.
            ASSERT_FALSE(box.isExpanded());
            EXPECT_EQ(box.width(), ShelfSearch::kCollapsed);

            switch (way) {
            case Way::typing:
                // A single key press has to do two things here: open the box and still arrive in
                // the field as its first letter. The other two ways open the box first and type
                // afterwards.
                key(Qt::Key_B);
                break;
            case Way::searchKey:
                key(Qt::Key_F, Qt::ControlModifier);
                key(Qt::Key_B);
                break;
            case Way::magnifier:
                QTest::mouseClick(box.activateButton(), Qt::LeftButton);
                key(Qt::Key_B);
                break;
            }
            // The box may widen by an animation on the real clock, which the scheduler cannot
            // advance, so this polls for up to two seconds until the full width is reached
            // exactly.
            EXPECT_TRUE(QTest::qWaitFor([&] { return box.width() == ShelfSearch::kExpanded; }, 2000))
                << "the box is " << box.width() << " points wide";
            EXPECT_TRUE(box.isExpanded());
            EXPECT_TRUE(box.field()->hasFocus());
            // Exactly one "b": a letter lost while opening would leave the field empty, and text
            // left from an earlier round would make it longer.
            EXPECT_EQ(box.field()->text(), QStringLiteral("b"));
            EXPECT_EQ(model->history().query().text, QStringLiteral("b"));
            waitUntil([&] { return panel.state().renderedClips().size() == 3; });

            // The field and the filter button lie inside the box, side by side, and the box on the shelf.
            const QRect boxRect(box.mapTo(content, QPoint(0, 0)), box.size());
            EXPECT_TRUE(content->rect().contains(boxRect));
            // geometry() is relative to the widget's parent, unlike boxRect, which was mapped into
            // the content. That is why these two are compared with box.rect().
            const QRect field = box.field()->geometry();
            const QRect filter = box.filterButton()->geometry();
            EXPECT_TRUE(box.field()->isVisibleTo(&box));
            EXPECT_GE(field.width(), 100);
            EXPECT_TRUE(box.rect().contains(field));
            EXPECT_TRUE(box.filterButton()->isVisibleTo(&box));
            EXPECT_TRUE(box.rect().contains(filter));
            EXPECT_FALSE(field.intersects(filter));
            // A widget can count as visible while it is still faded out, so its opacity is awaited
            // as well.
            EXPECT_TRUE(QTest::qWaitFor([&] { return SearchBox::alphaOf(box.field()) == 1.0; }, 2000))
                << "the field shows";

            QTest::mouseClick(box.filterButton(), Qt::LeftButton);
            waitUntil([&] { return header.search().filters().menu().panel().isOpen(); });
            header.search().filters().menu().close();
            // The popover closes in its own time. The shelf is hidden only once no anchored panel
            // is open any more, so the next round does not begin with one still on screen.
            EXPECT_TRUE(QTest::qWaitFor([] { return AnchoredPanel::openCount() == 0; }, 3000));
            panel.hide(false);
            run();
        }
    }
    VelmoTheme::setDesktop(nullptr);
}

// In the night look the focused card wears the turning metal ring. After a search and its clearing the open
// shelf, left alone, comes to rest: no frames are asked for and no animation runs.
TEST_F(ShelfControllerHeaderTest, AnOpenShelfLeftAloneAfterASearchAsksForNoFrames)
{
    FakeDesktopAppearance desktop;
    VelmoTheme::setDesktop(&desktop);
    VelmoTheme::apply(QStringLiteral("night"));
    // Puts the theme's timing on the test's scheduler, so the ring's frames can be run quickly and
    // counted. The fades stay on the real clock, so this test has to wait on both.
    ThemeClock::set(&scheduler);
    ShelfController& panel = makeShelf();
    add(2, QStringLiteral("apple"));
    add(3, QStringLiteral("berry"), 10);
    refresh();
    ASSERT_TRUE(showActive(panel));
    // One letter opens a search and the two Escapes must undo it completely: afterwards all five
    // clips are listed again and the box is collapsed.
    for (Qt::Key k : { Qt::Key_B, Qt::Key_Escape, Qt::Key_Escape }) {
        QTest::keyClick(panel.window()->windowHandle(), k);
        scheduler.advance(HistoryList::debounceDelay);
        settle();
    }
    waitUntil([&] { return panel.state().renderedClips().size() == 5; });
    ASSERT_FALSE(panel.header()->search().box()->isExpanded());
    // Fetched only after the full list is back, because the search changed which clip, and so
    // possibly which cell, comes first.
    ClipCell* first = panel.collection()->cellForIndex(0);
    ASSERT_TRUE(first && first->card());
    MetalRing* ring = first->card()->metal();
    ASSERT_NE(ring, nullptr) << "the focused card wears its ring";
    // Without this check the test could pass with a ring that never turned at all.
    EXPECT_FALSE(ring->atRest()) << "it turns while the shelf is being used";

    // Runs past the whole turning time with 1000 to spare, so the ring should have stopped before
    // the baseline is taken.
    run(int(MetalRing::kTurnFor.count()) + 1000);
    ASSERT_TRUE(waitForStillness(panel.window())); // the fades and the box's closing run on the real clock
    // Both counters are read only after the ring and the real-time fades have ended. Taken
    // earlier, they would count the tail of the search as idle activity.
    const quint64 frames = ring->frames();
    const std::size_t wakeUps = scheduler.ranCount();
    run(5000);
    EXPECT_EQ(ring->frames(), frames) << "frames asked for by an idle shelf";
    // Stricter than the frame count: no scheduled job of any kind may have run in that span, not
    // even one that draws nothing.
    EXPECT_EQ(scheduler.ranCount(), wakeUps) << "wake-ups of an idle shelf";
    int running = 0;
    // findChildren searches the whole tree below the window, so this covers the animations owned
    // by the shelf's widgets, however deep, but not those without a parent there.
    for (QAbstractAnimation* a : panel.window()->findChildren<QAbstractAnimation*>())
        running += a->state() == QAbstractAnimation::Running ? 1 : 0;
    EXPECT_EQ(running, 0) << "animations still running";

    // The clock, the look and the desktop are shared beyond this test, and two of them point to
    // objects that end with it, so all three are put back.
    ThemeClock::set(nullptr);
    VelmoTheme::apply(QStringLiteral("light"));
    VelmoTheme::setDesktop(nullptr);
}

// With the guide open, the pinboard tabs the row has no room for are offered by the button at the end of the
// tab row, the status line keeps its whole text wherever the kind tabs leave room for it, and the guide shows
// the whole groups there is room for.
TEST_F(ShelfControllerHeaderTest, TheOpenGuideLeavesThePinboardTabsInReach)
{
    defaults.setValue(QStringLiteral("showGuide"), true);
    ShelfController& panel = makeShelf();
    add(3);
    refresh();
    for (const char* name : { "Ideas", "Reading list", "Recipes" }) {
        std::optional<Board> made;
        whenReady(model->edits().createBoard(QString::fromLatin1(name), 4, {}), model.get(),
            [&](const Board& b) { made = b; });
        waitUntil([&] { return made.has_value(); });
    }
    refresh();
    const QString message = QStringLiteral("Copied from a window with a rather long name a moment ago");
    model->line().setMessage(message);
    ShelfHeader& header = *panel.header();
    // The general rules are checked at every width. The status line's share counts only from 1424
    // up, and a row with no hidden tab is demanded only at 2560.
    for (int width : { 1264, 1424, 1600, 1904, 2560 }) {
        SCOPED_TRACE(width);
        panel.show(false);
        run();
        panel.window()->resize(width, 396);
        run();
        ASSERT_TRUE(header.toolbar().guideButton()->isSelected());
        KeyGuide* guide = header.toolbar().guide();
        // wholeGroupsWidth must give back the very width it is handed. A smaller result would mean
        // the guide has room left over that shows only part of a group.
        EXPECT_EQ(guide->width(), guide->wholeGroupsWidth(guide->width())) << "the open guide shows whole groups";
        const QList<VelmoButton*> tabs = header.tabs().orderedTabs();
        // Three of the ten are the pinboards made above; the other seven are there without them.
        ASSERT_EQ(tabs.size(), 10);
        int hidden = 0;
        for (VelmoButton* tab : tabs)
            hidden += tab->isVisibleTo(panel.window()) ? 0 : 1;
        // Compares two truths, so it fails both ways: when tabs are hidden without a button to
        // reach them, and when the button shows although nothing is hidden.
        EXPECT_EQ(hidden > 0, header.tabs().strip()->overflowButton()->isVisibleTo(panel.window()))
            << hidden << " tabs hidden";
        // Pinboard tabs give way before the status line: it keeps its usual share (up to 260 points) wherever
        // the kind tabs leave it that much.
        if (width >= 1424) {
            // The line never needs more than its text takes. At a point scale of 1, a text 180
            // wide asks for 180 and one 400 wide for 260; a larger font scale raises that cap with
            // it.
            const int share = std::min(header.status()->sizeHint().width(), qRound(260 * ThemeFonts::pointScale()));
            EXPECT_GE(header.status()->width(), share) << qPrintable(header.status()->shownText());
        }
        if (width == 2560) {
            EXPECT_EQ(hidden, 0) << "a row this wide holds every tab beside the open guide";
        }
        panel.hide(false);
        run();
    }
}

} // namespace

namespace {

// Renders the whole shelf with cards under its header per edge into the build tree (screenshots/shelf).
TEST_F(ShelfControllerHeaderTest, PicturesOfTheShelfPerEdge)
{
    ShelfController& panel = makeShelf();
    add(12);
    refresh();
    // The literal is joined to the macro at compile time, so VELMO_BINARY_DIR has to be defined as
    // a quoted string.
    const QString shots = QStringLiteral(VELMO_BINARY_DIR "/screenshots/shelf");
    // Saving an image does not create folders, so the path is made first. mkpath also succeeds
    // when it already exists.
    QDir().mkpath(shots);
    for (ShelfEdge edge : { ShelfEdge::bottom, ShelfEdge::left }) {
        prefs->shelf().setShelfEdge(edge);
        panel.show(false);
        run();
        // Scrolled well past the offset of 3 at which the header turns solid, so the picture of
        // the side shelf shows cards running under the backdrop.
        if (ShelfEdges::isVertical(edge))
            panel.scroll()->scrollTo(60);
        run();
        ASSERT_TRUE(waitForStillness(panel.window())); // the backdrop's fade runs on the real clock
        const QString path = shots + QStringLiteral("/shelf-%1.png").arg(ShelfEdges::rawValue(edge));
        // Only the writing is checked. The picture is not compared with anything and is there for
        // a person to look at.
        EXPECT_TRUE(panel.window()->grab().save(path)) << qPrintable(path);
        panel.hide(false);
        run();
    }
}

TEST_F(ShelfControllerHeaderTest, APinboardMadeWithThePlusButtonIsChosenAndItsTabShown)
{
    ShelfController& panel = shownShelf(2);
    ShelfTabs& tabs = panel.header()->tabs();
    ASSERT_EQ(tabs.strip()->current(), tabs.allButton());

    panel.header()->addBoardButton()->click();
    run(0);
    BoardEditor& editor = panel.commands().menus().boardEditor();
    ASSERT_TRUE(editor.isOpen());
    editor.field()->setText(QStringLiteral("Trip"));
    // The key event is handed straight to the editor, so the result does not depend on which
    // window has the keyboard focus. A true return means the editor took the key as its own.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    ASSERT_TRUE(editor.handleCommand(&enter));

    // The model's list, its query and the tabs need not change at the same moment, so all four
    // conditions must hold at once. The size is tested first because first() may not be called on
    // an empty list.
    waitUntil([&] {
        return model->history().boards().size() == 1
            && model->history().query().boardID == model->history().boards().first().id
            && tabs.boardButton(model->history().boards().first().id) != nullptr
            && tabs.strip()->current() == tabs.boardButton(model->history().boards().first().id);
    });
    const Board made = model->history().boards().value(0);
    EXPECT_EQ(made.name, QStringLiteral("Trip"));
    VelmoButton* tab = tabs.boardButton(made.id);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isSelected());
    // Shown in the row, or, where the kind tabs leave it no room, held by the button that offers it.
    VelmoButton* more = tabs.strip()->overflowButton();
    EXPECT_TRUE(tab->isVisibleTo(tab->window()) || (more->isVisibleTo(tab->window()) && more->isSelected()))
        << tab->isHidden() << " strip " << tabs.strip()->width() << " hint " << tabs.strip()->sizeHint().width()
        << " window " << tab->window()->width();
    EXPECT_TRUE(model->history().clips().isEmpty()) << "the new pinboard holds nothing yet";
}

TEST_F(ShelfControllerHeaderTest, PermissionNeededOpensThePermissionsPanelAboveTheButton)
{
    trust.trusted = false;
    ShelfController& panel = makeShelf();
    // Direct pasting is wanted while trust is missing. The two together make the header offer its
    // permission button, and the panel's text below names this very use.
    model->paste().setDirectPaste(true);
    add(1);
    refresh();
    panel.show(false);
    settle();
    run();
    VelmoButton* button = panel.header()->permissionButton();
    waitUntil([&] { return button->isVisible(); });

    // Trust may have been read any number of times while the shelf was opening, so the test
    // compares the difference made by the click, not a total.
    const int rereads = trust.rereads;
    button->click();
    run(0);
    PermissionPanel* permissions = panel.commands().permissionPanel();
    ASSERT_NE(permissions, nullptr);
    ASSERT_TRUE(permissions->panel()->isOpen());
    EXPECT_EQ(trust.rereads, rereads + 1) << "what the panel explains is read again as it opens";
    const auto* text = permissions->content()->findChild<ThemeLabel*>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Needed for pasting directly into apps.")))
        << text->text().toStdString();
    // Hung above the button, overlapping it sideways.
    const QRect frame = permissions->panel()->window()->frameGeometry();
    // frameGeometry() of a window is in screen coordinates, so the button is mapped to the screen
    // as well before the two are compared.
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_LE(frame.bottom(), anchor.top())
        << "panel " << frame.y() << "+" << frame.height() << ", button " << anchor.y();
    // Two spans overlap when each begins before the other ends. Above and overlapping sideways
    // together mean that the panel hangs over its button, not off to one side.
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
    // The same panel object is used again, so the pointer fetched earlier stays good for the
    // second opening and for the closing with the shelf.
    button->click();
    run(0);
    EXPECT_TRUE(permissions->panel()->isOpen());
    panel.hide(false);
    run();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !permissions->panel()->isOpen(); }, 3000));
}

TEST_F(ShelfControllerHeaderTest, PasteInSequenceWithoutTrustExplainsAtTheBarsButton)
{
    trust.trusted = false;
    ShelfController& panel = shownShelf(3);
    panel.selection().selectAll();
    run();
    // Taken before the stack is started, so a request for trust made by starting it would show up
    // in the comparison below.
    const int asked = trust.requests;
    // Called directly with the selected clips, without a click on the bar's button, though the
    // selection bar is up because everything is selected.
    panel.commands().startStack(panel.selection().selectedClips());
    run(0);
    // The wish and the running stack are two separate states. The wish is kept while trust is
    // missing, and the stack must still not be running at the end.
    EXPECT_TRUE(model->paste().sequenceWanted());
    PermissionPanel* permissions = panel.commands().permissionPanel();
    ASSERT_NE(permissions, nullptr);
    ASSERT_TRUE(permissions->panel()->isOpen());
    const auto* text = permissions->content()->findChild<ThemeLabel*>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Needed for Paste in Sequence"))) << text->text().toStdString();
    EXPECT_EQ(trust.requests, asked) << "explaining asks for nothing until the user presses the panel's button";
    EXPECT_FALSE(model->paste().stack().isRunning());
}

} // namespace
