/*
 * Drives the snippets page with simulated clicks and checks a shortcut in the places it lives: the
 * store, the table the expander holds in memory, and the page's rows. Tests put items in the
 * history, bind them to an abbreviation through the model, then compare those places after a
 * removal. The last two tests follow the key-access notice, which depends on the expansion switch
 * and on a trust flag. Asynchronous work is waited for with settle(), and timed re-checks come due
 * when a test advances the scheduler.
 */
#include "settings/SnippetsPage.h"
#include "capture/SnippetExpander.h"
#include "settings/ElidedLabel.h"
#include "settings/KeyAccessNotice.h"
#include "settings/RemoveButton.h"
#include "store/HistoryStore.h"
#include "theme/SettingText.h"
#include "theme/VelmoSwitch.h"

#include "SettingsFixture.h"

#include <QLabel>
#include <QTest>

namespace velmo::test {
namespace {

    class SnippetsPageTest : public SettingsFixture {
    protected:
        void SetUp() override
        {
            // The hook hands the view's services the address of the fixture's own trust object,
            // and is set here ahead of any makeView(). Tests can then flip trust.trusted while the
            // page is open.
            SettingsFixture::SetUp();
            customize = [this](SettingsView::Services& services) { services.trust = &trust; };
        }
        SnippetsPage& page()
        {
            auto* snippets = qobject_cast<SnippetsPage*>(view->page());
            EXPECT_TRUE(snippets);
            return *snippets;
        }
        QString add(const QString& text)
        {
            return storeValue(store->insert(
                plainText(text), QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), clock()));
        }
        Clip clip(const QString& id)
        {
            // An unknown id records a failure and gives back an empty Clip, so the caller carries
            // on but the test still ends as failed. The limit of 1000 is far above what a test
            // adds.
            ClipQuery all;
            all.limit = 1000;
            for (const Clip& c : storeValue(store->query(all)))
                if (c.id == id)
                    return c;
            ADD_FAILURE() << "no item " << id.toStdString();
            return {};
        }
        // Binds the items in the order of ids, which is the order the titles and the expander's
        // list show later. settle() comes before the result is read, so the answer is finished by
        // then. An answer that holds a string is an error message; success is an empty optional.
        // The ASSERT macros need a function that returns void.
        void bind(const QString& abbreviation, const QStringList& ids)
        {
            QList<Clip> items;
            for (const QString& id : ids)
                items.append(clip(id));
            const auto answer = model->shortcuts().setShortcut(abbreviation, items);
            settle();
            ASSERT_TRUE(answer.isFinished());
            ASSERT_FALSE(answer.result()) << answer.result().value_or(QString()).toStdString();
        }
        QStringList expanderIDs(const QString& abbreviation)
        {
            // Reads the expander's table, not the store, so a test can tell whether the two agree.
            // An abbreviation that isn't there gives an empty list.
            QStringList ids;
            for (const Snippet& s : model->shortcuts().expander().snippets().value(abbreviation))
                ids.append(s.clipID);
            return ids;
        }
        static Snippet snippet(const char* abbreviation, const char* title)
        {
            return { QString::fromUtf8(abbreviation), QString::fromUtf8(title) + QStringLiteral("-id"),
                QString::fromUtf8(title), {} };
        }
    };

