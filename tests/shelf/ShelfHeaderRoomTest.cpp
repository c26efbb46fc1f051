// How the header of a bottom shelf shares a crowded row on small screens: the kind tabs always hold, the
// pinboard tabs without room are offered in a menu at the end of the tab row and reached by stepping, the key
// guide gives way a whole group at a time, and the status line keeps its whole text wherever there is room.
#include "HeaderFixture.h"

#include "shelf/header/KeyGuide.h"
#include "shelf/header/ShelfTabs.h"
#include "shelf/window/ShelfGeometry.h"
#include "theme/AnchoredPanel.h"
#include "theme/MenuContent.h"
#include "theme/MenuPopover.h"
#include "theme/TabStrip.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

const QString kStatus = QStringLiteral("25 items · Recording in Velmo");

class ShelfHeaderRoomTest : public HeaderFixture {
protected:
    QRect inContent(QWidget* w) { return QRect(w->mapTo(surface.get(), QPoint(0, 0)), w->size()); }

    // A bottom shelf on a screen of this size, with the header as the program fills it.
    ShelfHeader& shelfOn(const QSize& screen)
    {
        const QRect frame
            = ShelfGeometry::frame(ShelfEdge::bottom, QRect(QPoint(0, 0), screen), QRect(QPoint(0, 0), screen), 1.0);
        ShelfHeader& h = makeHeader(frame.size());
        int count = 25;
        for (VelmoButton* tab : h.tabs().orderedTabs())
            tab->setCount(QString::number(count > 0 ? count-- : 0));
        h.status()->setText(kStatus);
        h.place();
        return h;
    }

    void makeBoards(int n)
    {
        for (int i = 1; i <= n; ++i)
            makeBoard(QStringLiteral("Pinboard %1").arg(i), i % 9);
    }

    // Hint groups of the guide that are neither wholly shown nor wholly hidden.
    static QStringList cutGroups(KeyGuide* guide)
    {
        QStringList cut;
        const QLayout* row = guide->hints()->layout();
        for (int i = 0; i < row->count(); ++i) {
            QWidget* group = row->itemAt(i)->widget();
            const QRect r(group->mapTo(guide, QPoint(0, 0)), group->size());
            const bool hidden = r.right() < 0;
            const bool whole = r.left() >= 0 && r.right() < guide->width();
            if (!hidden && !whole)
                cut.append(QString::number(i));
        }
        return cut;
    }
};

TEST_F(ShelfHeaderRoomTest, KindTabsHoldAndPinboardsWithoutRoomAreOfferedAndReached)
{
    make();
    prefs->shelf().setShowGuide(true);
    makeBoards(12);
    for (const QSize screen : { QSize(1024, 768), QSize(1280, 720) }) {
        const std::string at = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
        ShelfHeader& h = shelfOn(screen);
        ShelfTabs& tabs = h.tabs();
        TabStrip* strip = tabs.strip();
        tabs.allButton()->click();
        ASSERT_EQ(tabs.orderedTabs().size(), 7 + 12) << at;

        // Every built-in tab is shown whole, inside the strip, and the strip inside the row. On these screens a
        // wide desktop font (DejaVu Sans) leaves the open guide's last group no room beside every kind tab: the
        // last kind tabs are then offered with the pinboards, never cut.
        for (VelmoButton* tab : tabs.builtInTabs()) {
            if (strip->isDetached(tab))
                continue;
            EXPECT_FALSE(strip->isDetached(tab)) << at << " " << qPrintable(tab->text());
            EXPECT_TRUE(tab->isVisibleTo(surface.get())) << at << " " << qPrintable(tab->text());
            EXPECT_LE(tab->geometry().right(), strip->width() - 1) << at << " " << qPrintable(tab->text());
        }
        EXPECT_LE(inContent(h.center()).right(), inContent(h.toolbar().guideButton()).left() - 4) << at;

        // The pinboards without room are offered by a button at the end of the tab row, inside it.
        const QList<VelmoButton*> detached = strip->detachedTabs();
        ASSERT_FALSE(detached.isEmpty()) << at;
        VelmoButton* more = strip->overflowButton();
        EXPECT_TRUE(more->isVisibleTo(surface.get())) << at;
        EXPECT_LE(more->geometry().right(), strip->width() - 1) << at;
        EXPECT_EQ(tabs.visibleTabs().size() + detached.size(), tabs.orderedTabs().size()) << at;

        more->click();
        MenuContent* menu = tabs.overflowMenu().content();
        ASSERT_NE(menu, nullptr) << at;
        QStringList offered;
        for (VelmoButton* row : menu->rows())
            offered.append(row->text());
        QStringList wanted;
        for (VelmoButton* tab : detached)
            wanted.append(tab->text());
        EXPECT_EQ(offered, wanted) << at;
        // Choosing one shows its pinboard and gives its tab a place in the row (where the kind tabs leave none,
        // the overflow button holds the selection).
        VelmoButton* last = detached.last();
        menu->rows().last()->click();
        ASSERT_TRUE(model->history().query().boardID.has_value()) << at;
        EXPECT_EQ(tabs.boardButton(*model->history().query().boardID), last) << at;
        EXPECT_EQ(strip->isDetached(last), more->isSelected()) << at;
        // Above the narrowest screen the chosen pinboard's tab shows, kind tabs giving way to it where the open
        // guide took their room.
        if (screen.width() > 1024) {
            EXPECT_FALSE(strip->isDetached(last)) << at;
        }
        tabs.overflowMenu().close();

        // Stepping reaches every tab, those without room too, and wraps.
        tabs.allButton()->click();
        QStringList reached;
        for (qsizetype i = 0; i < tabs.orderedTabs().size(); ++i) {
            tabs.step(+1);
            reached.append(strip->current() ? strip->current()->text() : QStringLiteral("(none)"));
            EXPECT_EQ(strip->isDetached(strip->current()), more->isSelected()) << at << " the chosen tab is shown";
            if (screen.width() > 1024) {
                EXPECT_FALSE(strip->isDetached(strip->current())) << at << " the chosen tab is shown";
            }
        }
        QStringList order;
        for (VelmoButton* tab : tabs.orderedTabs())
            order.append(tab->text());
        EXPECT_EQ(reached, order.mid(1) + order.mid(0, 1)) << at;
        tabs.step(-1);
        EXPECT_EQ(strip->current(), tabs.orderedTabs().last()) << at << " back from All";
    }
    settle();
}

