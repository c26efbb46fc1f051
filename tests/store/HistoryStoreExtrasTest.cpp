/*
 * Exercises what the store keeps around its clips: boards, reminders, text shortcuts and link
 * metadata, and reads after memory is released. The fixture opens a fresh store for each test and
 * inserts four clips, whose ids the tests then use by position. Most checks go through the store's
 * own calls, while some open the same file with a raw connection to see rows that those calls do
 * not return.
 */
#include "HistoryStoreTestSupport.h"

namespace velmo::test {
namespace {

    class HistoryStoreExtras : public ::testing::Test {
    protected:
        void SetUp() override
        {
            auto opened
                = HistoryStore::open(m_dir.filePath(QStringLiteral("history.sqlite")), roomyPolicy()).takeResult();
            ASSERT_TRUE(opened);
            m_store = std::move(*opened);
            for (const char* text : { "first", "second", "third", "fourth" })
                m_ids.append(add(QString::fromLatin1(text)));
        }
        // The copy time comes from the number of ids held so far, so the four clips of SetUp get
        // 1e9 to 1e9+3. A test that calls this without appending to m_ids gets 1e9+4 each time, so
        // two such clips would share a time.
        QString add(const QString& text)
        {
            return ok(m_store->insert(
                textPayload(text), QStringLiteral("App"), QStringLiteral("app"), at(1e9 + m_ids.size())));
        }
        // Keeps the order in which snippets() answers, which is what the shortcut test compares.
        QStringList snippetOrder(const QString& abbreviation)
        {
            QStringList out;
            for (const Snippet& s : ok(m_store->snippets()))
                if (s.abbreviation == abbreviation)
                    out.append(s.clipID);
            return out;
        }

        // Declared before the store, so it is destroyed after it and the directory outlives the
        // open file.
        TempDir m_dir;
        std::unique_ptr<HistoryStore> m_store;
        QStringList m_ids;
    };

    TEST_F(HistoryStoreExtras, Pinboards)
    {
        const Board work = ok(m_store->createBoard(QStringLiteral("  Work \n"), 3));
        const Board blank = ok(m_store->createBoard(QStringLiteral("   "), 12));
        EXPECT_EQ(work.name, QStringLiteral("Work"));
        EXPECT_EQ(blank.name, QStringLiteral("Untitled"));
        EXPECT_EQ(ok(m_store->boards()), (QList<Board> { work, blank }));
        // Fifty letters go in and forty come back: an update cuts the name to 40 characters.
        ok(m_store->updateBoard(blank.id, QString(50, QLatin1Char('n')), 4));
        EXPECT_EQ(ok(m_store->boards()).at(1).name, QString(40, QLatin1Char('n')));

        // The unknown id is passed over without failing the call, and the two real clips are still
        // pinned.
        ok(m_store->pin({ m_ids[0], m_ids[1], QStringLiteral("gone") }, work.id, at(10)));
        // Pinning again adds no row and leaves the first time in place, so the latest added value
        // below is 10 and not 20.
        ok(m_store->pin({ m_ids[0] }, work.id, at(20)));
        ok(m_store->pin({ m_ids[2] }, QStringLiteral("no such board"), at(30)));
        RawDb raw(m_dir.filePath(QStringLiteral("history.sqlite")));
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM board_items"), 2);
        EXPECT_EQ(raw.number("SELECT CAST(MAX(added) AS INTEGER) FROM board_items"), 10);
        // An empty list unpins nothing. Of the two pinned clips one goes by id, which leaves
        // exactly one for unpinAll to count.
        ok(m_store->unpin({}, work.id));
        ok(m_store->unpin({ m_ids[1] }, work.id));
        EXPECT_EQ(ok(m_store->unpinAll(work.id)), 1);
        EXPECT_EQ(ok(m_store->boards()).size(), 2);
        ok(m_store->pin({ m_ids[3] }, work.id, at(40)));
        ok(m_store->deleteBoard(work.id));
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM board_items"), 0);
        // The newest copy is m_ids[3], at 1e9+3, the clip pinned just before the board was
        // deleted. Losing its board this way must leave a release time on it.
        EXPECT_GT(raw.number("SELECT CAST(released AS INTEGER) FROM clips WHERE id = (SELECT id FROM clips ORDER BY "
                             "copied DESC LIMIT 1)"),
            0);
    }

