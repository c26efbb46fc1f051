// The header on the shelf's surface: its arrangement per edge, the search box, the backdrop of side shelves,
// the status line beside the permission button, and pictures of it in every look.
#include "HeaderFixture.h"

#include "shelf/header/HeaderBackdrop.h"
#include "shelf/header/KeyGuide.h"
#include "shelf/header/ShelfTabs.h"
#include "shelf/strip/ShelfScrollView.h"
#include "theme/LogoView.h"
#include "theme/Motion.h"
#include "theme/SearchBox.h"
#include "theme/TabStrip.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// Side shelves are tall and narrow, bottom and top ones wide and low. The expectations below are
// worked out from these sizes: a side shelf's search box is 420 - 32 = 388 wide, and Hide ends at
// 1150 - 16 = 1134 on a bottom shelf.
QSize sizeFor(ShelfEdge edge) { return ShelfEdges::isVertical(edge) ? QSize(420, 800) : QSize(1150, 396); }

class ShelfHeaderTest : public HeaderFixture {
protected:
    // The widgets compared here have different parents, so their positions are mapped to the
    // surface first. QRect::right() is the last pixel inside the rectangle, which is why the tests
    // add 1 to get the edge itself.
    QRect inContent(QWidget* w) { return QRect(w->mapTo(surface.get(), QPoint(0, 0)), w->size()); }
};

TEST_F(ShelfHeaderTest, ArrangementPerEdge)
{
    struct Case {
        ShelfEdge edge;
        int searchWidth;
        int searchCentreY;
        // Stands for two expectations: the box is a child of the centre part and it is closed.
        // When false, it has left the row and is open.
        bool searchInRow;
        bool compactLogo;
        bool guideShown;
        bool tabRowShown;
    };
    const Case cases[] = {
        { ShelfEdge::bottom, ShelfSearch::kCollapsed, ShelfHeader::kRow1, true, false, true, false },
        { ShelfEdge::top, ShelfSearch::kCollapsed, ShelfHeader::kRow1, true, false, true, false },
        { ShelfEdge::left, 420 - 32, ShelfHeader::kRow2, false, true, false, true },
        { ShelfEdge::right, 420 - 32, ShelfHeader::kRow2, false, true, false, true },
    };
    make();
    for (const Case& c : cases) {
        // The edge is set before the header is made. No applyLayout() call follows, so the
        // arrangement has to come from the preference alone.
        prefs->shelf().setShelfEdge(c.edge);
        ShelfHeader& h = makeHeader(sizeFor(c.edge));
        const char* name = qPrintable(ShelfEdges::rawValue(c.edge));
        const QRect search = inContent(h.search().box());
        EXPECT_EQ(search.width(), c.searchWidth) << name;
        // QRect::center() rounds down for an even height: a box from 10 to 37 is 28 high and
        // reports 23, while its middle line lies at 24. The added 1 makes up for that.
        EXPECT_EQ(search.center().y() + 1, c.searchCentreY) << name;
        EXPECT_EQ(h.search().box()->parentWidget() == h.center(), c.searchInRow) << name;
        EXPECT_EQ(h.search().box()->isExpanded(), !c.searchInRow) << name << ": open on a side shelf";
        EXPECT_EQ(h.logo()->isCompact(), c.compactLogo) << name;
        // isHidden() reads the widget's own flag, so it answers correctly although the surface has
        // not been shown. The guide and its button must both be there to count as shown.
        EXPECT_EQ(!h.toolbar().guide()->isHidden() && !h.toolbar().guideButton()->isHidden(), c.guideShown) << name;
        EXPECT_EQ(!h.tabScroll()->isHidden(), c.tabRowShown) << name;
        // The tab strip stays below the centre part on all four edges; isAncestorOf() also accepts
        // widgets in between.
        EXPECT_EQ(h.center()->isAncestorOf(h.tabs().strip()), true) << name;
        // The right end of the first row: Hide 16 points in from the edge.
        EXPECT_EQ(inContent(h.toolbar().hideButton()).right() + 1, sizeFor(c.edge).width() - 16) << name;
    }
}

