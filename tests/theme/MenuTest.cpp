/*
 * Builds menus straight from their entries, without showing them, and reads back their geometry,
 * their selection and what each key does. The layout runs downwards: a header if there is one,
 * then the groups with a separator between them, then an optional last text, so an expected y is
 * the sum of the parts above it. Keys go directly to handleKey, whose result tells whether the
 * menu used the key or lets it go on. An arrow has to select a row before Return can run one.
 */
#include "support/ThemeFixture.h"

#include "theme/MenuContent.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoButton.h"

#include <QKeyEvent>
#include <QLabel>

using namespace velmo;
using namespace velmo::test;

namespace {

class Menu : public ThemeFixture {
protected:
    static MenuEntry row(const QString& title, bool enabled = true, std::function<void()> action = {})
    {
        MenuEntry e;
        e.title = title;
        e.enabled = enabled;
        e.action = std::move(action);
        return e;
    }
    static bool key(MenuContent& menu, int k)
    {
        // Handed over directly, so neither focus nor an event loop plays a part.
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        return menu.handleKey(&e);
    }
};

} // namespace

TEST_F(Menu, LayoutWithoutAndWithAHeader)
{
    const QList<QList<MenuEntry>> groups { { row("Copy"), row("Paste") }, { row("Delete") } };
    MenuContent plain(std::nullopt, std::nullopt, groups, 260, std::nullopt);
    ASSERT_EQ(plain.rows().size(), 3);
    EXPECT_EQ(plain.rows()[0]->geometry(), QRect(6, 6, 248, 30)); // first group at y = 6, no separator
    EXPECT_EQ(plain.rows()[1]->geometry().top(), 36);
    // The first group ends at 6 + 60 = 66 and adds 2. From that 68 the separator lies 4 down, at
    // 72, and the next row 9 down, at 77. The last row, 2 more and a margin of 4 bring the height
    // to 113.
    EXPECT_EQ(plain.separatorTops(), QList<int> { 6 + 60 + 2 + 4 });
    EXPECT_EQ(plain.rows()[2]->geometry().top(), 6 + 60 + 2 + 9);
    EXPECT_EQ(plain.height(), 6 + 60 + 2 + 9 + 30 + 2 + 4);
    EXPECT_EQ(plain.width(), 260);

    MenuContent header(QStringLiteral("Velmo"), QStringLiteral("Ready"), groups, 260, QStringLiteral("Version 1"));
    EXPECT_EQ(header.titleLabel()->geometry(), QRect(54, 13, 192, 17));
    // The detail starts at 30 and has 10 below it, with 56 as the least. A detail 15 high would
    // give 55, so 56 counts; one 30 high gives 70.
    const int headerBottom = std::max(30 + header.detailLabel()->height() + 10, 56);
    EXPECT_GE(header.detailLabel()->height(), 15);
    EXPECT_EQ(header.separatorTops().first(), headerBottom + 4);
    EXPECT_EQ(header.rows()[0]->geometry().top(), headerBottom + 9);
    // The header takes the place of the top margin of 6, and the last text adds 26 above the
    // bottom margin.
    EXPECT_EQ(header.height(), headerBottom + 9 + 60 + 2 + 9 + 30 + 2 + 26 + 4);
    MenuContent noDetail(QStringLiteral("Velmo"), std::nullopt, groups, 260, std::nullopt);
    EXPECT_GE(noDetail.separatorTops().first(), 56 + 4); // the header is at least 56 high

    const QString longDetail = QStringLiteral("Velmo keeps your clipboard history on this computer only. ").repeated(5);
    MenuContent wrapped(QStringLiteral("Velmo"), longDetail, groups, 260, std::nullopt);
    EXPECT_GT(wrapped.detailLabel()->height(), 30);
    // 65 is where the first row starts under the smallest header, 56 + 9, so anything greater
    // shows that the header grew with its detail.
    EXPECT_GT(wrapped.rows()[0]->geometry().top(), 65);
}

