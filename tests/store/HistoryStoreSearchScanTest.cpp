// Searches of every breadth over a few thousand varied items give exactly what a plain scan of the stored
// texts gives: the same ids in the same order, the same total and the same tab and pinboard counts, before
// and after the history changes under them (edits, deletions, new items, pins).
#include "HistoryStoreTestSupport.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

namespace velmo::test {
namespace {

    // Marks count as part of a word, so an accent stored as its own code point stays with its
    // letter, while "x-ray" splits into "x" and "ray".
    bool isTokenCharacter(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); }

    // Splits into runs of token characters, keeping case and accents for folded() to remove later.
    // It walks code points, not QChars, so a character stored as a surrogate pair is judged whole.
    // "Ch!!!d" gives "Ch" and "d"; a text of symbols or spaces gives an empty list.
    QStringList words(const QString& text)
    {
        QStringList out;
        QString current;
        for (char32_t c : text.toUcs4()) {
            if (isTokenCharacter(c)) {
                current.append(QString::fromUcs4(&c, 1));
            } else if (!current.isEmpty()) {
                out.append(current);
                current.clear();
            }
        }
        // A word that runs to the end of the text has no separator after it to push it out of the
        // loop.
        if (!current.isEmpty())
            out.append(current);
        return out;
    }

    // Case and diacritics do not count.
    QString folded(const QString& word)
    {
        QString out;
        // Form D splits "é" into "e" and a combining accent, and the accent is then dropped.
        // "Über" ends up as "uber", so the searches "ü" and "CAFE" find "Über" and "café".
        for (QChar c : word.normalized(QString::NormalizationForm_D))
            if (!c.isMark())
                out.append(c);
        return out.toCaseFolded();
    }

    struct Item {
        QString id;
        QString body; // what the index holds: title, source name and text
        // The literal comparisons in matches() look here and not in the body.
        QString preview;
        // Seconds, from sqlSecondsOf(); the main sort key of the expected order.
        double copied = 0;
    };