TEST_F(ShelfHeaderTest, OnlyAChangeOfOrientationRearrangesTheHeader)
{
    make();
    prefs->shelf().setShelfEdge(ShelfEdge::bottom);
    ShelfHeader& h = makeHeader();
    // Collects every laidOut signal in order, so that the end of the test can compare them with
    // the results applyLayout() returned.
    QList<std::pair<ShelfEdge, bool>> layouts;
    QObject::connect(&h, &ShelfHeader::laidOut, &h, [&](ShelfEdge edge, bool rearranged) {
        layouts.append({ edge, rearranged });
    });

    // A rearrangement into the bottom or top layout closes the box, so opening it by hand first
    // makes an unwanted one visible.
    h.search().setExpanded(true);
    // The result tells whether the header was rearranged, not whether the edge changed: bottom to
    // top returns false, yet the header and the surface both take the new edge.
    EXPECT_FALSE(h.applyLayout(ShelfEdge::top));
    EXPECT_EQ(h.layoutEdge(), ShelfEdge::top);
    EXPECT_EQ(surface->edge(), ShelfEdge::top);
    EXPECT_TRUE(h.search().box()->isExpanded()) << "bottom to top keeps the header as it is";

    surface->resize(420, 800);
    EXPECT_TRUE(h.applyLayout(ShelfEdge::left));
    // The side arrangement moves widgets to other parents: the search box goes straight onto the
    // surface, and the centre part with its tabs goes into the scrolled tab document.
    EXPECT_EQ(h.search().box()->parentWidget(), surface.get());
    EXPECT_EQ(h.center()->parentWidget(), h.tabDocument());
    EXPECT_FALSE(h.applyLayout(ShelfEdge::right));
    // A request to close the box is refused on a side shelf.
    h.search().setExpanded(false);
    EXPECT_TRUE(h.search().box()->isExpanded()) << "a side shelf keeps the box open";

    surface->resize(1150, 396);
    EXPECT_TRUE(h.applyLayout(ShelfEdge::bottom));
    EXPECT_FALSE(h.search().box()->isExpanded());
    EXPECT_EQ(h.search().box()->width(), ShelfSearch::kCollapsed) << "collapsed again after the side";
    // Four calls give four signals. The two that rearranged nothing still report their edge, with
    // false.
    EXPECT_EQ(layouts,
        (QList<std::pair<ShelfEdge, bool>> { { ShelfEdge::top, false }, { ShelfEdge::left, true },
            { ShelfEdge::right, false }, { ShelfEdge::bottom, true } }));
}

TEST_F(ShelfHeaderTest, SearchOpensTypesAndClearsWithoutTouchingOtherFilters)
{
    make();
    ShelfHeader& h = makeHeader();
    surface->show();
    ClipQuery preset = model->history().query();
    preset.kind = ClipKind::link;
    preset.savedOnly = true;
    model->history().setQuery(preset);
    // Held by reference: the checks below must see the model's query after each step, not a copy
    // from before the typing.
    const ClipQuery& q = model->history().query();

    h.search().box()->activateButton()->click();
    EXPECT_TRUE(h.search().box()->isExpanded());
    EXPECT_TRUE(Motion::isAnimating(&h.search(), "width"));
    // The opening above was started with animation. Closing and opening again under reduced motion
    // puts the width at its end value at once, so it can be checked without waiting.
    desktop.setReduceMotion(true);
    h.search().setExpanded(false);
    h.search().setExpanded(true);
    EXPECT_EQ(h.search().box()->width(), ShelfSearch::kExpanded);

    // Read after the preset was applied, so that only the three keystrokes count towards the
    // difference.
    const quint64 before = model->history().generation();
    QTest::keyClicks(h.search().box()->field(), QStringLiteral("abc"));
    EXPECT_EQ(q.text, QStringLiteral("abc"));
    EXPECT_EQ(model->history().generation(), before + 3) << "each keystroke restarts the model's debounce";
    EXPECT_EQ(q.kind, ClipKind::link);
    EXPECT_TRUE(q.savedOnly);

    // A widget has focus only in the active window, so without this the focus check after clearing
    // would fail whatever the clear button did.
    QApplication::setActiveWindow(surface.get());
    h.search().box()->field()->setFocus();
    h.search().box()->clearButton()->click();
    EXPECT_TRUE(q.text.isEmpty());
    EXPECT_TRUE(h.search().box()->field()->hasFocus()) << "clearing keeps the typing focus";
    // Typing and clearing left a debounce running; the clock moves past it so that the query is
    // dealt with inside this test.
    scheduler.advance(HistoryList::debounceDelay);
    settle();
}