TEST_F(Menu, AWrappingTitleTakesTheLinesItNeedsAndPushesTheRestDown)
{
    const QList<QList<MenuEntry>> groups { { row("Remove All"), row("Cancel") } };
    const QString detail = QStringLiteral("The items stay in your history; only the pinboard is emptied.");
    const QString name = QStringLiteral("W").repeated(40); // the longest name a pinboard may have, no blanks
    const struct {
        const char* name;
        QString title;
        int width;
        bool atBlanks; // every break falls on a blank
    } cases[] = {
        { "short", QStringLiteral("Delete 2 items?"), 280, true },
        { "long name", QStringLiteral("Remove all 12 items from “Ideas for the spring launch campaign”?"), 260, true },
        { "many items", QStringLiteral("Delete 1234567 images?"), 200, true },
        { "one long word", QStringLiteral("Delete “") + name + QStringLiteral("”?"), 260, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two menus differ only in how the title is laid out, so any difference in position
        // comes from the title's extra lines.
        MenuContent wrapped(c.title, detail, groups, c.width, std::nullopt, MenuContent::TitleLines::wrap);
        MenuContent oneLine(c.title, detail, groups, c.width, std::nullopt);
        QLabel* title = wrapped.titleLabel();
        EXPECT_EQ(title->text(), c.title) << "the whole title, never cut";
        // Must use the label's own font and width, 54 on the left and 14 on the right taken off,
        // or the lines counted here would not be the lines shown.
        const QStringList lines = MenuContent::wrappedLines(c.title, title->font(), c.width - 68);
        const QFontMetrics metrics(title->font());
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), c.width - 68) << line.toStdString();
        // A break at a blank drops that blank, so both sides are compared without blanks. Where
        // all breaks fall on blanks, joining the lines with blanks must give back the exact title.
        EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QString(c.title).remove(QLatin1Char(' ')))
            << "nothing lost";
        if (c.atBlanks) {
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.title);
        }

        // A single line keeps the usual height of 17. With a line spacing of 16, two lines take 32
        // and push everything below down by 15.
        const int extra = lines.size() > 1 ? int(lines.size()) * metrics.lineSpacing() - 17 : 0;
        EXPECT_EQ(title->geometry(), QRect(54, 13, c.width - 68, 17 + extra));
        EXPECT_EQ(wrapped.detailLabel()->geometry().top(), 30 + extra) << "the detail follows the title";
        EXPECT_EQ(wrapped.detailLabel()->height(), oneLine.detailLabel()->height());
        // Holds while the one-line header is above its minimum of 56. With a detail only 15 high
        // it would be lifted from 55 to 56, and the rows would move by one less than extra.
        EXPECT_EQ(wrapped.rows()[0]->geometry().top(), oneLine.rows()[0]->geometry().top() + extra);
        EXPECT_EQ(wrapped.height(), oneLine.height() + extra);
        for (VelmoButton* r : wrapped.rows())
            EXPECT_EQ(r->height(), 30) << "rows stay one line";
    }
    // Without these two checks the loop would also pass if no title ever wrapped. They pick cases
    // by index, so the order of the table matters.
    EXPECT_GE(MenuContent::wrappedLines(cases[1].title, ThemeFonts::system(13, QFont::DemiBold), 260 - 68).size(), 2);
    EXPECT_GE(MenuContent::wrappedLines(cases[3].title, ThemeFonts::system(13, QFont::DemiBold), 260 - 68).size(), 2);
}