    TEST_F(SnippetsPageTest, GroupsJoinExactAbbreviationsInTheModelsOrder)
    {
        // The ";sig" entries stand at 0, 2 and 4, so grouping has to gather entries that aren't
        // neighbours. ";SIG" differs only in case and must stay a group of its own. The groups
        // come in the order in which each abbreviation first appears.
        const QList<Snippet> snippets { snippet(";sig", "Best"), snippet(";addr", "Home"), snippet(";sig", "Jo"),
            snippet(";SIG", "Loud"), snippet(";sig", "Phone") };
        const auto groups = SnippetsPage::groups(snippets);
        ASSERT_EQ(groups.size(), 3);
        const struct {
            const char* abbreviation;
            const char* titles;
            const char* count;
        } expected[] = {
            { ";sig", "Best \u2192 Jo \u2192 Phone", "3 items" },
            { ";addr", "Home", "" },
            { ";SIG", "Loud", "" },
        };
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(groups[i].abbreviation, QString::fromUtf8(expected[i].abbreviation));
            EXPECT_EQ(SnippetsPage::titles(groups[i]), QString::fromUtf8(expected[i].titles));
            EXPECT_EQ(SnippetsPage::countText(groups[i]), QString::fromUtf8(expected[i].count));
        }
        EXPECT_TRUE(SnippetsPage::groups({}).isEmpty());
    }

    TEST_F(SnippetsPageTest, RowsShowEachShortcutAndRemovalTakesTheWholeGroup)
    {
        make();
        makeView(SettingsSection::snippets).show();
        EXPECT_TRUE(page().rows().isEmpty());
        EXPECT_TRUE(page().listText()->detail()->text().startsWith(QStringLiteral("Add one from any card")));

        const QString first = add(QStringLiteral("Kind regards"));
        const QString second = add(QStringLiteral("Jo, +1 555 0100"));
        const QString other = add(QStringLiteral("Home address"));
        bind(QStringLiteral(";sig"), { first, second });
        bind(QStringLiteral(";home"), { other });
        ASSERT_EQ(page().rows().size(), 2) << "a shortcut made elsewhere shows at once";
        EXPECT_EQ(page().listText()->detail()->text(),
            QStringLiteral("Manage shortcuts here, or change them from a card\u2019s menu."));
        // ";home" was bound last yet takes row 0, so ";sig" is at index 1, both here and for
        // removeButton(1) below.
        QWidget* sig = page().rows().at(1);
        EXPECT_EQ(sig->findChild<ElidedLabel*>(QStringLiteral("titles"))->fullText(),
            QStringLiteral("Kind regards \u2192 Jo, +1 555 0100"));
        ASSERT_TRUE(sig->findChild<QLabel*>(QStringLiteral("count")));
        EXPECT_EQ(sig->findChild<QLabel*>(QStringLiteral("count"))->text(), QStringLiteral("2 items"));
        EXPECT_FALSE(page().rows().at(0)->findChild<QLabel*>(QStringLiteral("count")));
        EXPECT_EQ(page().removeButton(1)->accessibleName(), QStringLiteral("Remove shortcut ;sig"));

        QTest::mouseClick(page().removeButton(1), Qt::LeftButton);
        settle();
        ASSERT_EQ(page().rows().size(), 1);
        EXPECT_TRUE(expanderIDs(QStringLiteral(";sig")).isEmpty());
        EXPECT_EQ(expanderIDs(QStringLiteral(";home")), QStringList { other });
        EXPECT_EQ(storedTexts().size(), 3) << "the items stay in the history";
    }

    // The store refuses the second of three removals: the first stays removed, and the expander must not go on
    // typing it.
    TEST_F(SnippetsPageTest, ARemovalThatFailsPartWayStillReloadsTheExpandersTable)
    {
        make();
        const QString a = add(QStringLiteral("alpha"));
        const QString b = add(QStringLiteral("beta"));
        const QString c = add(QStringLiteral("gamma"));
        bind(QStringLiteral(";g"), { a, b, c });
        ASSERT_EQ(expanderIDs(QStringLiteral(";g")).size(), 3);
        makeView(SettingsSection::snippets).show();
        // SQLite runs the trigger before a row is deleted, and RAISE(ABORT) makes that delete
        // fail, here only for the row of b. It is created after bind(), so the removal below is
        // what meets it. The row of a is gone by then and is not brought back, which leaves { b, c
        // } in the store.
        sql(QStringLiteral("CREATE TRIGGER refuse_b BEFORE DELETE ON shortcuts WHEN old.clip_id = '%1' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                .arg(b));
        QTest::mouseClick(page().removeButton(0), Qt::LeftButton);
        settle();
        EXPECT_FALSE(model->line().message().isEmpty()) << "the failure is reported";
        QStringList stored;
        for (const Snippet& s : storeValue(store->snippets()))
            stored.append(s.clipID);
        EXPECT_EQ(stored, (QStringList { b, c }));
        EXPECT_EQ(expanderIDs(QStringLiteral(";g")), stored) << "the expander follows the store";
        ASSERT_EQ(page().rows().size(), 1);
        EXPECT_EQ(page().rows().at(0)->findChild<ElidedLabel*>(QStringLiteral("titles"))->fullText(),
            QStringLiteral("beta \u2192 gamma"));
    }

    TEST_F(SnippetsPageTest, TheNoticeShowsWhileTheSwitchIsOnWithoutKeyAccess)
    {
        trust.trusted = false;
        makeView(SettingsSection::snippets).show();
        EXPECT_FALSE(page().noticeShown());
        QTest::mouseClick(page().expansionSwitch(), Qt::LeftButton);
        EXPECT_TRUE(prefs->capture().snippets());
        EXPECT_TRUE(page().noticeShown());
        trust.trusted = true;
        // The page learns of the changed flag at its next re-check, so the scheduler is moved on
        // by one interval. The second change below shows that the re-checks go on while the notice
        // is hidden.
        scheduler.advance(SettingsView::permissionRecheck);
        EXPECT_FALSE(page().noticeShown()) << "gone at the next re-check";
        trust.trusted = false;
        scheduler.advance(SettingsView::permissionRecheck);
        EXPECT_TRUE(page().noticeShown());
        QTest::mouseClick(page().expansionSwitch(), Qt::LeftButton);
        EXPECT_FALSE(page().noticeShown()) << "turning it off removes it at once";
    }

    // The notice's sentence wraps onto more lines in a narrower page: the room it gets grows with it, so no line
    // is cut off.
    TEST_F(SnippetsPageTest, TheNoticeGetsRoomForEveryLineAtEveryWidth)
    {
        trust.trusted = false;
        // Written before makeView(), so the page opens with the switch already on and the notice
        // showing, without a click.
        defaults.setValue(QStringLiteral("snippets"), true);
        makeView(SettingsSection::snippets).show();
        ASSERT_TRUE(page().noticeShown());
        QWidget* notice = page().notice();
        QWidget* slide = notice->parentWidget();
        // 780 comes twice, reached once from 1100 and once from 900 after the page has grown, so a
        // height left over from an earlier width would show up.
        for (int width : { 1100, 780, 900, 780 }) {
            SCOPED_TRACE(width);
            view->resize(width, 620);
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->width() == width; }, 5000));
            // The page laid out at the new width.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    // The slide keeps a gap of 14 above the notice. A notice 40 high at y 14 ends
                    // at 54, exactly the slide's height of 40 + 14, so its last line is fully
                    // inside.
                    return notice->height() == notice->heightForWidth(notice->width())
                        && slide->height() == notice->height() + 14 && notice->y() == 14;
                },
                5000));
            // The same conditions again, one by one, so that a timeout above also reports which
            // value was off.
            EXPECT_EQ(notice->height(), notice->heightForWidth(notice->width()));
            EXPECT_EQ(slide->height(), notice->height() + 14);
            EXPECT_EQ(notice->y(), 14);
        }
    }

} // namespace
} // namespace velmo::test