    // The matching rules, applied to each item in turn.
    bool matches(const Item& item, const QString& text)
    {
        if (text.isEmpty())
            return true; // no search: the whole history
        // Words after the twentieth have no effect on the result.
        const QStringList tokens = words(text).mid(0, 20);
        // Without a single word, as in "#" or two spaces, the text must stand in the preview
        // exactly as typed. Case counts here and spaces are not trimmed.
        if (tokens.isEmpty())
            return !text.isEmpty() && item.preview.contains(text);
        QStringList bodyWords;
        for (const QString& word : words(item.body))
            bodyWords.append(folded(word));
        // Each searched word must begin some word of the body, in whatever order. "c d" matches
        // "Delta charlie", and one body word may satisfy several searched words.
        bool all = true;
        for (const QString& token : tokens) {
            const QString wanted = folded(token);
            all = all && std::any_of(bodyWords.begin(), bodyWords.end(), [&](const QString& w) {
                return w.startsWith(wanted);
            });
        }
        // The ranges cover hiragana and katakana, then the unified ideographs. One such character
        // anywhere in the search is enough to allow the literal match below.
        bool cjk = false;
        for (char32_t c : text.toUcs4())
            cjk = cjk || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF);
        // These scripts write words without spaces, so a word beginning is too strict: "京" begins
        // no word in "東京タワー" but stands inside it. Trimming lets " 東京 " match as "東京".
        return all || (cjk && item.preview.contains(text.trimmed()));
    }

    // SetUp() fills a store, items() reads it back as plain data, and expectSameAsScan() compares
    // the store's answers with matches() run over that data. The list passed to the comparison
    // must be read after the latest change, or it describes an older history.
    class HistoryStoreSearchScan : public ::testing::Test {
    protected:
        void SetUp() override
        {
            auto opened
                = HistoryStore::open(m_dir.filePath(QStringLiteral("history.sqlite")), roomyPolicy()).takeResult();
            ASSERT_TRUE(opened);
            m_store = std::move(*opened);
            // A fixed seed makes the generator repeat its sequence, so a failing search can be
            // reproduced with the same items.
            QRandomGenerator random(1207);
            const QStringList vocabulary { QStringLiteral("charlie"), QStringLiteral("Delta"), QStringLiteral("café"),
                QStringLiteral("Über"), QStringLiteral("naïve"), QStringLiteral("chart"), QStringLiteral("cherry"),
                QStringLiteral("dog"), QStringLiteral("echo"), QStringLiteral("東京タワー"), QStringLiteral("写真"),
                QStringLiteral("#tag"), QStringLiteral("50%"), QStringLiteral("a"), QStringLiteral("c"),
                QStringLiteral("zebra7"), QStringLiteral("x-ray"), QStringLiteral("don't") };
            for (int n = 0; n < 2500; ++n) {
                QString text = QStringLiteral("item%1").arg(n);
                // bounded(8) gives 0 to 7, so an item gets one to eight words after its number.
                const int count = 1 + int(random.bounded(8));
                for (int i = 0; i < count; ++i)
                    text += QLatin1Char(' ') + vocabulary[int(random.bounded(vocabulary.size()))];
                // Supplies the quotation marks and the double space that some of the searches look
                // for.
                if (n % 17 == 0)
                    text += QStringLiteral(" say \"hi\"  twice");
                // The cases from here on replace the text instead of adding to it, and the later
                // one wins: item 143 divides by both 11 and 13 and becomes code, not a link.
                if (n % 11 == 0)
                    text = QStringLiteral("https://example.com/%1?q=chart").arg(n);
                if (n % 13 == 0)
                    text = QStringLiteral("int main() { return %1; } // charlie\n#include <cstdio>\n").arg(n);
                ClipboardPayload payload = textPayload(text);
                // A file payload overrides whatever text was built above. Item 0 divides by both
                // 97 and 89 and becomes a photo, because this branch is tried first.
                if (n % 97 == 0)
                    payload = typedPayload(QStringLiteral("public.file-url"),
                        QUrl::fromLocalFile(QStringLiteral("/tmp/charts/photo%1.png").arg(n)).toEncoded());
                else if (n % 89 == 0)
                    payload = typedPayload(QStringLiteral("public.file-url"),
                        QUrl::fromLocalFile(QStringLiteral("/tmp/docs/dog%1.txt").arg(n)).toEncoded());
                // Every fifth item shares its copy time with the one before: ties are ordered by id.
                ok(m_store->insert(payload, n % 2 ? QStringLiteral("Charts") : QStringLiteral("Notes"),
                    QStringLiteral("org.example.app%1").arg(n % 3), at(1000 + n - (n % 5 == 0 ? 1 : 0))));
            }
            m_board = ok(m_store->createBoard(QStringLiteral("Kept"), 1)).id;
            m_other = ok(m_store->createBoard(QStringLiteral("Other"), 2)).id;
            const QList<Item> all = items();
            // Every seventh item goes on the first board and the first forty of those also on the
            // second, so some items must be counted on both.
            QStringList pinned;
            for (int i = 0; i < all.size(); i += 7)
                pinned.append(all[i].id);
            ok(m_store->pin(pinned, m_board, at(5000)));
            ok(m_store->pin(pinned.mid(0, 40), m_other, at(5000)));
            // Seven items, at positions 3, 12 and so on up to 57, get a shortcut, which gives the
            // snippets count something to find.
            for (int i = 3; i < 60; i += 9)
                ok(m_store->setShortcut(QStringLiteral(";s%1").arg(i), { all[i].id }));
        }

        // The whole history as stored, with each item's index text rebuilt from what was copied.
        QList<Item> items()
        {
            QList<Item> out;
            ClipQuery all;
            all.limit = 1000;
            // A page with fewer than 1000 clips ends the walk. This relies on the store honouring
            // a limit of 1000: with a lower cap the first page would look like the last one and
            // the rest would be missed.
            for (;; all.offset += 1000) {
                const QList<Clip> page = ok(m_store->query(all));
                for (const Clip& clip : page) {
                    const std::optional<ClipboardPayload> payload = ok(m_store->payload(clip.id));
                    QString text;
                    if (payload && payload->kind() == ClipKind::file) {
                        // A file is searched by its path. "/tmp/charts/photo97.png" yields the
                        // words "tmp", "charts", "photo97" and "png", which is how "photo" finds
                        // it.
                        QStringList paths;
                        for (const QUrl& url : payload->fileURLs())
                            paths.append(url.toLocalFile());
                        text = paths.join(QLatin1Char('\n'));
                    } else if (payload) {
                        text = payload->text().value_or(QString());
                    }
                    // The spaces between the fields keep the last word of one from joining the
                    // first word of the next.
                    out.append(Item { clip.id, clip.title + QLatin1Char(' ') + clip.source + QLatin1Char(' ') + text,
                        clip.preview, sqlSecondsOf(clip.lastCopied) });
                }
                if (page.size() < 1000)
                    break;
            }
            return out;
        }
        static double sqlSecondsOf(const QDateTime& time) { return double(time.toMSecsSinceEpoch()) / 1000.0; }

        // Reads the pages of a query to the end and returns the ids in the store's order. The
        // query is taken by value, so the caller's limit and offset stay as they were.
        QStringList tab(ClipQuery query)
        {
            QStringList out;
            query.limit = 1000;
            for (;; query.offset += 1000) {
                const QList<Clip> page = ok(m_store->query(query));
                for (const Clip& clip : page)
                    out.append(clip.id);
                if (page.size() < 1000)
                    break;
            }
            return out;
        }

        // Compares one search with the scan, page by page and count by count.
        void expectSameAsScan(const QList<Item>& all, const QString& text)
        {
            SCOPED_TRACE(text.toStdString());
            QList<Item> expected;
            for (const Item& item : all)
                if (matches(item, text))
                    expected.append(item);
            // Newest first, and for equal times the larger id first. Items 4 and 5 are both
            // stamped at(1004), so without the second key their order would be left open and the
            // list comparison could fail at random.
            std::sort(expected.begin(), expected.end(),
                [](const Item& a, const Item& b) { return a.copied != b.copied ? a.copied > b.copied : a.id > b.id; });
            QStringList expectedIDs;
            for (const Item& item : expected)
                expectedIDs.append(item.id);
            ClipQuery search;
            search.text = text;
            EXPECT_EQ(tab(search), expectedIDs);
            // The same limited query goes to counts() below, so the total there must cover the
            // whole result and not just one page of 80.
            search.limit = 80;
            const QList<Clip> first = ok(m_store->query(search));
            EXPECT_EQ(first.size(), std::min<qsizetype>(80, expectedIDs.size()));

            const QSet<QString> hits(expectedIDs.begin(), expectedIDs.end());
            // Counts the hits in a tab by listing the tab without a search text and checking each
            // id against the scan. The expected number therefore does not depend on the store's
            // own text search.
            const auto inTab = [&](ClipQuery scope) {
                int n = 0;
                for (const QString& id : tab(scope))
                    n += hits.contains(id);
                return n;
            };
            // One query object serves each tab in turn, so a filter has to be cleared before the
            // next is set; otherwise the tabs would be intersected.
            ClipQuery scope;
            const ClipCounts counts = ok(m_store->counts(search));
            EXPECT_EQ(counts.all, expectedIDs.size());
            scope.kind = ClipKind::text;
            EXPECT_EQ(counts.text, inTab(scope));
            scope.kind = ClipKind::link;
            EXPECT_EQ(counts.links, inTab(scope));
            scope.kind = ClipKind::image;
            EXPECT_EQ(counts.images, inTab(scope));
            scope.kind = ClipKind::file;
            EXPECT_EQ(counts.files, inTab(scope));
            scope.kind.reset();
            scope.codeOnly = true;
            EXPECT_EQ(counts.code, inTab(scope));
            scope.codeOnly = false;
            scope.snippetsOnly = true;
            EXPECT_EQ(counts.snippets, inTab(scope));
            scope.snippetsOnly = false;
            QHash<QString, int> boards;
            for (const QString& board : { m_board, m_other }) {
                scope.boardID = board;
                // Boards without a hit are left out of the expected map, so the store must leave
                // them out as well and not report zero.
                if (const int n = inTab(scope))
                    boards.insert(board, n);
            }
            EXPECT_EQ(counts.boards, boards);
            // The same search narrowed to one source application counts through its other path.
            ClipQuery narrowed = search;
            narrowed.sourceID = QStringLiteral("org.example.app1");
            ClipQuery sourceTab;
            sourceTab.sourceID = narrowed.sourceID;
            EXPECT_EQ(ok(m_store->counts(narrowed)).all, inTab(sourceTab));
        }

        void expectEveryCaseSameAsScan()
        {
            // Read once and shared by the searches below, which do not change the store.
            const QList<Item> all = items();
            // "%" has to be taken literally and not as a wildcard, "photo" is reached through file
            // paths, and "nothingmatches" checks that an empty result also has matching counts.
            for (const QString& text : { QString(), QStringLiteral("c"), QStringLiteral("ch"), QStringLiteral("c d"),
                     QStringLiteral("zebra7"), QStringLiteral("item1234"), QStringLiteral("東京"), QStringLiteral("#"),
                     QStringLiteral("CAFE"), QStringLiteral("ü"), QStringLiteral("Ch!!!d"), QStringLiteral("%"),
                     QStringLiteral("photo"), QStringLiteral("nothingmatches"),
                     // Read through the character index: symbols, white space, quotation marks and CJK text that
                     // must appear in the preview as typed, not just character by character.
                     QStringLiteral("//"), QStringLiteral("} //"), QStringLiteral("://"), QStringLiteral(" "),
                     QStringLiteral("  "), QStringLiteral("\n#"), QStringLiteral("\""), QStringLiteral("\"hi\""),
                     QStringLiteral("%\""), QStringLiteral("京"), QStringLiteral(" 東京 "), QStringLiteral("写真 東京"),
                     QStringLiteral("ー写"), QStringLiteral("京東") })
                expectSameAsScan(all, text);
        }

        // Members are destroyed in reverse order, so declaring the directory first keeps it in
        // place until the store is gone.
        TempDir m_dir;
        std::unique_ptr<HistoryStore> m_store;
        QString m_board;
        QString m_other;
    };

    TEST_F(HistoryStoreSearchScan, EverySearchGivesWhatAScanGives) { expectEveryCaseSameAsScan(); }

    TEST_F(HistoryStoreSearchScan, SearchesFollowTheHistoryAsItChanges)
    {
        expectEveryCaseSameAsScan();
        // Taken before the changes, so the positions below keep pointing at the same ids while the
        // store moves on.
        QList<Item> all = items();
        // Kinds and code flags change under an edit; deleted rows free their index rowids for new items.
        ok(m_store->replaceText(all[10].id, QStringLiteral("https://chart.example/")));
        ok(m_store->replaceText(all[11].id, QStringLiteral("int main() { return 0; } // dog\n#include <x>\n")));
        ok(m_store->replaceText(all[12].id, QStringLiteral("plain cherry")));
        // An edit takes the old preview's characters out of the character index and puts the new ones in.
        for (const Item& item : all)
            if (item.preview.contains(QStringLiteral("東京"))) {
                // Only the first such item is edited. It loses "東京" but still holds "写真", so it
                // must leave the results of one search and stay in those of the other.
                ok(m_store->replaceText(item.id, QStringLiteral("moved 写真 \"quoted\" 50%")));
                break;
            }
        ok(m_store->remove(QStringList { all[0].id, all[1].id, all[20].id }));
        // The new items are stamped later than the copies made in SetUp().
        ok(m_store->insert(textPayload(QStringLiteral("charlie fresh")), QStringLiteral("Notes"),
            QStringLiteral("org.example.app1"), at(9000)));
        ok(m_store->insert(textPayload(QStringLiteral("https://cherry.example/")), QStringLiteral("Notes"),
            QStringLiteral("org.example.app1"), at(9001)));
        // Positions 30 and 31 are not multiples of 7, so SetUp() pinned neither, and the second
        // board's counts have to grow.
        ok(m_store->pin({ all[30].id, all[31].id }, m_other, at(9002)));
        expectEveryCaseSameAsScan();
        // The round before this checks the index as kept up change by change; the round after
        // checks one built afresh. Both must agree with the scan.
        ok(m_store->rebuildSearchIndex());
        expectEveryCaseSameAsScan();
    }

} // namespace
} // namespace velmo::test
