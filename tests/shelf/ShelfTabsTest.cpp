// The header's tabs on a real history: building them from the pinboards, choosing, stepping and dropping.
#include "DropEvents.h"
#include "HeaderFixture.h"

#include "shelf/header/ShelfTabs.h"
#include "theme/BoardPalette.h"
#include "theme/TabStrip.h"
#include "theme/VelmoButton.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>

using namespace velmo;
using namespace velmo::test;

namespace {

// Adds the tabs to the header's fixture. Tests that need pinboards call make and makeBoard before
// makeTabs, so that the tabs are built with them; the tests then act on the tabs or on the model
// and compare titles.
class ShelfTabsTest : public HeaderFixture {
protected:
    ShelfTabs& makeTabs(int width = 1400)
    {
        // A test may have made the model already, and making another would lose the pinboards it
        // has put in.
        if (!model)
            make();
        tabs = std::make_unique<ShelfTabs>(model->history(), model->edits(), model->line());
        tabs->strip()->resize(width, 32);
        tabs->strip()->show(); // resizes reach a shown strip at once
        return *tabs;
    }

    QStringList titles(const QList<VelmoButton*>& buttons)
    {
        QStringList list;
        for (VelmoButton* b : buttons)
            list.append(b->text());
        return list;
    }

    QString selectedTitle()
    {
        VelmoButton* current = tabs->strip()->current();
        return current ? current->text() : QStringLiteral("(none)");
    }