TEST_F(ShelfHeaderTest, TheBackdropTurnsSolidOnlyPastTwoPointsOfScroll)
{
    make();
    prefs->shelf().setShelfEdge(ShelfEdge::left);
    ShelfHeader& h = makeHeader(sizeFor(ShelfEdge::left));
    HeaderBackdrop* backdrop = h.headerBackdrop();
    EXPECT_FALSE(backdrop->isHidden());
    // At rest the backdrop of a side shelf is there but fully transparent, which differs from
    // being hidden.
    EXPECT_EQ(SearchBox::alphaOf(backdrop), 0);

    struct Step {
        qreal offset;
        bool solid;
        qreal alpha;
    };
    desktop.setReduceMotion(true);
    // The limit is strict: an offset of exactly 2 stays clear and 2.5 is solid. Going back to 0
    // shows that the change is undone.
    for (const Step& s : { Step { 2, false, 0 }, Step { 2.5, true, 1 }, Step { 40, true, 1 }, Step { 0, false, 0 } }) {
        h.setScrollOffset(s.offset);
        EXPECT_EQ(h.headerSolid(), s.solid) << s.offset;
        EXPECT_EQ(SearchBox::alphaOf(backdrop), s.alpha) << s.offset;
    }
    desktop.setReduceMotion(false);
    // The last step left the offset at 0, so 2.5 crosses the limit again and has a fade to start.
    h.setScrollOffset(2.5);
    EXPECT_TRUE(Motion::isAnimating(backdrop->graphicsEffect(), "opacity")) << "fades in";

    // The backdrop never takes the pointer: a point over it finds what lies beneath.
    for (const QPoint overBackdrop : { QPoint(200, 89), QPoint(200, 138) }) {
        // Guards the next check: a point outside the backdrop would find no child either and prove
        // nothing.
        ASSERT_TRUE(backdrop->geometry().contains(overBackdrop));
        EXPECT_EQ(surface->childAt(overBackdrop), nullptr);
    }

    // Bottom and top shelves have no backdrop.
    surface->resize(sizeFor(ShelfEdge::bottom));
    h.applyLayout(ShelfEdge::bottom);
    // The last offset was 2.5, past the limit, yet on a bottom shelf the header must not count as
    // solid.
    EXPECT_TRUE(backdrop->isHidden());
    EXPECT_FALSE(h.headerSolid());
}

TEST_F(ShelfHeaderTest, TheStatusLineGivesWayToThePermissionButtonOnASide)
{
    make();
    // A bottom shelf with room for the line beside the button, whatever the font's widths.
    ShelfHeader& h = makeHeader(QSize(1600, 396));
    h.status()->setText(QStringLiteral("12 items"));
    // A signature that is not empty brings up the permission button, and an empty one takes it
    // away.
    h.setPermissionSignature(QStringLiteral("accessibility"));
    EXPECT_FALSE(h.status()->isHidden());
    EXPECT_EQ(h.permissionButton()->text(), QStringLiteral("Permission needed"));
    // A gap of 10: if the status line's last pixel is 299, the button starts at 310.
    EXPECT_EQ(inContent(h.permissionButton()).left(), inContent(h.status()).right() + 1 + 10);

    surface->resize(sizeFor(ShelfEdge::left));
    h.applyLayout(ShelfEdge::left);
    EXPECT_TRUE(h.status()->isHidden());
    EXPECT_TRUE(h.permissionButton()->text().isEmpty());
    // On a side the button stands 14 after the logo, in place of the hidden status line, and has
    // no text.
    EXPECT_EQ(inContent(h.permissionButton()).left(), inContent(h.logo()).right() + 1 + 14);
    // The line must come back from this call alone, with no new layout.
    h.setPermissionSignature(QString());
    EXPECT_FALSE(h.status()->isHidden()) << "the permission was granted";
    EXPECT_TRUE(h.permissionButton()->isHidden());
}

