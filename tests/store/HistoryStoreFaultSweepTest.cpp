/*
 * Runs five store operations again and again, each time with one file call made to fail, and
 * checks the history afterwards. An operation is prepared once as a template file; each case
 * copies it, runs the operation with the failing VFS armed and gets back what was acknowledged and
 * what was reported. A run without a fault comes first, because its call count decides which calls
 * are failed. The checks then go from a raw read of the file to a reopened store, and end with an
 * integrity check once that store is closed.
 */
#include "FailingVfs.h"
#include "HistoryStoreTestSupport.h"

#include <QDir>
#include <functional>
#include <iostream>
#include <set>

namespace velmo::test {
namespace {

    // The history's files as they stand, copied beside `to`.
    void copyHistory(const QString& from, const QString& to)
    {
        // In WAL mode committed changes may still be in the "-wal" file, so copying the main file
        // alone could lose them. The shared memory file can stay behind, since SQLite rebuilds it.
        for (const QString& side : { QString(), QStringLiteral("-wal") })
            if (QFile::exists(from + side)) {
                ASSERT_TRUE(QFile::copy(from + side, to + side));
            }
        // A copy takes over the permissions of its source, so a read-only fixture would give a
        // history that cannot be written.
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    std::set<QString> previews(HistoryStore& store)
    {
        ClipQuery all;
        // Large enough to get all the test's items in one page.
        all.limit = 100'000;
        std::set<QString> found;
        for (const Clip& clip : ok(store.query(all)))
            found.insert(clip.preview);
        return found;
    }

    // The previews of the history's items, read with the system's own VFS as any program would (one that may
    // write, so that a journal a failed write left is rolled back); none when the file cannot be read.
    std::optional<std::set<QString>> rawPreviews(const QString& path)
    {
        sqlite3* db = nullptr;
        // An unset result means unreadable, while an empty set means a readable table without
        // rows. The caller treats the two differently.
        std::optional<std::set<QString>> found;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK) {
            sqlite3_stmt* rows = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT preview FROM clips", -1, &rows, nullptr) == SQLITE_OK) {
                found.emplace();
                int rc = SQLITE_ROW;
                while ((rc = sqlite3_step(rows)) == SQLITE_ROW)
                    found->insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))));
                // A scan that ends in an error has seen only part of the rows. Dropping them keeps
                // a read error from looking like lost items.
                if (rc != SQLITE_DONE)
                    found.reset();
            }
            sqlite3_finalize(rows);
        }
        // SQLite may hand out a handle even when opening fails, so it is closed on both paths.
        sqlite3_close_v2(db);
        return found;
    }

    // Returns the first row of the check, which is "ok" for a sound file and otherwise the first
    // problem found. The initial text also stays as the answer when the statement cannot be
    // prepared or stepped.
    QString integrity(const QString& path)
    {
        sqlite3* db = nullptr;
        QString answer = QStringLiteral("<cannot open>");
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK) {
            sqlite3_stmt* check = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK
                && sqlite3_step(check) == SQLITE_ROW)
                answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
            sqlite3_finalize(check);
        }
        sqlite3_close_v2(db);
        return answer;
    }

    // The number and the space after it make each text distinct. At just over 300 characters a
    // text still fits whole in the preview, so texts and previews can be compared directly.
    QString itemText(int n) { return QStringLiteral("kept item %1 ").arg(n) + QString(300, QLatin1Char('k')); }

    // What an operation under faults answered: the previews it acknowledged as stored, the failure it reported.
    struct Outcome {
        std::set<QString> acknowledged;
        // Holds the last failure when several steps of one operation fail, as each overwrites the
        // one before.
        std::optional<StoreError> reported;
    };

    // One operation of the store swept under faults: the history it starts from (made once, copied for each
    // case) and the operation itself, run with `vfs` armed just around what is swept.
    struct Operation {
        const char* name;
        std::function<void(const QString& path)> prepare;
        // The operation must call arm() itself: calls made before that are neither counted nor
        // failed. The store it opens is local, so it closes before run() returns, with the faults
        // still armed.
        std::function<Outcome(const QString& path, FailingVfs& vfs, const std::function<void()>& arm)> run;
        // Items the history must hold whatever the operation answered; filled by prepare().
        std::shared_ptr<std::set<QString>> kept = std::make_shared<std::set<QString>>();
    };

    StorePolicy fewItems() { return StorePolicy(30, qint64(1) << 40, 36'500); }

    // Copy times rise with n, so keepFrom picks out the newest items: 60 items with keepFrom 30
    // record numbers 30 to 59. The store closes on return, which leaves the file free to be
    // copied. A failed assertion leaves only this function, so the caller has to check for it.
    void fill(const QString& path, int items, std::set<QString>* kept, int keepFrom = 0)
    {
        auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_TRUE(store);
        for (int n = 0; n < items; ++n) {
            ok((*store)->insert(textPayload(itemText(n)), QStringLiteral("App"), QStringLiteral("app"), at(1e9 + n)));
            if (kept && n >= keepFrom)
                kept->insert(itemText(n));
        }
    }

    std::vector<Operation> operations()
    {
        std::vector<Operation> all;
        {
            Operation insert { "insert", nullptr, nullptr };
            // The raw pointer stays valid when the operation is moved into the vector, because the
            // set itself is owned through a shared pointer and does not move.
            std::set<QString>* kept = insert.kept.get();
            insert.prepare = [kept](const QString& path) { fill(path, 20, kept); };
            insert.run = [](const QString& path, FailingVfs&, const std::function<void()>& arm) {
                Outcome outcome;
                auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
                if (!store)
                    return Outcome { {}, store.error() };
                // Armed after the store is open, so opening is not part of this sweep.
                arm();
                for (int n = 100; n < 103; ++n) {
                    // A copy large enough to span many pages of the log.
                    const QString text = n == 101 ? itemText(n) + QString(200'000, QLatin1Char('x')) : itemText(n);
                    auto stored
                        = (*store)
                              ->insert(textPayload(text), QStringLiteral("App"), QStringLiteral("app"), at(1e9 + n))
                              .result();
                    // The loop goes on after a failure, so inserts that follow a fault are tested
                    // too. Only the first 4000 characters are recorded, as that is what the
                    // preview of the long item 101 holds.
                    if (stored)
                        outcome.acknowledged.insert(text.left(4000));
                    else
                        outcome.reported = stored.error();
                }
                return outcome;
            };
            all.push_back(std::move(insert));
        }
        {
            Operation maintenance { "maintenance", nullptr, nullptr };
            std::set<QString>* kept = maintenance.kept.get();
            // Sixty items under a policy of thirty: the pass deletes half, compacts the index and the file.
            maintenance.prepare = [kept](const QString& path) { fill(path, 60, kept, 30); };
            maintenance.run = [](const QString& path, FailingVfs&, const std::function<void()>& arm) {
                auto store = HistoryStore::open(path, fewItems()).takeResult();
                if (!store)
                    return Outcome { {}, store.error() };
                arm();
                Outcome outcome;
                // The second pass runs even if the first one failed, so it also shows whether
                // maintenance can be repeated after a fault.
                for (int pass = 0; pass < 2; ++pass)
                    if (auto done = (*store)->maintenance(at(1e9 + 100 + pass)).result(); !done)
                        outcome.reported = done.error();
                return outcome;
            };
            all.push_back(std::move(maintenance));
        }
        {
            Operation migration { "migration", nullptr, nullptr };
            migration.prepare = [](const QString& path) {
                ASSERT_TRUE(QFile::copy(QStringLiteral(VELMO_FIXTURES "/db/v1-base.sqlite"), path));
            };
            *migration.kept = { QStringLiteral("alpha first text"), QStringLiteral("no index row") };
            // The migration happens while the store opens, so the faults have to be armed before
            // that call.
            migration.run = [](const QString& path, FailingVfs&, const std::function<void()>& arm) {
                arm();
                auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
                return store ? Outcome {} : Outcome { {}, store.error() };
            };
            all.push_back(std::move(migration));
        }
        {
            Operation repair { "search index repair at open", nullptr, nullptr };
            std::set<QString>* kept = repair.kept.get();
            repair.prepare = [kept](const QString& path) {
                fill(path, 30, kept);
                RawDb raw(path);
                // The table holds the index data of FTS5. Its root page is looked up first, while
                // the schema and the index can still be read.
                const qint64 root = raw.number("SELECT rootpage FROM sqlite_master WHERE name='clip_search_data'");
                // Moves the log into the main file and empties it. Otherwise a newer copy of the
                // page in the log could hide the bytes written below.
                ASSERT_TRUE(raw.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                // SQLite numbers pages from 1, so with 4096-byte pages root page 5 starts at byte
                // 16384. The write covers exactly that page and leaves the clips alone.
                file.seek((root - 1) * 4096);
                file.write(QByteArray(4096, '\x5a'));
            };
            repair.run = [](const QString& path, FailingVfs&, const std::function<void()>& arm) {
                arm();
                auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
                return store ? Outcome {} : Outcome { {}, store.error() };
            };
            all.push_back(std::move(repair));
        }
        {
            Operation rebuild { "search index rebuild", nullptr, nullptr };
            std::set<QString>* kept = rebuild.kept.get();
            rebuild.prepare = [kept](const QString& path) { fill(path, 30, kept); };
            rebuild.run = [](const QString& path, FailingVfs&, const std::function<void()>& arm) {
                auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
                if (!store)
                    return Outcome { {}, store.error() };
                // Unlike the repair, the rebuild is called on an open store, so only the rebuild
                // and the closing are swept.
                arm();
                auto rebuilt = (*store)->rebuildSearchIndex().result();
                return rebuilt ? Outcome {} : Outcome { {}, rebuilt.error() };
            };
            all.push_back(std::move(rebuild));
        }
        return all;
    }

    // Faults are injected the way SQLite tests itself: the Nth write, sync or open fails (the disk full, an I/O
    // error, half a page written) for every N the operation reaches. After each case the store has answered with
    // the failure's own cause (never as damage: a full disk sets no history aside), the file read with the
    // system's own VFS is sound and holds every item the store acknowledged, and the history opens again with
    // them all, found by search, and takes the next copy.
    class HistoryStoreFaultSweep : public ::testing::TestWithParam<const char*> { };

    TEST_P(HistoryStoreFaultSweep, EveryFailedWriteSyncOrOpenLeavesASoundHistoryWithEveryAcknowledgedItem)
    {
        struct Fault {
            FailingVfs::Call call;
            FailingVfs::Failure failure;
            const char* name;
        };
        const Fault faults[] = {
            { FailingVfs::Call::write, FailingVfs::Failure::full, "write: disk full" },
            { FailingVfs::Call::write, FailingVfs::Failure::ioError, "write: I/O error" },
            { FailingVfs::Call::write, FailingVfs::Failure::shortWrite, "write: short" },
            { FailingVfs::Call::sync, FailingVfs::Failure::ioError, "sync: I/O error" },
            { FailingVfs::Call::open, FailingVfs::Failure::ioError, "open: cannot open" },
        };
        // Sets the spacing of the failed calls and is not a strict cap. A reach of 100 gives step
        // 4 and 25 cases, while a reach of 47 gives step 1 and 47 cases.
        constexpr int maxPointsPerFault = 24;
        int cases = 0, injected = 0, reported = 0, sound = 0;
        qint64 itemsKept = 0;
        TempDir templates;
        for (Operation& operation : operations()) {
            if (QLatin1String(operation.name) != QLatin1String(GetParam()))
                continue;
            const QString source = templates.filePath(QString::fromLatin1(operation.name).replace(' ', '-'));
            operation.prepare(source);
            // Assertions inside prepare() return only from the helper, so the test has to stop
            // here itself or it would sweep a half-made template.
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            for (const Fault& fault : faults) {
                SCOPED_TRACE(std::string(operation.name) + ", " + fault.name);
                // A first run without a fault counts the calls the operation makes.
                int reach = 0;
                {
                    TempDir dir;
                    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
                    copyHistory(source, path);
                    FailingVfs vfs;
                    // Calls are numbered from 1, so arming with 0 counts them and fails none.
                    const Outcome clean = operation.run(path, vfs, [&] { vfs.arm(fault.call, fault.failure, 0); });
                    reach = vfs.calls();
                    // The message reads the error only when the check fails, so an unset value is
                    // not dereferenced.
                    EXPECT_FALSE(clean.reported) << clean.reported->errorDescription().toStdString();
                }
                const int step = std::max(1, reach / maxPointsPerFault);
                for (int nth = 1; nth <= reach; nth += step) {
                    SCOPED_TRACE(nth);
                    TempDir dir;
                    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
                    copyHistory(source, path);
                    Outcome outcome;
                    int failed = 0;
                    {
                        // The store inside run() is closed before the VFS goes away, and the count
                        // of failures is read while the VFS still exists. The scope ends before
                        // the checks, so they run without faults.
                        FailingVfs vfs;
                        outcome = operation.run(path, vfs, [&] { vfs.arm(fault.call, fault.failure, nth); });
                        failed = vfs.failed();
                        vfs.disarm();
                    }
                    ++cases;
                    // A case may end without reaching its call, so the injected failures are
                    // counted apart from the cases.
                    injected += failed > 0 ? 1 : 0;
                    // An operation may absorb a failure without reporting it. That is allowed
                    // here, as long as the checks on the items below hold.
                    if (outcome.reported) {
                        ++reported;
                        EXPECT_NE(outcome.reported->kind(), StoreError::Kind::damaged)
                            << outcome.reported->errorDescription().toStdString();
                        EXPECT_NE(outcome.reported->kind(), StoreError::Kind::setAside)
                            << outcome.reported->errorDescription().toStdString();
                    }
                    // Items that were refused are not listed as expected, and finding one in the
                    // file is no error either.
                    std::set<QString> expected = *operation.kept;
                    expected.insert(outcome.acknowledged.begin(), outcome.acknowledged.end());
                    // Read before the store opens the file again, so that nothing its opening
                    // repairs can hide a loss.
                    const auto stored = rawPreviews(path);
                    ASSERT_TRUE(stored) << "the file cannot be read";
                    for (const QString& text : expected)
                        EXPECT_TRUE(stored->count(text)) << "lost: " << text.left(16).toStdString();
                    // This operation starts from a damaged index page, and a failed repair may
                    // leave it so. Its integrity is therefore checked only after the reopening
                    // below, which has to complete the repair.
                    const bool damagedBefore = QString::fromLatin1(operation.name).contains(QLatin1String("at open"));
                    if (!damagedBefore) {
                        EXPECT_EQ(integrity(path).toStdString(), "ok");
                    }
                    // The history opens again, whole, and takes a copy.
                    auto again = HistoryStore::open(path, roomyPolicy()).takeResult();
                    ASSERT_TRUE(again) << again.error().errorDescription().toStdString();
                    // An empty answer means the history was opened in place and not replaced by a
                    // new one.
                    EXPECT_TRUE((*again)->setAsideAtOpen().isEmpty());
                    const std::set<QString> reopened = previews(**again);
                    for (const QString& text : expected)
                        EXPECT_TRUE(reopened.count(text)) << "lost: " << text.left(16).toStdString();
                    ClipQuery found;
                    // The set is sorted, so this is the start of the lowest text: "kept item 0 "
                    // after the insert case, "kept item 30" after maintenance. A hit shows that
                    // the index still leads to an old item.
                    found.text = expected.empty() ? QString() : expected.begin()->left(12);
                    EXPECT_FALSE(ok((*again)->query(found)).isEmpty());
                    ok((*again)->insert(textPayload(QStringLiteral("after the fault")), QStringLiteral("App"),
                        QStringLiteral("app"), at(2e9)));
                    // Closes the store, so that the final check sees the file as the store leaves
                    // it, the new copy included.
                    again->reset();
                    const QString check = integrity(path);
                    EXPECT_EQ(check.toStdString(), "ok");
                    sound += check == QLatin1String("ok") ? 1 : 0;
                    itemsKept += qint64(expected.size());
                }
            }
        }
        std::cout << "fault sweep of the " << GetParam() << ": " << cases << " cases, " << injected
                  << " with a failure injected, " << reported << " reported, " << sound << " files sound, " << itemsKept
                  << " acknowledged items kept\n";
        // Fails if the sweep injected nothing, which also catches a parameter that matches no
        // operation name.
        EXPECT_GT(injected, 0);
    }

    // These strings must equal the names set in operations(), since the test picks its operation
    // by comparing them.
    INSTANTIATE_TEST_SUITE_P(Operations, HistoryStoreFaultSweep,
        ::testing::Values("insert", "maintenance", "migration", "search index repair at open", "search index rebuild"),
        [](const ::testing::TestParamInfo<const char*>& param) {
            // GoogleTest allows no spaces in a parameter name, so "search index rebuild" becomes
            // "searchindexrebuild".
            std::string name;
            for (const char* c = param.param; *c; ++c)
                if (*c != ' ')
                    name += *c;
            return name;
        });

} // namespace
} // namespace velmo::test
