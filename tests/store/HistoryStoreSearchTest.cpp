/*
 * Checks search, filters, paging and counts of the history store against small histories whose
 * right answers are written out by hand. The fixture opens a store in a temporary directory and
 * adds four items with rising copy times, keeping their ids for the tests to compare with. Tests
 * add what else they need, then read results through the id helpers or ask the store for counts
 * directly. Since results come newest first, the copy times decide the expected order of each
 * list. The last test also opens the database file itself to look at the index rows.
 */
#include "HistoryStoreTestSupport.h"
#include "rules/CodeDetector.h"
#include "store/HistoryDatabase.h"

namespace velmo::test {
namespace {

    class HistoryStoreSearch : public ::testing::Test {
    protected:
        void SetUp() override
        {
            auto opened
                = HistoryStore::open(m_dir.filePath(QStringLiteral("history.sqlite")), roomyPolicy()).takeResult();
            ASSERT_TRUE(opened);
            m_store = std::move(*opened);
            // The times rise from 100 to 400, so an unfiltered listing runs link, symbols, CJK,
            // tea.
            m_tea = add(QStringLiteral("Teapot and Cups for the café"), "org.example.notes", 100);
            m_cjk = add(QStringLiteral("東京タワー の写真"), "org.example.notes", 200);
            m_symbols = add(QStringLiteral("price: #42 & 50%"), "org.example.sheet", 300);
            m_link = add(QStringLiteral("https://example.com/"), "org.example.browser", 400);
        }
        // Returns the id of the stored item. The source name is the same for these items, so only
        // the source id tells them apart by application.
        QString add(const QString& text, const char* sourceID, double when)
        {
            return ok(
                m_store->insert(textPayload(text), QStringLiteral("App"), QString::fromLatin1(sourceID), at(when)));
        }
        // Keeps the order the store gives. It reads a single page, so the query's limit applies;
        // search() leaves that at its default.
        QStringList ids(ClipQuery query)
        {
            QStringList out;
            for (const Clip& clip : ok(m_store->query(query)))
                out.append(clip.id);
            return out;
        }
        QStringList search(const QString& text)
        {
            ClipQuery query;
            query.text = text;
            return ids(query);
        }

        TempDir m_dir;
        std::unique_ptr<HistoryStore> m_store;
        QString m_tea, m_cjk, m_symbols, m_link;
    };

    TEST_F(HistoryStoreSearch, WordPrefixesInAnyCaseOrderAndAccent)
    {
        const QStringList tea { m_tea };
        EXPECT_EQ(search(QStringLiteral("tea cup")), tea);
        // Punctuation only separates words, so this is the same search as "tea cup".
        EXPECT_EQ(search(QStringLiteral("Tea!!!cup")), tea);
        EXPECT_EQ(search(QStringLiteral("CUPS teapot")), tea);
        EXPECT_EQ(search(QStringLiteral("cafe")), tea);
        // Both words are required: "tea" alone would match, but nothing begins with "kettle".
        EXPECT_TRUE(search(QStringLiteral("tea kettle")).isEmpty());
        EXPECT_TRUE(search(QStringLiteral("apot")).isEmpty()) << "tokens match word beginnings only";
        // An empty text is no search at all and lists the four items.
        EXPECT_EQ(search(QString()).size(), 4);
    }

    TEST_F(HistoryStoreSearch, CjkAndSymbolFallbacks)
    {
        // "タワー" stands in the middle of the unspaced word "東京タワー", so a match by word beginnings
        // cannot find it; it is found as a piece of the text.
        EXPECT_EQ(search(QStringLiteral("タワー ")), QStringList { m_cjk });
        EXPECT_EQ(search(QStringLiteral("#")), QStringList { m_symbols });
        // There is no word to look up here, so the symbol is matched as typed, with its spaces.
        EXPECT_EQ(search(QStringLiteral(" & ")), QStringList { m_symbols });
        EXPECT_TRUE(search(QStringLiteral("~")).isEmpty());
    }

    TEST_F(HistoryStoreSearch, TextsThatLookLikeQuerySyntaxNeverFail)
    {
        // Quotes, operators, column prefixes and brackets mean something in a full-text query, so
        // they must reach the index as plain text. The list also holds a lone combining accent and
        // a single word of 5000 letters.
        const QStringList texts { QStringLiteral("\""), QStringLiteral("a\"b"), QStringLiteral("NEAR("),
            QStringLiteral("NEAR(tea cup)"), QStringLiteral("*"), QStringLiteral("-x"),
            QStringLiteral("tea AND OR NOT"), QStringLiteral("^tea"), QStringLiteral("body:tea"),
            QStringLiteral("id:x"), QStringLiteral("(tea"), QStringLiteral("tea)"), QStringLiteral("'"),
            QStringLiteral("\u0301"), QStringLiteral("e\u0301"), QString(5000, QLatin1Char('a')) };
        for (const QString& text : texts) {
            SCOPED_TRACE(text.left(20).toStdString());
            ClipQuery query;
            query.text = text;
            // Only success is required here; a search may well find nothing.
            EXPECT_TRUE(m_store->query(query).result().has_value());
            EXPECT_TRUE(m_store->counts(query).result().has_value());
        }
        // The signs around the word are dropped: "^" does not anchor it and "*" adds nothing to
        // the prefix match.
        EXPECT_EQ(search(QStringLiteral("^tea*")), QStringList { m_tea });
    }