    std::unique_ptr<ShelfTabs> tabs;
};

TEST_F(ShelfTabsTest, PinboardTabsFollowRenamesDeletionsAndAdditions)
{
    make();
    const Board work = makeBoard(QStringLiteral("Work"), 2);
    const Board home = makeBoard(QStringLiteral("Home"), 4);
    ShelfTabs& t = makeTabs();
    EXPECT_EQ(titles(t.orderedTabs()),
        QStringList({ "All", "Text", "Links", "Images", "Code", "Files", "Shortcuts", "Work", "Home" }));
    // These pointers turn null when their button is destroyed, which is how the test later tells a
    // kept button from a deleted one.
    QPointer<VelmoButton> workButton = t.boardButton(work.id);
    QPointer<VelmoButton> homeButton = t.boardButton(home.id);
    ASSERT_TRUE(workButton && homeButton);
    EXPECT_EQ(workButton->accessibleName(), QStringLiteral("Pinboard Work"));
    EXPECT_EQ(workButton->toolTip(), QStringLiteral("Work · drop cards here to pin them"));
    EXPECT_TRUE(workButton->acceptDrops());

    // Showing Home when it is deleted: the model drops the stale pinboard and the whole history shows.
    insert(QStringLiteral("one"));
    insert(QStringLiteral("two"));
    t.chooseBoard(home);
    settle();
    EXPECT_EQ(selectedTitle(), QStringLiteral("Home"));
    // Neither of the two inserted items is pinned to Home, so an empty list shows that the
    // pinboard's filter is in force.
    EXPECT_TRUE(model->history().clips().isEmpty());

    model->edits().updateBoard(work, QStringLiteral("Job"), 5);
    model->edits().deleteBoard(home);
    settle();
    const Board added = makeBoard(QStringLiteral("Ideas"));
    // The change is only reported up to here. rebuild brings the buttons into line, after which
    // boardsChanged must answer false.
    ASSERT_TRUE(t.boardsChanged());
    t.rebuild();

    // The button is matched by the pinboard's id and relabelled, so pointers to it stay valid
    // across a rename.
    EXPECT_EQ(t.boardButton(work.id), workButton.data()) << "a renamed pinboard keeps its button";
    EXPECT_EQ(workButton->text(), QStringLiteral("Job"));
    EXPECT_EQ(workButton->accessibleName(), QStringLiteral("Pinboard Job"));
    EXPECT_EQ(workButton->toolTip(), QStringLiteral("Job · drop cards here to pin them"));
    EXPECT_EQ(t.boardButton(home.id), nullptr);
    // Skips the seven built-in tabs, which come before the pinboards.
    EXPECT_EQ(titles(t.orderedTabs()).mid(7), QStringList({ "Job", "Ideas" })) << "a new pinboard comes last";
    EXPECT_EQ(t.boardButton(added.id)->dotColor(), BoardPalette::color(added.color));
    EXPECT_FALSE(t.boardsChanged());
    // A deferred deletion takes place when its event is delivered. Sending those events here makes
    // the check below independent of when the event loop next runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(homeButton.isNull()) << "the deleted pinboard's button is let go";
    EXPECT_EQ(model->history().query().boardID, std::nullopt);
    EXPECT_EQ(selectedTitle(), QStringLiteral("All"));
    EXPECT_EQ(model->history().clips().size(), 2);
}

// The strip keeps no choice of its own: what is selected follows from the query's fields, so a
// query set elsewhere moves the selection too.
TEST_F(ShelfTabsTest, TheSelectedTabIsReadFromTheQuery)
{
    make();
    const Board pinboard = makeBoard(QStringLiteral("Refs"));
    ShelfTabs& t = makeTabs();
    struct Case {
        const char* name;
        std::optional<ClipKind> kind;
        bool code;
        bool snippets;
        std::optional<QString> boardID;
        QString tab;
    };
    // The fields are read in order of rank: pinboard, then shortcuts, then kind together with the
    // code flag. An image query with shortcuts and a pinboard therefore selects Refs. A query that
    // fits no tab selects none and does not fall back to All; the code flag fits only with the
    // text kind.
    const Case cases[] = {
        { "everything", std::nullopt, false, false, std::nullopt, "All" },
        { "text", ClipKind::text, false, false, std::nullopt, "Text" },
        { "code", ClipKind::text, true, false, std::nullopt, "Code" },
        { "files", ClipKind::file, false, false, std::nullopt, "Files" },
        { "shortcuts win over a kind", ClipKind::link, false, true, std::nullopt, "Shortcuts" },
        { "pinboard wins over all", ClipKind::image, false, true, pinboard.id, "Refs" },
        { "pinboard without a tab", std::nullopt, false, false, QStringLiteral("gone"), "(none)" },
        { "code of no kind", std::nullopt, true, false, std::nullopt, "(none)" },
        { "links that are code", ClipKind::link, true, false, std::nullopt, "(none)" },
        { "videos have no tab", ClipKind::video, false, false, std::nullopt, "(none)" },
    };
    for (const Case& c : cases) {
        ClipQuery q = model->history().query();
        q.kind = c.kind;
        q.codeOnly = c.code;
        q.snippetsOnly = c.snippets;
        q.boardID = c.boardID;
        model->history().setQuery(q);
        // The tabs are told to read the query again, so the check does not depend on a refresh
        // having finished.
        t.update();
        EXPECT_EQ(selectedTitle(), c.tab) << c.name;
    }
}

TEST_F(ShelfTabsTest, ChoosingATabWritesOnlyItsOwnPartOfTheQuery)
{
    make();
    ShelfTabs& t = makeTabs();
    // Fills the fields that belong to no tab, to show afterwards that switching tabs has left them
    // alone.
    ClipQuery preset = model->history().query();
    preset.text = QStringLiteral("needle");
    preset.savedOnly = true;
    preset.sourceID = QStringLiteral("org.example.Editor");
    preset.since = clock().addDays(-1);
    preset.offset = 160;
    model->history().setQuery(preset);
    // A reference, not a copy: the checks below see the query as it stands after each click.
    const ClipQuery& q = model->history().query();

    const quint64 before = model->history().generation();
    t.chooseType(std::nullopt, false); // All is in force already
    EXPECT_EQ(model->history().generation(), before) << "choosing the shown tab asks for no refresh";

    t.typeButtons()[3]->click(); // Code
    // Kind and code flag both change, but in one write, so a click costs one refresh and not two.
    EXPECT_EQ(model->history().generation(), before + 1);
    EXPECT_EQ(q.kind, ClipKind::text);
    EXPECT_TRUE(q.codeOnly);
    // The preset of 160 belonged to the old list. Kept, it would make the new tab start in the
    // middle of its items.
    EXPECT_EQ(q.offset, 0);
    t.typeButtons()[0]->click(); // Text: the same kind, but the code flag differs
    EXPECT_EQ(model->history().generation(), before + 2);
    EXPECT_FALSE(q.codeOnly);
    t.typeButtons()[0]->click();
    EXPECT_EQ(model->history().generation(), before + 2);

    t.snippetsButton()->click();
    EXPECT_TRUE(q.snippetsOnly);
    // Leaving Text for Shortcuts clears the kind as well; otherwise the list would be narrowed to
    // text shortcuts.
    EXPECT_EQ(q.kind, std::nullopt);
    EXPECT_FALSE(q.codeOnly);
    t.allButton()->click();
    EXPECT_FALSE(q.snippetsOnly);
    EXPECT_EQ(selectedTitle(), QStringLiteral("All"));

    // Search, saved-only and the filters stay in force across tabs.
    EXPECT_EQ(q.text, QStringLiteral("needle"));
    EXPECT_TRUE(q.savedOnly);
    EXPECT_EQ(q.sourceID, QStringLiteral("org.example.Editor"));
    EXPECT_TRUE(q.since.has_value());
    settle();
}

TEST_F(ShelfTabsTest, SteppingWrapsAndReachesTabsWithoutRoom)
{
    make();
    makeBoard(QStringLiteral("First board"));
    makeBoard(QStringLiteral("Second board"));
    ShelfTabs& t = makeTabs();
    // Seven built-in tabs and two pinboards. The full width has to show them all before the narrow
    // case below means anything.
    ASSERT_EQ(t.visibleTabs().size(), 9);

    t.step(-1);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Second board")) << "back from All lands on the last tab";
    t.step(+1);
    EXPECT_EQ(selectedTitle(), QStringLiteral("All")) << "forward from the last tab lands on All";
    t.step(+1);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Text"));

    // A narrower strip drops the last pinboard tab from view and offers it at the end of the row; stepping
    // reaches it all the same, and it takes the place of the other pinboard.
    t.allButton()->click();
    // Adds up what the built-in tabs need from their own size hints, so the test does not depend
    // on the font. With one pinboard's width on top, eight of the nine tabs fit.
    int builtInWidth = 0;
    for (VelmoButton* b : t.builtInTabs())
        builtInWidth += b->sizeHint().width() + 2;
    t.strip()->resize(builtInWidth + t.orderedTabs()[7]->sizeHint().width() + 4 + 32, 32);
    ASSERT_EQ(t.visibleTabs().size(), 8);
    ASSERT_TRUE(t.strip()->isDetached(t.orderedTabs()[8]));
    EXPECT_TRUE(t.strip()->overflowButton()->isVisibleTo(t.strip()));
    // Stepping goes through the ordered tabs and not the visible ones. From All it wraps to the
    // ninth, which then has to be given room at the expense of the eighth.
    t.step(-1);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Second board"));
    EXPECT_FALSE(t.strip()->isDetached(t.orderedTabs()[8])) << "the chosen tab is shown";
    EXPECT_TRUE(t.strip()->isDetached(t.orderedTabs()[7]));
    t.step(-1);
    EXPECT_EQ(selectedTitle(), QStringLiteral("First board"));
    t.step(+1);
    t.step(+1);
    EXPECT_EQ(selectedTitle(), QStringLiteral("All"));

    // A query no tab shows: either direction starts at the first tab.
    for (int delta : { -1, +1 }) {
        {
            // The loop's first three edits add up to the code flag without a kind or a pinboard, a
            // query that selects no tab.
            ClipQuery edited = model->history().query();
            edited.kind = std::nullopt;
            model->history().setQuery(edited);
        }
        {
            ClipQuery edited = model->history().query();
            edited.codeOnly = true;
            model->history().setQuery(edited);
        }
        {
            ClipQuery edited = model->history().query();
            edited.boardID.reset();
            model->history().setQuery(edited);
        }
        t.update();
        ASSERT_EQ(t.strip()->current(), nullptr);
        {
            ClipQuery edited = model->history().query();
            edited.codeOnly = true;
            model->history().setQuery(edited);
        }
        // Without a current tab the direction has no starting point: -1 leads to All as well,
        // though from All it would lead to the last tab.
        t.step(delta);
        EXPECT_EQ(selectedTitle(), QStringLiteral("All")) << delta;
    }
    settle();
}

TEST_F(ShelfTabsTest, OneDroppedItemIsNamedAlone)
{
    make();
    const Board pinboard = makeBoard(QStringLiteral("Launch"));
    const QString id = insert(QStringLiteral("a"));
    model->history().refresh(false, true);
    settle();
    ShelfTabs& t = makeTabs();
    VelmoButton* tab = t.boardButton(pinboard.id);
    // The payload is a list of ids with a newline between them. The same id twice must count as
    // one item, both in the message and in what is pinned.
    ASSERT_TRUE(tab->performDrop((id + QStringLiteral("\n") + id).toUtf8(), true));
    EXPECT_EQ(model->line().message(), QStringLiteral("Pinned to Launch")) << "an id dropped twice counts once";
    // The message is there at once, but the count is read after the pin has gone through.
    settle();
    EXPECT_EQ(model->history().counts().boards.value(pinboard.id), 1);
}

TEST_F(ShelfTabsTest, DropsFromAnotherProgramAreRefused)
{
    make();
    const Board pinboard = makeBoard(QStringLiteral("Launch"));
    // Real items of this history are used, so a refusal cannot be put down to ids that do not
    // exist.
    const QStringList ids { insert(QStringLiteral("a")), insert(QStringLiteral("b")), insert(QStringLiteral("c")) };
    ShelfTabs& t = makeTabs();
    VelmoButton* tab = t.boardButton(pinboard.id);
    const QByteArray joined = ids.join(QLatin1Char('\n')).toUtf8();

    const DropOutcome foreign = deliver(tab, clipIdsMimeType, joined);
    // The refusal comes as soon as the drag enters, so the tab neither lights up as a target nor
    // writes a message.
    EXPECT_FALSE(foreign.entered);
    EXPECT_FALSE(foreign.dropped);
    EXPECT_FALSE(tab->dropTargeted());
    EXPECT_TRUE(model->line().message().isEmpty());
    // Gives a pin that had slipped through time to show up in the counts; checked at once, zero
    // would prove little.
    settle();
    EXPECT_EQ(model->history().counts().boards.value(pinboard.id), 0) << "another program's ids are never pinned";
}

} // namespace