TEST_F(Menu, EmptyMenusGroupsAndHeadings)
{
    MenuContent empty(std::nullopt, std::nullopt, {}, 200, std::nullopt);
    EXPECT_EQ(empty.height(), 10);
    EXPECT_FALSE(key(empty, Qt::Key_Down)); // arrows in a menu without rows go on
    EXPECT_FALSE(key(empty, Qt::Key_Return));

    MenuEntry heading;
    heading.title = QStringLiteral("Pinboards");
    heading.heading = true;
    MenuContent groups(std::nullopt, std::nullopt, { {}, { heading, row("Work") } }, 200, std::nullopt);
    EXPECT_EQ(groups.separatorTops(), QList<int> { 6 + 2 + 4 }); // an empty group still adds 2, then a separator
    EXPECT_EQ(groups.rows().size(), 1);
    // The heading takes 24 of height but is not among rows(), so the first row starts at 6 + 2 + 9
    // + 24 = 41.
    EXPECT_EQ(groups.rows()[0]->geometry().top(), 6 + 2 + 9 + 24);

    MenuEntry checked = row("Newest first");
    checked.shortcut = QStringLiteral("Ctrl+1");
    checked.checked = true;
    MenuContent check(std::nullopt, std::nullopt, { { checked } }, 200, std::nullopt);
    // The entry has a shortcut as well, and the check mark takes its place.
    EXPECT_EQ(check.rows()[0]->accessory(), QStringLiteral("✓"));

    // A very long title is cut at the tail, never wider than its row.
    MenuContent longTitle(QStringLiteral("A very long title ").repeated(20), std::nullopt, {}, 200, std::nullopt);
    EXPECT_LE(QFontMetrics(longTitle.titleLabel()->font()).horizontalAdvance(longTitle.titleLabel()->text()), 200 - 68);
}

TEST_F(Menu, ArrowsSkipDisabledRowsAndWrap)
{
    MenuContent menu(std::nullopt, std::nullopt, { { row("a"), row("b", false), row("c") } }, 200, std::nullopt);
    EXPECT_TRUE(key(menu, Qt::Key_Down));
    EXPECT_EQ(menu.selectedIndex(), 0);
    EXPECT_TRUE(menu.rows()[0]->rowHighlighted());
    key(menu, Qt::Key_Down);
    EXPECT_EQ(menu.selectedIndex(), 2); // skips the disabled row
    EXPECT_FALSE(menu.rows()[0]->rowHighlighted());
    key(menu, Qt::Key_Down);
    EXPECT_EQ(menu.selectedIndex(), 0); // wraps

    MenuContent fromBottom(std::nullopt, std::nullopt, { { row("a"), row("b"), row("c", false) } }, 200, std::nullopt);
    // With nothing selected, Up starts from the bottom, passes the disabled row 2 and stops at 1.
    key(fromBottom, Qt::Key_Up);
    EXPECT_EQ(fromBottom.selectedIndex(), 1); // the last enabled row
}

TEST_F(Menu, EveryRowDisabled)
{
    int runs = 0;
    MenuContent menu(
        std::nullopt, std::nullopt, { { row("a", false, [&] { ++runs; }), row("b", false) } }, 200, std::nullopt, {});
    key(menu, Qt::Key_Down);
    EXPECT_EQ(menu.selectedIndex(), 1); // the last row tried after a full cycle
    // The selection can thus rest on a disabled row, so Return has to look at whether the row is
    // enabled and not just whether one is selected.
    EXPECT_FALSE(key(menu, Qt::Key_Return));
    EXPECT_EQ(runs, 0);
}

TEST_F(Menu, ReturnDismissesFirstThenRunsTheAction)
{
    QStringList order;
    MenuContent menu(std::nullopt, std::nullopt, { { row("a", true, [&] { order << "action"; }) } }, 200, std::nullopt);
    // The connection is direct, so the entry is written during the signal itself and the list
    // shows the true order.
    QObject::connect(&menu, &MenuContent::dismissRequested, &menu, [&] { order << "dismiss"; });
    EXPECT_FALSE(key(menu, Qt::Key_Return)); // nothing selected: goes on
    EXPECT_TRUE(order.isEmpty());
    key(menu, Qt::Key_Down);
    EXPECT_TRUE(key(menu, Qt::Key_Return));
    EXPECT_EQ(order, (QStringList { "dismiss", "action" }));
    order.clear();
    // The row is still selected, yet Escape dismisses without running its action.
    EXPECT_TRUE(key(menu, Qt::Key_Escape));
    EXPECT_EQ(order, QStringList { "dismiss" });
}