    TEST_F(HistoryStoreSearch, OnlyTheFirstTwentyWordsCount)
    {
        // Twenty words that match are followed by five that match nothing. If even the
        // twenty-first were used, the result would be empty.
        QStringList words(20, QStringLiteral("teapot"));
        words.append(QStringList(5, QStringLiteral("absentword")));
        EXPECT_EQ(search(words.join(QLatin1Char(' '))), QStringList { m_tea });
    }

    TEST_F(HistoryStoreSearch, FiltersAndCountsFollowTheQuery)
    {
        const Board board = ok(m_store->createBoard(QStringLiteral("Kept"), 1));
        ok(m_store->pin({ m_tea, m_link }, board.id, at(500)));
        ok(m_store->setSaved(m_symbols, true));

        ClipQuery onBoard;
        onBoard.boardID = board.id;
        EXPECT_EQ(ids(onBoard), (QStringList { m_link, m_tea }));
        ClipQuery links;
        links.kind = ClipKind::link;
        EXPECT_EQ(ids(links), QStringList { m_link });
        ClipQuery fromSheet;
        fromSheet.sourceID = QStringLiteral("org.example.sheet");
        EXPECT_EQ(ids(fromSheet), QStringList { m_symbols });
        ClipQuery recent;
        // The bound is inclusive: the CJK item was copied at exactly 200 and is still listed.
        recent.since = at(200);
        EXPECT_EQ(ids(recent), (QStringList { m_link, m_symbols, m_cjk }));
        ClipQuery saved;
        saved.savedOnly = true;
        EXPECT_EQ(ids(saved), QStringList { m_symbols });

        ClipQuery page;
        // A limit of zero is raised to one and does not mean "no limit" or an empty page.
        page.limit = 0;
        EXPECT_EQ(ids(page).size(), 1);
        page.limit = 2;
        // A negative offset counts as zero, so this is the first page of two; offset 2 then
        // continues with no gap or overlap.
        page.offset = -5;
        EXPECT_EQ(ids(page), (QStringList { m_link, m_symbols }));
        page.offset = 2;
        EXPECT_EQ(ids(page), (QStringList { m_cjk, m_tea }));

        // Counts ignore the chosen kind and board, because they label the tabs one could switch
        // to. The search text does narrow them: with "tea" the board's number falls from 2 to 1.
        ClipQuery scoped;
        scoped.kind = ClipKind::link;
        scoped.boardID = board.id;
        const ClipCounts counts = ok(m_store->counts(scoped));
        EXPECT_EQ(counts, ok(m_store->counts(ClipQuery {})));
        EXPECT_EQ(counts.all, 4);
        EXPECT_EQ(counts.text, 3);
        EXPECT_EQ(counts.links, 1);
        EXPECT_EQ(counts.boards.value(board.id), 2);
        ClipQuery teaOnly;
        teaOnly.text = QStringLiteral("tea");
        EXPECT_EQ(ok(m_store->counts(teaOnly)).boards.value(board.id), 1);

        const QList<ClipSource> sources = ok(m_store->sources());
        // Four items come from three applications; the one with two items is listed first.
        ASSERT_EQ(sources.size(), 3);
        EXPECT_EQ(sources[0].id, QStringLiteral("org.example.notes"));
        EXPECT_EQ(sources[0].count, 2);
    }

    // Every tab's number, over a history of every kind: pictures and picture files count as images, other files
    // and films as files, code among the texts.
    TEST_F(HistoryStoreSearch, CountsOfEveryTab)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        // Five items join the four from SetUp(), giving the nine expected below.
        add(QStringLiteral("def main():\n    return 1\n"), "org.example.editor", 500);
        ok(m_store->insert(typedPayload(QStringLiteral("public.png"), encodeImage(image, "PNG")), QStringLiteral("App"),
            QStringLiteral("org.example.paint"), at(510)));
        ok(m_store->insert(typedPayload(QStringLiteral("public.file-url"), "file:///home/ann/cat.png"),
            QStringLiteral("Files"), QStringLiteral("org.example.files"), at(520)));
        ok(m_store->insert(typedPayload(QStringLiteral("public.file-url"), "file:///home/ann/report.odt"),
            QStringLiteral("Files"), QStringLiteral("org.example.files"), at(530)));
        ok(m_store->insert(typedPayload(QStringLiteral("public.mpeg-4"), "MP4"), QStringLiteral("Films"),
            QStringLiteral("org.example.films"), at(540)));
        ok(m_store->setShortcut(QStringLiteral(";tea"), m_tea));

