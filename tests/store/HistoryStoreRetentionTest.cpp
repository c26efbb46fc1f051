#include "HistoryStoreTestSupport.h"

#include <functional>

namespace velmo::test {
namespace {

    const double kNow = 2'000'000'000.0;

    class HistoryStoreRetention : public ::testing::Test {
    protected:
        void open(const StorePolicy& policy)
        {
            auto opened = HistoryStore::open(path(), policy).takeResult();
            ASSERT_TRUE(opened);
            m_store = std::move(*opened);
        }
        QString path() const { return m_dir.filePath(QStringLiteral("history.sqlite")); }
        QString add(const QString& text, double when, const char* sourceID = "org.example.app")
        {
            return ok(
                m_store->insert(textPayload(text), QStringLiteral("App"), QString::fromLatin1(sourceID), at(when)));
        }
        // Four old items, kept in each of the four ways: saved, pinned (to `board`), with a reminder, with a text
        // shortcut.
        QStringList addKeptInEachWay(const QString& name, Board* board = nullptr)
        {
            QStringList ids;
            for (int i = 0; i < 4; ++i)
                ids.append(add(name.arg(i), kNow - 10'000 + i));
            ok(m_store->setSaved(ids[0], true));
            const Board keep = ok(m_store->createBoard(QStringLiteral("Keep"), 0));
            ok(m_store->pin({ ids[1] }, keep.id, at(kNow - 10'000)));
            ok(m_store->setReminder(ids[2], at(kNow + 3600)));
            ok(m_store->setShortcut(QStringLiteral(";kk"), ids[3]));
            if (board)
                *board = keep;
            return ids;
        }

        TempDir m_dir;
        std::unique_ptr<HistoryStore> m_store;
    };

    TEST_F(HistoryStoreRetention, CountLimitSparesKeptItems)
    {
        open(StorePolicy(100'000, qint64(1) << 40, 36'500));
        QStringList saved;
        for (int i = 0; i < 100; ++i)
            saved.append(add(QStringLiteral("saved %1").arg(i), kNow - 5000 + i));
        ok(m_store->setSaved(saved, true));
        for (int i = 0; i < 2500; ++i)
            add(QStringLiteral("clearable %1").arg(i), kNow - 3000 + i);
        ok(m_store->updatePolicy(StorePolicy(2000, qint64(1) << 40, 36'500), QDateTime::currentDateTimeUtc()));
        EXPECT_EQ(ok(m_store->stats()).first, 2100);
        EXPECT_EQ(ok(m_store->clearableCount(std::nullopt, false)), std::make_pair(2000, 100));
        ClipQuery oldest;
        oldest.limit = 1;
        oldest.offset = 2099;
        EXPECT_EQ(ok(m_store->query(oldest)).value(0).title, QStringLiteral("saved 0"));
        ClipQuery lastKept;
        lastKept.text = QStringLiteral("clearable 500");
        EXPECT_EQ(ok(m_store->query(lastKept)).size(), 1);
        lastKept.text = QStringLiteral("clearable 499");
        EXPECT_TRUE(ok(m_store->query(lastKept)).isEmpty());
    }

    // A full history: every copy evicts the oldest clearable item, one at a time, and items kept in each way
    // (saved, pinned, a reminder, a text shortcut) among the oldest stay and never count; releasing one makes
    // it clearable again at once.
    TEST_F(HistoryStoreRetention, EachCopyIntoAFullHistoryEvictsTheOldestClearableItem)
    {
        open(StorePolicy(50, qint64(1) << 40, 36'500));
        QStringList ids = addKeptInEachWay(QStringLiteral("first %1"));
        for (int i = 4; i < 54; ++i)
            ids.append(add(QStringLiteral("first %1").arg(i), kNow - 10'000 + i));
        ASSERT_EQ(ok(m_store->stats()).first, 54);

        for (int i = 0; i < 30; ++i) {
            add(QStringLiteral("next %1").arg(i), kNow - 5000 + i);
            ASSERT_EQ(ok(m_store->stats()).first, 54) << "after copy " << i; // 50 clearable + 4 kept
            EXPECT_FALSE(ok(m_store->payload(ids[4 + i])).has_value()) << "after copy " << i;
            EXPECT_TRUE(ok(m_store->payload(ids[5 + i])).has_value()) << "after copy " << i;
        }
        for (const QString& id : ids.mid(0, 4))
            EXPECT_TRUE(ok(m_store->payload(id)).has_value());

        // The size cap still sees the right totals after the evictions counted one by one.
        const qint64 total = ok(m_store->stats()).second;
        ok(m_store->updatePolicy(StorePolicy(50, total / 2, 36'500), QDateTime::currentDateTimeUtc()));
        const auto [count, bytes] = ok(m_store->stats());
        EXPECT_LT(count, 54);
        EXPECT_LT(bytes, total);
        for (const QString& id : ids.mid(0, 4))
            EXPECT_TRUE(ok(m_store->payload(id)).has_value());
    }

    // The number of kept items is remembered between copies: whichever way an item was kept, releasing it
    // makes it count from the next copy on, and keeping one takes it out of the count at once.
    TEST_F(HistoryStoreRetention, ReleasedAndNewlyKeptItemsCountFromTheNextCopy)
    {
        open(StorePolicy(10, qint64(1) << 40, 36'500));
        Board board;
        QStringList ids = addKeptInEachWay(QStringLiteral("kept %1"), &board);
        for (int i = 0; i < 11; ++i)
            add(QStringLiteral("clearable %1").arg(i), kNow - 9000 + i);
        ASSERT_EQ(ok(m_store->stats()).first, 14); // 10 clearable + 4 kept

        const std::function<void()> releases[] = {
            [&] { ok(m_store->setSaved(ids[0], false)); },
            [&] { ok(m_store->unpin({ ids[1] }, board.id)); },
            [&] { ok(m_store->clearReminder(ids[2])); },
            [&] { ok(m_store->removeShortcut(ids[3])); },
        };
        for (int k = 0; k < 4; ++k) {
            releases[k]();
            add(QStringLiteral("after release %1").arg(k), kNow - 8000 + k);
            EXPECT_EQ(ok(m_store->stats()).first, 13 - k) << "after release " << k;
        }
        const QString latest = add(QStringLiteral("latest"), kNow - 7000);
        EXPECT_EQ(ok(m_store->stats()).first, 10);
        ok(m_store->setSaved(latest, true));
        add(QStringLiteral("after keeping"), kNow - 6000);
        EXPECT_EQ(ok(m_store->stats()).first, 11);
        EXPECT_TRUE(ok(m_store->payload(latest)).has_value());
    }

    // The totals shown are kept between writes rather than summed over every row: after every kind of write
    // they are what the file holds.
    TEST_F(HistoryStoreRetention, TotalsFollowEveryKindOfWrite)
    {
        open(StorePolicy(5, qint64(1) << 40, 36'500));
        RawDb raw(path());
        QStringList ids;
        const std::pair<const char*, std::function<void()>> writes[] = {
            { "inserts into a full history",
                [&] {
                    for (int i = 0; i < 8; ++i)
                        ids.append(add(QStringLiteral("item %1").arg(i), kNow - 1000 + i));
                } },
            { "a copy again", [&] { add(QStringLiteral("item 7"), kNow - 10); } },
            { "an edit", [&] { ok(m_store->replaceText(ids[7], QStringLiteral("a much longer text than before"))); } },
            { "a thumbnail", [&] { ok(m_store->setThumbnail(ids[6], QByteArray(5000, 'p'))); } },
            { "saved", [&] { ok(m_store->setSaved(ids[5], true)); } },
            { "a removal", [&] { ok(m_store->remove({ ids[7] })); } },
            { "a clear of the clearable items", [&] { ok(m_store->eraseHistory()); } },
            { "inserts after the clear", [&] { add(QStringLiteral("fresh"), kNow); } },
        };
        for (const auto& [name, write] : writes) {
            write();
            const auto [items, bytes] = ok(m_store->stats());
            EXPECT_EQ(items, raw.number("SELECT COUNT(*) FROM clips")) << name;
            EXPECT_EQ(bytes, raw.number("SELECT COALESCE(SUM(bytes),0) FROM clips")) << name;
            EXPECT_EQ(ok(m_store->counts(ClipQuery {})).all, items) << name;
        }
    }

    TEST_F(HistoryStoreRetention, SizeCapCountsOnlyClearableItems)
    {
        open(StorePolicy(1000, qint64(1) << 40, 36'500));
        const QByteArray block(100'000, 'k');
        QStringList kept;
        for (int i = 0; i < 5; ++i)
            kept.append(add(QStringLiteral("kept %1 ").arg(i) + QString::fromLatin1(block), kNow - 9000 + i));
        const Board board = ok(m_store->createBoard(QStringLiteral("Keep"), 0));
        ok(m_store->pin(kept, board.id, at(kNow)));
        for (int i = 0; i < 20; ++i)
            add(QStringLiteral("item %1 ").arg(i) + QString::fromLatin1(block), kNow - 1000 + i);
        const qint64 each = ok(m_store->query(ClipQuery {})).first().bytes;
        const qint64 cap = each * 12;
        ok(m_store->updatePolicy(StorePolicy(1000, cap, 36'500), QDateTime::currentDateTimeUtc()));
        const auto [count, bytes] = ok(m_store->stats());
        EXPECT_EQ(count, 5 + 12);
        EXPECT_GT(bytes, cap) << "kept items stand beside the cap";
        EXPECT_EQ(ok(m_store->keptItems(std::nullopt, false)), (KeptItems { 5, 0, 5, 0, 0 }));
    }

    TEST_F(HistoryStoreRetention, LifetimesPerApplicationAndReleaseAge)
    {
        open(StorePolicy(1000, qint64(1) << 40, 30));
        const double now = double(QDateTime::currentSecsSinceEpoch());
        add(QStringLiteral("chat old"), now - 700, "org.example.chat");
        add(QStringLiteral("chat new"), now - 100, "org.example.chat");
        add(QStringLiteral("mail old"), now - 700, "org.example.mail");
        const QString ancient = add(QStringLiteral("ancient but saved"), now - 40 * 86400.0);
        ok(m_store->setSaved(ancient, true));
        QHash<QString, double> lifetimes { { QStringLiteral("org.example.chat"), 600.0 } };
        ok(m_store->updatePolicy(StorePolicy(1000, qint64(1) << 40, 30, lifetimes), QDateTime::currentDateTimeUtc()));
        QStringList titles;
        for (const Clip& clip : ok(m_store->query(ClipQuery {})))
            titles.append(clip.title);
        EXPECT_EQ(titles,
            (QStringList {
                QStringLiteral("chat new"), QStringLiteral("mail old"), QStringLiteral("ancient but saved") }));

        ok(m_store->setSaved(ancient, false)); // a fresh age starts now
        ok(m_store->maintenance(at(now + 10)));
        EXPECT_EQ(ok(m_store->stats()).first, 3);
        // 31 days on, the first copy finds the others past their age and the next pass lets them go.
        add(QStringLiteral("a month later"), now + 31 * 86400.0);
        ok(m_store->maintenance(at(now + 31 * 86400.0 + 10)));
        EXPECT_EQ(ok(m_store->stats()).first, 1);
    }

    // A wall clock set 40 days ahead ages nothing: not at the next copy, not at maintenance, and the items
    // are all there when the clock is set back. Only a copy made under that clock and a later pass agree.
    TEST_F(HistoryStoreRetention, ClockSetAheadAgesNothingByItself)
    {
        open(StorePolicy(1000, qint64(1) << 40, 30));
        for (int i = 0; i < 5; ++i)
            add(QStringLiteral("recent %1").arg(i), kNow - 3600 + i);
        const double ahead = kNow + 40 * 86400.0;
        ok(m_store->maintenance(at(ahead)));
        EXPECT_EQ(ok(m_store->stats()).first, 5);
        add(QStringLiteral("copied under the wrong clock"), ahead);
        EXPECT_EQ(ok(m_store->stats()).first, 6);
        ok(m_store->maintenance(at(kNow + 60)));
        EXPECT_EQ(ok(m_store->stats()).first, 6);
    }

    // Copies made while the wall clock stands behind the history (40 days, or 2 years as after a dead clock
    // battery) follow the newest item: they keep their order above the older items, and the first copy after the
    // clock is put right deletes none of them, nor anything else within its age.
    TEST_F(HistoryStoreRetention, CopiesUnderAClockBehindFollowTheNewestItem)
    {
        for (const double behind : { 40 * 86400.0, 730 * 86400.0 }) {
            SCOPED_TRACE(behind);
            TempDir dir;
            auto opened = HistoryStore::open(
                dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(1000, qint64(1) << 40, 30))
                              .takeResult();
            ASSERT_TRUE(opened);
            HistoryStore& store = **opened;
            auto copy = [&](const QString& text, double when) {
                return ok(store.insert(textPayload(text), QStringLiteral("App"), QStringLiteral("app"), at(when),
                    HistoryStore::CopyTime::afterNewest));
            };
            for (int i = 0; i < 5; ++i)
                copy(QStringLiteral("before %1").arg(i), kNow - 3600 + i);
            copy(QStringLiteral("behind 1"), kNow - behind);
            copy(QStringLiteral("behind 2"), kNow - behind + 60);
            copy(QStringLiteral("before 0"), kNow - behind + 120); // copied again: it moves to the top
            QStringList order;
            for (const Clip& clip : ok(store.query(ClipQuery {})))
                order.append(clip.title);
            EXPECT_EQ(order,
                (QStringList { QStringLiteral("before 0"), QStringLiteral("behind 2"), QStringLiteral("behind 1"),
                    QStringLiteral("before 4"), QStringLiteral("before 3"), QStringLiteral("before 2"),
                    QStringLiteral("before 1") }));
            copy(QStringLiteral("put right"), kNow + 600);
            ok(store.maintenance(at(kNow + 660)));
            EXPECT_EQ(ok(store.stats()).first, 8);
        }
    }

    // Across a restart the wall clock is believed: a machine off for 40 days finds its history aged from the
    // first copy on.
    TEST_F(HistoryStoreRetention, ARealAbsenceAgesTheHistory)
    {
        open(StorePolicy(1000, qint64(1) << 40, 30));
        for (int i = 0; i < 5; ++i)
            add(QStringLiteral("before %1").arg(i), kNow - 3600 + i);
        m_store.reset();
        open(StorePolicy(1000, qint64(1) << 40, 30));
        const double later = kNow + 40 * 86400.0;
        ok(m_store->insert(textPayload(QStringLiteral("back again")), QStringLiteral("App"), QStringLiteral("app"),
            at(later), HistoryStore::CopyTime::afterNewest));
        ok(m_store->maintenance(at(later + 60)));
        QStringList titles;
        for (const Clip& clip : ok(m_store->query(ClipQuery {})))
            titles.append(clip.title);
        EXPECT_EQ(titles, QStringList { QStringLiteral("back again") });
    }

    TEST_F(HistoryStoreRetention, SecondMaintenancePassConvertsAnOldFile)
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMO_FIXTURES "/db/v1-base.sqlite"), path()));
        QFile(path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        open(StorePolicy(1000, qint64(1) << 40, 36'500));
        RawDb raw(path());
        EXPECT_EQ(raw.number("PRAGMA auto_vacuum"), 0);
        ok(m_store->maintenance(at(1.7e9)));
        EXPECT_EQ(raw.number("PRAGMA auto_vacuum"), 0);
        ok(m_store->maintenance(at(1.7e9)));
        EXPECT_EQ(RawDb(path()).number("PRAGMA auto_vacuum"), 2);
        EXPECT_EQ(ok(m_store->stats()).first, 5);
    }

    TEST_F(HistoryStoreRetention, DeleteEraseAndClear)
    {
        open(StorePolicy(1000, qint64(1) << 40, 36'500));
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const QString picture = ok(
            m_store->insert(typedPayload(QStringLiteral("public.png"), encodeImage(image, "png")), {}, {}, at(kNow)));
        const QString pinnedPicture = ok(m_store->insert(
            typedPayload(QStringLiteral("public.png"), encodeImage(image.scaled(12, 12), "png")), {}, {}, at(kNow)));
        const QString a = add(QStringLiteral("alpha"), kNow);
        const QString b = add(QStringLiteral("beta"), kNow);
        const QString c = add(QStringLiteral("gamma"), kNow);
        const Board board = ok(m_store->createBoard(QStringLiteral("B"), 0));
        ok(m_store->pin({ pinnedPicture, b }, board.id, at(kNow)));
        ok(m_store->setReminder(c, at(kNow + 60)));

        ok(m_store->remove(QStringList {}));
        EXPECT_EQ(ok(m_store->clearableCount(ClipKind::image, false)), std::make_pair(1, 1));
        EXPECT_EQ(ok(m_store->clear(ClipKind::image, false, false)), 1);
        EXPECT_FALSE(ok(m_store->payload(picture)).has_value());
        EXPECT_EQ(ok(m_store->eraseHistory()), 1); // alpha; the pinned picture, beta and gamma are kept
        EXPECT_FALSE(ok(m_store->payload(a)).has_value());
        ok(m_store->remove(b)); // kept items go when the user deletes them
        EXPECT_EQ(ok(m_store->counts(ClipQuery {})).boards.value(board.id), 1);
        EXPECT_EQ(ok(m_store->clear(std::nullopt, false, true)), 2);
        EXPECT_EQ(ok(m_store->stats()), std::make_pair(qint64(0), qint64(0)));
        EXPECT_TRUE(ok(m_store->reminders()).isEmpty());
        RawDb raw(path());
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clip_search"), 0);
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM board_items"), 0);
    }

    // Whether the text occurs anywhere in the stored segments of the word index (or of the character index).
    bool indexHolds(const QString& path, const QByteArray& word, const char* table = "clip_search_data")
    {
        RawDb raw(path);
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE instr(block, CAST('%2' AS BLOB)) > 0")
                                .arg(QString::fromLatin1(table), QString::fromUtf8(word));
        return raw.number(sql.toUtf8().constData()) > 0;
    }

    TEST_F(HistoryStoreRetention, PrunedTextLeavesTheIndexAtTheNextMaintenance)
    {
        open(StorePolicy(3, qint64(1) << 40, 36'500));
        add(QStringLiteral("qqzebrasecret"), kNow - 100);
        for (int i = 0; i < 3; ++i)
            add(QStringLiteral("filler %1").arg(i), kNow - 50 + i);
        ClipQuery query;
        query.text = QStringLiteral("qqzebrasecret");
        EXPECT_TRUE(ok(m_store->query(query)).isEmpty());
        ok(m_store->maintenance(at(kNow)));
        EXPECT_FALSE(indexHolds(path(), "qqzebrasecret"));
        EXPECT_EQ(ok(m_store->stats()).first, 3);
    }

    // An edited-out secret must not stay in the file: the edit rewrites the item's index row, and the next
    // maintenance pass compacts the index even though it pruned nothing.
    TEST_F(HistoryStoreRetention, EditedOutTextLeavesTheFileAtTheNextMaintenance)
    {
        open(roomyPolicy());
        // The rare characters of the secret are held by the character index until the edit.
        const QString id = add(QStringLiteral("login hunter2qqsecret☂𠀋"), kNow - 100);
        for (int i = 0; i < 20; ++i)
            add(QStringLiteral("filler text %1").arg(i), kNow - 50 + i);
        ClipQuery bySymbol;
        bySymbol.text = QStringLiteral("☂");
        EXPECT_EQ(ok(m_store->query(bySymbol)).size(), 1);
        EXPECT_TRUE(indexHolds(path(), "☂", "clip_chars_data"));
        ok(m_store->replaceText(id, QStringLiteral("login (password removed)")));
        EXPECT_TRUE(ok(m_store->query(bySymbol)).isEmpty());
        bySymbol.text = QStringLiteral("𠀋");
        EXPECT_TRUE(ok(m_store->query(bySymbol)).isEmpty());
        bySymbol.text = QStringLiteral("(");
        EXPECT_EQ(ok(m_store->counts(bySymbol)).all, 1);
        ok(m_store->maintenance(at(kNow)));
        EXPECT_FALSE(indexHolds(path(), "hunter2qqsecret"));
        EXPECT_FALSE(indexHolds(path(), "☂", "clip_chars_data"));
        EXPECT_FALSE(indexHolds(path(), "𠀋", "clip_chars_data"));
        m_store.reset();
        for (const QString& file : { path(), path() + QStringLiteral("-wal") }) {
            QFile stored(file);
            if (!stored.open(QIODevice::ReadOnly))
                continue;
            EXPECT_FALSE(stored.readAll().contains("hunter2qqsecret")) << file.toStdString();
        }
        ClipQuery query;
        query.text = QStringLiteral("password");
        open(roomyPolicy());
        EXPECT_EQ(ok(m_store->query(query)).size(), 1);
    }

} // namespace
} // namespace velmo::test