    TEST_F(HistoryStoreExtras, ReleasingTheCachedPagesKeepsReadsSearchesAndWritesWhole)
    {
        ClipQuery search;
        search.text = QStringLiteral("third");
        auto ids = [](const QList<Clip>& clips) {
            QStringList out;
            for (const Clip& clip : clips)
                out.append(clip.id);
            return out;
        };
        // Taken before the release as the reference; the later comparison is of lists, so the
        // order has to match as well as the ids.
        const QStringList all = ids(ok(m_store->query(ClipQuery {})));
        ASSERT_EQ(all.size(), 4);
        EXPECT_EQ(ids(ok(m_store->query(search))), QStringList { m_ids[2] });
        ok(m_store->releaseMemory());
        EXPECT_EQ(ids(ok(m_store->query(ClipQuery {}))), all);
        EXPECT_EQ(ids(ok(m_store->query(search))), QStringList { m_ids[2] });
        // A copy after the release is found, and another release in a row changes nothing.
        const QString fifth = add(QStringLiteral("third again"));
        ok(m_store->releaseMemory());
        ok(m_store->releaseMemory());
        // The later copy comes first: 1e9+4 for the fifth clip against 1e9+2 for "third".
        EXPECT_EQ(ids(ok(m_store->query(search))), (QStringList { fifth, m_ids[2] }));
        EXPECT_EQ(ok(m_store->counts(ClipQuery {})).all, 5);
    }

    TEST_F(HistoryStoreExtras, Reminders)
    {
        ok(m_store->setReminder(m_ids[0], at(100)));
        // A second reminder for the same clip replaces the first, so 200 is expected and 100 is
        // gone.
        ok(m_store->setReminder(m_ids[0], at(200)));
        ok(m_store->setReminder(m_ids[1], at(150)));
        ok(m_store->setReminder(QStringLiteral("gone"), at(300)));
        EXPECT_EQ(
            ok(m_store->reminders()), (QHash<QString, QDateTime> { { m_ids[0], at(200) }, { m_ids[1], at(150) } }));
        // The link title is empty, so the upcoming reminder must fall back to the clip's own
        // title, "first".
        ok(m_store->setLinkMeta(
            LinkMeta { QStringLiteral(""), QStringLiteral("s"), {}, {}, {}, true }, m_ids[0], at(1)));
        // The bound is exclusive: the reminder at exactly 150 is left out and only the one at 200
        // is returned.
        const auto upcoming = ok(m_store->upcomingReminders(at(150)));
        ASSERT_EQ(upcoming.size(), 1);
        EXPECT_EQ(upcoming[0].id, m_ids[0]);
        EXPECT_EQ(upcoming[0].title, QStringLiteral("first"));
        // Clears what was due by 160, which takes the reminder at 150 and leaves the one at 200.
        ok(m_store->clearReminders(at(160)));
        EXPECT_EQ(ok(m_store->reminders()).keys(), QStringList { m_ids[0] });
        ok(m_store->clearReminder(m_ids[0]));
        EXPECT_TRUE(ok(m_store->reminders()).isEmpty());
    }