        ClipCounts expected;
        // The four kinds add up to the total: 4 + 1 + 2 + 2 = 9. Code and snippets are further
        // views of items already counted as text, so they must not be added to it.
        expected.all = 9;
        expected.text = 4; // tea, CJK, symbols, code
        expected.links = 1;
        expected.images = 2;
        expected.files = 2;
        // Asks the detector directly, so that a change in its rules stops the test at the
        // assertion below instead of showing up as a wrong count.
        expected.code
            = CodeDetector::isCode(QStringLiteral("def main():\n    return 1\n"), QStringLiteral("org.example.editor"))
            ? 1
            : 0;
        ASSERT_EQ(expected.code, 1) << "the sample must read as code for the code tab to be counted";
        expected.snippets = 1;
        EXPECT_EQ(ok(m_store->counts(ClipQuery {})), expected);

        // Of the two items from this application the picture file counts as an image and the
        // document as a file. Unlike kind and board, the source does narrow the counts.
        ClipQuery files;
        files.sourceID = QStringLiteral("org.example.files");
        ClipCounts fromFiles;
        fromFiles.all = 2;
        fromFiles.images = 1;
        fromFiles.files = 1;
        EXPECT_EQ(ok(m_store->counts(files)), fromFiles);
    }

    // A search matching most of a large history walks it in order; one matching few items looks them up.
    // Both give the same pages, counts and filters.
    TEST_F(HistoryStoreSearch, BroadAndNarrowSearchesPageAndCountAlike)
    {
        // Tied to the store's own threshold, so "common" still matches more items than that if the
        // constant changes.
        const int many = int(HistoryDatabase::sparseMatches) + 150;
        QStringList newestFirst;
        // Copy times rise with i, so prepending leaves the newest first: entry i ends up at
        // position many - 1 - i.
        for (int i = 0; i < many; ++i)
            newestFirst.prepend(add(QStringLiteral("common entry %1%2").arg(i).arg(i % 3 == 0 ? " rare" : ""),
                i % 2 ? "org.example.odd" : "org.example.even", 1000 + i));
        ClipQuery broad;
        broad.text = QStringLiteral("common");
        EXPECT_EQ(ids(broad), newestFirst.mid(0, 80));
        // Starts fifty before the end, so a short last page of exactly fifty is expected. The
        // items from SetUp() do not contain "common" and must not fill it up.
        broad.offset = many - 50;
        EXPECT_EQ(ids(broad), newestFirst.mid(many - 50, 50));
        EXPECT_EQ(ok(m_store->counts(broad)).all, many);
        broad.offset = 0;
        broad.sourceID = QStringLiteral("org.example.odd");
        // The odd numbers below many are many / 2 rounded down: for 5 they are 1 and 3. The full
        // page expected next needs at least 80 of them, so many must not fall below 160.
        EXPECT_EQ(ok(m_store->counts(broad)).all, many / 2);
        EXPECT_EQ(ids(broad).size(), 80);

        ClipQuery narrow;
        narrow.text = QStringLiteral("common rare");
        QStringList rare;
        // Runs from the newest entry down, so the multiples of three are collected in the order
        // the store lists them.
        for (int i = many - 1; i >= 0; --i)
            if (i % 3 == 0)
                rare.append(newestFirst[many - 1 - i]);
        EXPECT_EQ(ok(m_store->counts(narrow)).all, rare.size());
        EXPECT_EQ(ids(narrow), rare.mid(0, 80));
        // The number is a word of its own, so "6" matches 6 and 60 but not 16.
        narrow.text = QStringLiteral("entry 6");
        int sixes = 0; // 6, 60-69, 600-...
        for (int i = 0; i < many; ++i)
            sixes += QString::number(i).startsWith(QLatin1Char('6')) ? 1 : 0;
        EXPECT_EQ(ok(m_store->counts(narrow)).all, sixes);
    }

    TEST_F(HistoryStoreSearch, RebuildKeepsEveryItemFindable)
    {
        // An intact index needs no repair, and the call reports that with false.
        EXPECT_FALSE(ok(m_store->repairSearchIndexIfNeeded()));
        ok(m_store->rebuildSearchIndex());
        EXPECT_EQ(search(QStringLiteral("teapot")), QStringList { m_tea });
        RawDb raw(m_dir.filePath(QStringLiteral("history.sqlite")));
        // IS NOT also counts a clip whose search_rowid is NULL; with <> the comparison would yield
        // NULL and such a clip would slip through.
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clips WHERE search_rowid IS NOT rowid"), 0);
        // One index row for each clip: the rebuild must neither leave old rows behind nor add
        // second ones.
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clip_search"), 4);
    }

} // namespace
} // namespace velmo::test