TEST_F(ShelfHeaderTest, CrowdedTabsGiveWayPinboardsFirst)
{
    make();
    for (int i = 0; i < 8; ++i)
        makeBoard(QStringLiteral("A pinboard with a long name %1").arg(i), i);
    ShelfHeader& h = makeHeader();
    // The boards exist before the header, so the tabs are rebuilt from them first; place() then
    // settles which of them fit.
    h.tabs().rebuild();
    h.place();
    for (VelmoButton* tab : h.tabs().builtInTabs())
        EXPECT_FALSE(h.tabs().strip()->isDetached(tab)) << qPrintable(tab->text());
    // The built-in tabs were just found attached, so the tabs missing here can only be pinboards.
    EXPECT_LT(h.tabs().visibleTabs().size(), h.tabs().orderedTabs().size());
    // The middle keeps clear of the status line and of the guide.
    EXPECT_LE(inContent(h.center()).right(), inContent(h.toolbar().guide()).left() - 14);

    // On a side shelf the tab row holds the tabs that fit whole and offers the rest at its end: no tab is cut
    // at the row's edge.
    surface->resize(sizeFor(ShelfEdge::left));
    h.applyLayout(ShelfEdge::left);
    TabStrip* strip = h.tabs().strip();
    EXPECT_LT(h.tabs().visibleTabs().size(), h.tabs().orderedTabs().size());
    EXPECT_TRUE(strip->overflowButton()->isVisibleTo(surface.get()));
    // The document is exactly as wide as its viewport, so the tabs that don't fit must be behind
    // the overflow button and not out of sight to the right.
    EXPECT_EQ(h.tabDocument()->width(), h.tabScroll()->width()) << "nothing to scroll";
    for (VelmoButton* tab : h.tabs().visibleTabs())
        EXPECT_LE(QRect(tab->mapTo(h.tabScroll(), QPoint(0, 0)), tab->size()).right(), h.tabScroll()->width() - 1)
            << qPrintable(tab->text());
}

} // namespace

namespace {

// A desktop picture behind the shelf, so that its translucency shows.
class Desk final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(70, 120, 170));
        g.setColorAt(0.5, QColor(200, 160, 110));
        g.setColorAt(1, QColor(60, 80, 70));
        p.fillRect(rect(), g);
    }
};

// Renders the header per edge in every look into the build tree (screenshots/shelf), to be looked at.
TEST_F(ShelfHeaderTest, PicturesPerEdgeAndLook)
{
    // Without animation the pictures show end states, not a moment in between.
    desktop.setReduceMotion(true);
    make();
    for (const char* name : { "Work", "Holiday plans", "Recipes" })
        makeBoard(QString::fromLatin1(name), int(qHash(QByteArray(name)) % 9));
    prefs->shelf().setShowGuide(true);
    const QString shots = QStringLiteral(VELMO_BINARY_DIR "/screenshots/shelf");
    QDir().mkpath(shots);
    for (ShelfEdge edge : { ShelfEdge::bottom, ShelfEdge::left }) {
        for (const char* look : { "light", "dark", "night" }) {
            // The look is applied before the desk and the header are made, so that both start out
            // in it.
            VelmoTheme::apply(QString::fromLatin1(look));
            Desk desk;
            // A bottom shelf as wide as a common screen, so that the guide has room.
            const QSize size = ShelfEdges::isVertical(edge) ? sizeFor(edge) : QSize(1600, 396);
            // Leaves 20 points of desk on every side of the surface, matching the move to (20,
            // 20).
            desk.resize(size + QSize(40, 40));
            prefs->shelf().setShelfEdge(edge);
            ShelfHeader& h = makeHeader(size);
            surface->setParent(&desk);
            surface->move(20, 20);
            // setParent() hides a widget, so the surface has to be shown again.
            surface->show();
            int count = 40;
            for (VelmoButton* tab : h.tabs().orderedTabs())
                tab->setCount(QString::number(count--));
            h.tabs().typeButtons()[1]->click();
            h.status()->setText(QStringLiteral("214 items · 3 new"));
            if (ShelfEdges::isVertical(edge))
                h.setPermissionSignature(QStringLiteral("accessibility"));
            h.search().box()->setShortcutHint(QStringLiteral("Ctrl+F"));
            // Far past the two-point limit, so the side shelf is pictured with its solid backdrop.
            h.setScrollOffset(30, false);
            desk.show();
            QCoreApplication::processEvents();
            const QString path = shots + QStringLiteral("/header-%1-%2.png").arg(ShelfEdges::rawValue(edge), look);
            EXPECT_TRUE(desk.grab().save(path)) << qPrintable(path);
            // The desk, as parent, would delete the surface when it goes out of scope, and the
            // fixture's pointer would then delete it again. So the surface is taken out and
            // destroyed while the desk is still alive.
            surface->setParent(nullptr);
            header = nullptr;
            surface.reset();
        }
    }
    settle();
}

} // namespace