TEST_F(ShelfHeaderRoomTest, TheGuideGivesWayAWholeGroupAtATime)
{
    make();
    prefs->shelf().setShowGuide(true);
    makeBoards(3);
    // From a row that holds every group down to one that holds none.
    for (int width = 1800; width >= 1000; width -= 23) {
        ShelfHeader& h = makeHeader({ width, 365 });
        h.status()->setText(kStatus);
        h.place();
        KeyGuide* guide = h.toolbar().guide();
        EXPECT_EQ(cutGroups(guide), QStringList()) << width << " guide " << guide->width();
        EXPECT_LE(inContent(h.center()).right(), inContent(guide).left() - 14) << width;
    }
    // Sliding open, the guide uncovers groups as it goes; at rest every shown group is whole.
    ShelfHeader& h = makeHeader({ 1264, 365 });
    h.status()->setText(kStatus);
    h.place();
    KeyGuide* guide = h.toolbar().guide();
    EXPECT_EQ(cutGroups(guide), QStringList());
    EXPECT_EQ(guide->width(), guide->wholeGroupsWidth(guide->width()));
    settle();
}

// On laptop screens the open guide is never empty: it shows its last groups whole, from the right, taking room
// from the tabs (which go to the menu of tabs) before it shows nothing; closed, none of it shows, to the eye or to
// a screen reader.
TEST_F(ShelfHeaderRoomTest, TheOpenGuideShowsItsLastGroupsOnLaptopScreensAndTheClosedOneNothing)
{
    make();
    prefs->shelf().setShowGuide(true);
    makeBoards(3);
    for (const QSize screen : { QSize(1024, 768), QSize(1280, 720), QSize(1366, 768), QSize(1600, 900) }) {
        const std::string at = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
        ShelfHeader& h = shelfOn(screen);
        KeyGuide* guide = h.toolbar().guide();
        ASSERT_TRUE(guide->isShown()) << at;
        const QLayout* row = guide->hints()->layout();
        QList<int> shown;
        for (int i = 0; i < row->count(); ++i) {
            QWidget* group = row->itemAt(i)->widget();
            const QRect r(group->mapTo(guide, QPoint(0, 0)), group->size());
            if (group->isVisibleTo(surface.get())) {
                EXPECT_TRUE(r.left() >= 0 && r.right() < guide->width()) << at << " group " << i << " is cut";
                shown.append(i);
            } else {
                EXPECT_TRUE(r.right() < 0) << at << " group " << i << " is hidden inside the guide";
            }
        }
        ASSERT_FALSE(shown.isEmpty()) << at << ": the open guide is empty";
        // The shown groups are the last ones, uncovered from the right.
        EXPECT_EQ(shown.last(), row->count() - 1) << at;
        EXPECT_EQ(shown.size(), shown.last() - shown.first() + 1) << at;
        EXPECT_LE(inContent(h.center()).right(), inContent(guide).left() - 8) << at;
        // Whatever tab gave way is offered at the end of the row.
        TabStrip* strip = h.tabs().strip();
        EXPECT_EQ(h.tabs().visibleTabs().size() + strip->detachedTabs().size(), h.tabs().orderedTabs().size()) << at;
        if (!strip->detachedTabs().isEmpty()) {
            EXPECT_TRUE(strip->overflowButton()->isVisibleTo(surface.get())) << at;
        }
        ASSERT_NE(strip->current(), nullptr) << at;
        EXPECT_FALSE(strip->isDetached(strip->current())) << at;

        // Pictured in every look, to be looked at.
        const QString shots = QStringLiteral(VELMO_BINARY_DIR "/screenshots/key-guide");
        QDir().mkpath(shots);
        for (const char* look : { "light", "dark", "night" }) {
            VelmoTheme::apply(QString::fromLatin1(look));
            h.place();
            EXPECT_TRUE(surface->grab(QRect(0, 0, surface->width(), h.headerHeight()))
                            .save(shots
                                + QStringLiteral("/%1x%2-%3.png")
                                      .arg(screen.width())
                                      .arg(screen.height())
                                      .arg(QString::fromLatin1(look))));
        }
        VelmoTheme::apply(QStringLiteral("light"));

        // Closed, the guide has no width and nothing of it shows.
        guide->setShown(false, false);
        h.place();
        EXPECT_EQ(guide->width(), 0) << at;
        EXPECT_FALSE(guide->hints()->isVisibleTo(surface.get())) << at;
        guide->setShown(true, false);
        h.place();
        EXPECT_TRUE(guide->hints()->isVisibleTo(surface.get())) << at;
    }
    settle();
}

