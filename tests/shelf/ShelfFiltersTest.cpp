// The filters popover: its rows, the query its rows write, the description of the filters in force, and the
// store's list of source applications behind it.
#include "HeaderFixture.h"

#include "shelf/header/ShelfFilters.h"
#include "theme/AnchoredPanel.h"
#include "theme/MenuContent.h"
#include "theme/MenuPopover.h"
#include "theme/VelmoButton.h"

using namespace velmo;
using namespace velmo::test;

namespace {

// A fixed local noon; the tests run with the time zone of the machine.
const QDateTime kNow(QDate(2026, 3, 18), QTime(12, 0));

// Counts fall from 100 by one per application, so the list is already in order of item count:
// sources(5) runs from App 0 with 100 items to App 4 with 96.
QList<ClipSource> sources(int n)
{
    QList<ClipSource> list;
    for (int i = 0; i < n; ++i)
        list.append({ QStringLiteral("org.example.App%1").arg(i), QStringLiteral("App %1").arg(i), 100 - i });
    return list;
}

// The parts of a menu entry that the tests compare; `image` says only whether the entry has a
// picture.
struct Row {
    QString title;
    QString symbol;
    QString shortcut;
    bool checked;
    bool image;
};

// Headings are left out, so an index here is one lower than in the group itself: row 2 of the
// dates is groups[0][3], Last 7 Days.
QList<Row> rows(const QList<QList<MenuEntry>>& groups, int group)
{
    QList<Row> list;
    for (const MenuEntry& e : groups[group])
        if (!e.heading)
            list.append({ e.title, e.symbol, e.shortcut, e.checked, !e.image.isNull() });
    return list;
}

// Walks the groups in order, so a checked date comes before a checked application in the result.
QStringList checkedTitles(const QList<QList<MenuEntry>>& groups)
{
    QStringList titles;
    for (const auto& group : groups)
        for (const MenuEntry& e : group)
            if (e.checked)
                titles.append(e.title);
    return titles;
}

class ShelfFiltersTest : public HeaderFixture { };

TEST_F(ShelfFiltersTest, RowsAreCheckedFromTheQuery)
{
    // The date rows count from the start of today, and today is one of their days. Seven days
    // therefore begin 6 × 86,400 = 518,400 seconds earlier, and thirty days 29 × 86,400 =
    // 2,505,600 seconds earlier.
    const QDateTime today = kNow.date().startOfDay();
    struct Case {
        const char* name;
        std::optional<QDateTime> since;
        std::optional<QString> sourceID;
        QStringList checked;
    };
    // A date half a second off still checks its row, and an application's ID matches whatever its
    // case. A filter that fits no row leaves its group without a check mark: neither Any Time nor
    // All Apps may be checked then, as that would say the filter is not set.
    const Case cases[] = {
        { "no filters", std::nullopt, std::nullopt, { "Any Time", "All Apps" } },
        { "today", today, std::nullopt, { "Today", "All Apps" } },
        { "seven days, half a second off", today.addSecs(-518'400).addMSecs(500), std::nullopt,
            { "Last 7 Days", "All Apps" } },
        { "thirty days and an app", today.addSecs(-2'505'600), QStringLiteral("ORG.EXAMPLE.APP3"),
            { "Last 30 Days", "App 3" } },
        { "yesterday's today marks no date", today.addDays(-1), std::nullopt, { "All Apps" } },
        { "an app not listed", std::nullopt, QStringLiteral("org.example.Gone"), { "Any Time" } },
    };
    for (const Case& c : cases) {
        ClipQuery query;
        query.since = c.since;
        query.sourceID = c.sourceID;
        // No row is chosen and no icon is looked at here, so both callbacks stay empty.
        EXPECT_EQ(checkedTitles(ShelfFilters::groups(query, sources(5), kNow, {}, {})), c.checked) << c.name;
    }
}

TEST_F(ShelfFiltersTest, TheTopTenApplicationsWithTheirIcons)
{
    // App 1 is left uninstalled between two installed ones, so the rows below show both the icon
    // and the placeholder.
    installApplication(QStringLiteral("org.example.App0"), QStringLiteral("App 0"));
    installApplication(QStringLiteral("org.example.App2"), QStringLiteral("App 2"));
    QImage own(32, 32, QImage::Format_ARGB32);
    own.fill(Qt::blue);
    ASSERT_TRUE(own.save(dir.filePath(QStringLiteral("own.png"))));
    QList<ClipSource> listed = sources(15);
    // Source 4 becomes row 5 of the applications, since All Apps takes row 0. It was not installed
    // by the test, yet must have an image.
    listed[4].id = ApplicationIcon::ownID; // this program's own items
    const auto icon = [this](const QString& id) { return icons().image(id); };
    const auto groups = ShelfFilters::groups(ClipQuery {}, listed, kNow, icon, {});

    const QList<Row> dates = rows(groups, 0);
    ASSERT_EQ(dates.size(), 4);
    EXPECT_EQ(dates[0].symbol, QStringLiteral("calendar"));
    EXPECT_EQ(dates[3].title, QStringLiteral("Last 30 Days"));
    EXPECT_EQ(dates[3].symbol, QStringLiteral("clock"));

    const QList<Row> apps = rows(groups, 1);
    ASSERT_EQ(apps.size(), 11) << "All Apps and the first ten by item count";
    EXPECT_EQ(apps[0].title, QStringLiteral("All Apps"));
    EXPECT_EQ(apps[0].symbol, QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(apps[10].title, QStringLiteral("App 9"));
    // The shortcut column carries the item count: App 9 has 100 − 9 = 91 items.
    EXPECT_EQ(apps[10].shortcut, QStringLiteral("91"));
    // An installed application shows its icon; one that is not installed the placeholder symbol.
    EXPECT_TRUE(apps[1].image);
    // An entry has either an image or a symbol, so the symbol must be empty once the icon is
    // found.
    EXPECT_TRUE(apps[1].symbol.isEmpty());
    EXPECT_FALSE(apps[2].image);
    EXPECT_EQ(apps[2].symbol, QStringLiteral("app.dashed"));
    EXPECT_TRUE(apps[3].image);
    EXPECT_TRUE(apps[5].image) << "the program's own icon";
}

TEST_F(ShelfFiltersTest, ARowWritesItsFilterAndKeepsTheOther)
{
    ClipQuery query;
    query.sourceID = QStringLiteral("org.example.App1");
    query.text = QStringLiteral("kept");
    std::optional<ClipQuery> chosen;
    const auto groups
        = ShelfFilters::groups(query, sources(3), kNow, {}, [&](const ClipQuery& wanted) { chosen = wanted; });
    // Index 3 because these are the raw groups: the heading, Any Time and Today come first. The
    // action calls the callback before it returns, so `chosen` can be read on the next line.
    groups[0][3].action(); // Last 7 Days
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->since, kNow.date().startOfDay().addSecs(-518'400));
    EXPECT_EQ(chosen->sourceID, QStringLiteral("org.example.App1"));

    query.since = chosen->since;
    // The rows are built again because they start from the query they were given; the first set
    // knows nothing of the new date.
    const auto again
        = ShelfFilters::groups(query, sources(3), kNow, {}, [&](const ClipQuery& wanted) { chosen = wanted; });
    again[1][3].action(); // App 1's row after the heading and All Apps
    EXPECT_EQ(chosen->sourceID, QStringLiteral("org.example.App1"));
    EXPECT_EQ(chosen->since, query.since);
    again[1][1].action(); // All Apps
    // All Apps removes the application filter instead of setting an empty ID, and the date stays.
    EXPECT_EQ(chosen->sourceID, std::nullopt);
    EXPECT_EQ(chosen->since, query.since);
}

TEST_F(ShelfFiltersTest, DescriptionOfTheFiltersInForce)
{
    const QDateTime today = kNow.date().startOfDay();
    struct Case {
        const char* name;
        std::optional<QDateTime> since;
        bool app;
        // Each case has its own present time, as the same start date reads differently once a day
        // has passed.
        QDateTime now;
        std::optional<QString> text;
    };
    // Days are counted with both ends: a start at today's midnight is "Today", and seen a day
    // later it is "Last 2 days"; six days back gives "Last 7 days". Without any filter there is no
    // description at all, not an empty one. The application comes before the date, joined by a
    // middle dot.
    const Case cases[] = {
        { "none", std::nullopt, false, kNow, std::nullopt },
        { "today", today, false, kNow, QStringLiteral("Today") },
        { "yesterday's today", today, false, kNow.addDays(1), QStringLiteral("Last 2 days") },
        { "seven days", today.addSecs(-518'400), false, kNow, QStringLiteral("Last 7 days") },
        { "thirty days", today.addSecs(-2'505'600), false, kNow, QStringLiteral("Last 30 days") },
        { "app first", today.addSecs(-518'400), true, kNow, QStringLiteral("Editor · Last 7 days") },
        { "app alone", std::nullopt, true, kNow, QStringLiteral("Editor") },
    };
    for (const Case& c : cases) {
        ClipQuery query;
        query.since = c.since;
        if (c.app)
            query.sourceID = QStringLiteral("org.example.Editor");
        EXPECT_EQ(ShelfFilters::description(query, c.now, QStringLiteral("Editor")), c.text) << c.name;
    }
}

TEST_F(ShelfFiltersTest, TheApplicationsNameComesFromSourcesThenShownItemsThenOneApp)
{
    Clip shown;
    // Lower case on purpose: the shown item must be found for an ID written with a capital E.
    shown.sourceID = QStringLiteral("org.example.editor");
    shown.source = QStringLiteral("Editor (item)");
    const QList<ClipSource> listed { { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 3 } };
    const QString id = QStringLiteral("org.example.Editor");
    // Both the sources and the shown item know this ID, with different names, so the result tells
    // which one was asked first.
    EXPECT_EQ(ShelfFilters::applicationName(id, listed, { shown }), QStringLiteral("Editor"));
    EXPECT_EQ(ShelfFilters::applicationName(id, {}, { shown }), QStringLiteral("Editor (item)"));
    EXPECT_EQ(ShelfFilters::applicationName(id, {}, {}), QStringLiteral("One app"));
}

// Puts the filters on a real model and a visible window, so that the menu can be opened from a
// button and its rows clicked.
class ShelfFiltersMenuTest : public HeaderFixture {
protected:
    void SetUp() override
    {
        HeaderFixture::SetUp();
        desktop.setReduceMotion(true);
        make();
        // Needs the model that make() creates, and keeps to the fixture's clock, so "today" is the
        // fixture's day.
        filters = std::make_unique<ShelfFilters>(model->history(), icons(), [this] { return clock(); });
        window.resize(300, 200);
        // The window owns the button as its child, so the plain pointer needs no delete.
        anchor = new VelmoButton(QString(), QStringLiteral("ellipsis"), VelmoButton::Style::Quiet, &window);
        anchor->setGeometry(100, 150, 32, 32);
        window.show();
        QObject::connect(filters.get(), &ShelfFilters::presented, filters.get(), [this] { ++shown; });
    }
    void TearDown() override
    {
        // The filters were built on the model's history and the fixture's icons, so they go before
        // the base class takes its parts down.
        filters.reset();
        HeaderFixture::TearDown();
    }

    // Presses the button and handles events until `presented` arrives, for at most ten seconds.
    // The signal also follows a press that closes the menu, so this serves for both; callers check
    // the panel to learn which it was. A failed assertion here leaves only this helper, and the
    // calling test goes on.
    void open()
    {
        const int before = shown;
        filters->show(anchor);
        QDeadlineTimer deadline(10000);
        while (shown == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_GT(shown, before);
    }

    // Gives an empty list when the menu has no content. Headings are not among the rows, so
    // indexes count only what can be chosen.
    QStringList rowTitles()
    {
        QStringList titles;
        if (MenuContent* content = filters->menu().content())
            for (VelmoButton* row : content->rows())
                titles.append(row->text());
        return titles;
    }

    std::unique_ptr<ShelfFilters> filters;
    QWidget window;
    VelmoButton* anchor = nullptr;
    int shown = 0;
};

TEST_F(ShelfFiltersMenuTest, ListsTheStoresApplicationsAndTogglesOnASecondPress)
{
    insert(QStringLiteral("a"), QStringLiteral("Editor"), QStringLiteral("org.example.Editor"));
    insert(QStringLiteral("b"), QStringLiteral("Editor"), QStringLiteral("org.example.Editor"));
    insert(QStringLiteral("c"), QStringLiteral("Terminal"), QStringLiteral("org.example.Terminal"));
    open();
    ASSERT_TRUE(filters->menu().panel().isOpen());
    EXPECT_EQ(rowTitles(),
        QStringList({ "Any Time", "Today", "Last 7 Days", "Last 30 Days", "All Apps", "Editor", "Terminal" }));

    // Choosing a row narrows the list through the model.
    filters->menu().content()->rows()[5]->click();
    // Row 5 is Editor, after four dates and All Apps. The query changes with the click itself, but
    // the narrowed list is read from the store and needs settle() first.
    EXPECT_EQ(model->history().query().sourceID, QStringLiteral("org.example.Editor"));
    settle();
    EXPECT_EQ(model->history().clips().size(), 2);
    EXPECT_EQ(filters->description(model->history().clips()), QStringLiteral("Editor"));

    open();
    ASSERT_TRUE(filters->menu().panel().isOpen());
    open();
    // A panel may still be on its way out, so one that is closing counts as closed.
    EXPECT_TRUE(!filters->menu().panel().isOpen() || filters->menu().panel().isClosing())
        << "a second press closes the menu";
}

TEST_F(ShelfFiltersMenuTest, AStoreThatCannotListSourcesLeavesOnlyAllApps)
{
    insert(QStringLiteral("a"));
    // With the table gone the store's query for sources fails. The menu must still open, with the
    // date rows intact.
    sql(QStringLiteral("DROP TABLE clips"));
    open();
    ASSERT_TRUE(filters->menu().panel().isOpen());
    EXPECT_EQ(rowTitles(), QStringList({ "Any Time", "Today", "Last 7 Days", "Last 30 Days", "All Apps" }));
    EXPECT_TRUE(filters->lastSources().isEmpty());
}

} // namespace