    TEST_F(HistoryStoreExtras, TextShortcuts)
    {
        const QString a = m_ids[0], b = m_ids[1], x = m_ids[2], y = m_ids[3];
        ok(m_store->setShortcut(QStringLiteral("  ;sig "), QStringList { a, b }));
        // The abbreviation was trimmed on the first call, so this one adds to the same group. The
        // repeated x counts once, and a keeps its place at the front, giving a, b, x, y.
        ok(m_store->setShortcut(QStringLiteral(";sig"), QStringList { x, x, y, a }));
        EXPECT_EQ(snippetOrder(QStringLiteral(";sig")), (QStringList { a, b, x, y }));
        RawDb raw(m_dir.filePath(QStringLiteral("history.sqlite")));
        EXPECT_EQ(raw.text("SELECT group_concat(position) FROM (SELECT position FROM shortcuts ORDER BY position)"),
            QStringLiteral("1.0,2.0,3.0,4.0"));

        ok(m_store->setShortcut(QStringLiteral("addr"), a)); // moves A
        EXPECT_EQ(snippetOrder(QStringLiteral(";sig")), (QStringList { b, x, y }));
        EXPECT_EQ(snippetOrder(QStringLiteral("addr")), QStringList { a });

        struct Case {
            const char* name;
            QString abbreviation;
            QStringList ids;
            QString sentence; // the rule's own sentence stands alone; a storage failure has the storage prefix
        };
        ok(m_store->remove(y));
        // Length is judged after trimming, so " a " counts as one character. The 33 letters are
        // one over the limit.
        const Case refusals[] = {
            { "too short", QStringLiteral(" a "), { b }, QStringLiteral("Use at least 2 characters.") },
            { "too long", QString(33, QLatin1Char('k')), { b }, QStringLiteral("Use 32 characters or fewer.") },
            { "inner space", QStringLiteral("a b"), { b }, QStringLiteral("Shortcuts can\u2019t contain spaces.") },
            { "one missing item", QStringLiteral("zz"), { y },
                QStringLiteral("History storage: This item is no longer in your history.") },
            { "one of several missing", QStringLiteral("zz"), { b, y },
                QStringLiteral("History storage: One of these items is no longer in your history.") },
        };
        for (const Case& c : refusals) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(failure(m_store->setShortcut(c.abbreviation, c.ids)).errorDescription(), c.sentence);
        }
        // The refused list held b, which exists, beside the removed y. Nothing may be stored for
        // it, so a refusal covers the whole list.
        EXPECT_TRUE(snippetOrder(QStringLiteral("zz")).isEmpty());
        // Three remain: a under "addr", and b and x under ";sig". The removal of y took its
        // shortcut along.
        EXPECT_EQ(ok(m_store->counts(ClipQuery {})).snippets, 3);

        ok(m_store->removeShortcut(b));
        EXPECT_EQ(snippetOrder(QStringLiteral(";sig")), QStringList { x });
        EXPECT_EQ(ok(m_store->removeAllShortcuts()), 2);
        EXPECT_EQ(ok(m_store->removeAllShortcuts()), 0);
    }

    TEST_F(HistoryStoreExtras, LinkMetadataNeverLosesAGoodFetch)
    {
        const QString link = add(QStringLiteral("https://example.net/page"));
        EXPECT_FALSE(ok(m_store->linkMeta(link)).has_value());
        const LinkMeta failed { QStringLiteral("x"), {}, {}, {}, {}, false };
        ok(m_store->setLinkMeta(failed, link, at(1)));
        EXPECT_EQ(ok(m_store->linkMeta(link)), failed);
        const LinkMeta good { QStringLiteral("Example Page"), QStringLiteral("about flamingos"), QStringLiteral("Site"),
            QByteArray("img"), std::nullopt, true };
        ok(m_store->setLinkMeta(good, link, at(2)));
        // A failed fetch may be stored while there is nothing better, as above, but it must not
        // replace a good one.
        ok(m_store->setLinkMeta(failed, link, at(3)));
        EXPECT_EQ(ok(m_store->linkMeta(link)), good);

        ClipQuery query;
        // The word stands only in the page description and not in the copied address, so a hit
        // proves that the metadata reached the search index. It also has to match the longer
        // "flamingos".
        query.text = QStringLiteral("flamingo");
        const QList<Clip> found = ok(m_store->query(query));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].linkTitle, QStringLiteral("Example Page"));
        // A later copy of the same link keeps the page words in its index body.
        ok(m_store->insert(
            textPayload(QStringLiteral("https://example.net/page")), QStringLiteral("B"), QStringLiteral("b"), at(9)));
        EXPECT_EQ(ok(m_store->query(query)).size(), 1);
        // Metadata for an unknown clip is accepted without an error and leaves nothing behind.
        ok(m_store->setLinkMeta(good, QStringLiteral("gone"), at(4)));
        EXPECT_FALSE(ok(m_store->linkMeta(QStringLiteral("gone"))).has_value());
    }

} // namespace
} // namespace velmo::test