TEST_F(ShelfHeaderRoomTest, TheStatusLineIsWholeWhereThereIsRoom)
{
    make();
    prefs->shelf().setShowGuide(true);
    makeBoards(12);
    struct Case {
        QSize screen;
        QString text;
    };
    const Case cases[] = {
        { { 1440, 900 }, kStatus },
        { { 1920, 1080 }, kStatus },
        { { 1920, 1080 }, QStringLiteral("Allow notifications for Velmo in Notifications") },
    };
    for (const Case& c : cases) {
        ShelfHeader& h = shelfOn(c.screen);
        h.status()->setText(c.text);
        h.place();
        EXPECT_EQ(h.status()->shownText(), c.text) << c.screen.width();
        EXPECT_LE(inContent(h.status()).right() + 20, inContent(h.center()).left()) << c.screen.width();
    }
    settle();
}

// A side shelf's status line keeps the item count: with regular and compact cards the parts after the count
// give way whole ("17 items", not "17 items ·…"), and the line never vanishes.
TEST_F(ShelfHeaderRoomTest, ASideShelfsStatusLineKeepsItsItemCount)
{
    make();
    const QString status = QStringLiteral("17 items · Recording in Velmo · 3 new");
    for (const double scale : { 1.0, 0.82 }) {
        for (const QSize screen : { QSize(1024, 768), QSize(1280, 720), QSize(1366, 768) }) {
            const QRect frame = ShelfGeometry::frame(
                ShelfEdge::left, QRect(QPoint(0, 0), screen), QRect(QPoint(0, 0), screen), scale);
            ShelfHeader& h = makeHeader(frame.size());
            ASSERT_TRUE(h.applyLayout(ShelfEdge::left));
            h.status()->setText(status);
            h.place();
            const QString shown = h.status()->shownText();
            SCOPED_TRACE(std::to_string(scale) + " at " + std::to_string(screen.width()) + ": " + shown.toStdString());
            EXPECT_TRUE(h.status()->isVisibleTo(surface.get()));
            EXPECT_TRUE(shown.startsWith(QStringLiteral("17 items")));
            EXPECT_TRUE(status.startsWith(shown)) << "whole parts only";
            EXPECT_FALSE(shown.endsWith(QStringLiteral(" ·")));
        }
    }
    settle();
}

} // namespace
