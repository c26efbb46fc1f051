/*
 * Opens history files in every state an open can meet (absent, empty, older, half upgraded, opened
 * by several at once) and checks what is then on disk. Each test works in a temporary folder of
 * its own and goes through HistoryStore::open, whose future gives either a store or an error. What
 * the store does not tell is read past it with RawDb, a second connection to the same file, or
 * with stat. Most such reads wait until the store is closed, so a test's inner blocks are part of
 * its order. The kill test runs the store in a separate process, store_writer.
 */
#include "HistoryStoreTestSupport.h"
#include "rules/CodeDetector.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::test {
namespace {

    // The permission bits of a file or folder, or -1 when stat fails. No expected mode equals -1,
    // so a missing file fails the comparison instead of passing unseen.
    int mode(const QString& path)
    {
        struct stat info { };
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return -1;
        // 07777 keeps the setuid, setgid and sticky bits beside the nine rwx bits, so a folder
        // with a stray special bit does not compare equal to 0700.
        return int(info.st_mode & 07777);
    }

    // Looked for in the stored CREATE statement of clip_search: its presence tells an index with
    // prefix indexes of one and two characters from the older kind without them.
    const QString kPrefixes = QStringLiteral("prefix='1 2'");

    // The whole schema as one string, ordered by name so that two dumps can be compared. SQLite
    // stores a NULL sql for the indexes it makes itself; without COALESCE the joined string would
    // be NULL and group_concat would pass over that entry.
    const char* kSchemaDump = "SELECT group_concat(type || ':' || name || ':' || COALESCE(sql,''), char(10)) FROM "
                              "(SELECT * FROM sqlite_master ORDER BY name)";

    TEST(HistoryStoreSchema, NewFileIsPrivateCurrentAndStable)
    {
        TempDir dir;
        const QString folder = dir.filePath(QStringLiteral("Velmo"));
        const QString path = folder + QStringLiteral("/history.sqlite");
        QString schema;
        {
            // The store lives to the end of this block, because SQLite normally deletes -wal and
            // -shm when the last connection closes, and their modes are checked below.
            auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
            ASSERT_TRUE(store);
            ok((*store)->insert(
                textPayload(QStringLiteral("hello")), QStringLiteral("App"), QStringLiteral("app"), at(1e9)));
            EXPECT_EQ(mode(folder), 0700);
            for (const char* suffix : { "", "-wal", "-shm" })
                EXPECT_EQ(mode(path + QString::fromLatin1(suffix)), 0600) << suffix;
            RawDb raw(path);
            EXPECT_EQ(raw.number("PRAGMA user_version"), 4);
            EXPECT_EQ(raw.number("PRAGMA auto_vacuum"), 2);
            EXPECT_EQ(raw.text("PRAGMA journal_mode"), QStringLiteral("wal"));
            EXPECT_EQ(raw.number("SELECT COUNT(*) FROM pragma_table_info('shortcuts') WHERE name='position'"), 1);
            schema = raw.text(kSchemaDump);
        }
        // The second open meets a file that is already current: it must leave the schema text as
        // it was and keep the one item.
        auto again = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_TRUE(again);
        EXPECT_EQ(RawDb(path).text(kSchemaDump), schema);
        EXPECT_EQ(ok((*again)->stats()).first, 1);
    }

    TEST(HistoryStoreSchema, ExistingLooseFolderAndFilesAreTightened)
    {
        TempDir dir;
        const QString folder = dir.filePath(QStringLiteral("Velmo"));
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        const QString path = folder + QStringLiteral("/history.sqlite");
        // Leaves a file of zero length, which SQLite takes as an empty database, so the open has
        // to tighten the mode of a file it did not create.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.close();
        ::chmod(QFile::encodeName(path).constData(), 0644);
        auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_TRUE(store);
        EXPECT_EQ(mode(folder), 0700);
        EXPECT_EQ(mode(path), 0600);

        // A folder its owner made read-only is not opened up (the open then fails, except for root).
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        // Lets go of the first store before the path is opened again under the read-only folder.
        store = {};
        auto again = HistoryStore::open(path, roomyPolicy()).takeResult();
        // 0555 becomes 0500: the group and other bits go, and the owner's missing write bit is not
        // added.
        EXPECT_EQ(mode(folder), 0500);
        // Root is not bound by the folder's write bit, hence the two outcomes. EXPECT rather than
        // ASSERT lets the test run on to the chmod that makes the folder writable again for its
        // removal.
        EXPECT_EQ(bool(again), ::getuid() == 0);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }

    // The parameter is the name of a database file in the fixtures' db folder.
    class HistoryStoreMigration : public ::testing::TestWithParam<const char*> { };

    TEST_P(HistoryStoreMigration, OlderFileReachesTheCurrentSchemaWithItsRows)
    {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMO_FIXTURES "/db/") + QString::fromLatin1(GetParam()), path));
        // QFile::copy carries the permissions over, so a copy from a read-only source tree could
        // not be upgraded without this.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The fixtures other than v1-base also hold a detail, a link title, a reminder and a
        // shortcut, which the upgrade must carry over.
        const bool hadExtras = QString::fromLatin1(GetParam()) != QLatin1String("v1-base.sqlite");
        {
            auto opened = HistoryStore::open(path, roomyPolicy()).takeResult();
            ASSERT_TRUE(opened) << opened.error().errorDescription().toStdString();
            HistoryStore& store = **opened;
            const QList<Clip> clips = ok(store.query(ClipQuery {}));
            ASSERT_EQ(clips.size(), 5);
            QHash<QString, Clip> byID;
            for (const Clip& clip : clips)
                byID.insert(clip.id, clip);
            EXPECT_EQ(byID[QStringLiteral("T1")].boardIDs, QStringList { QStringLiteral("B1") });
            // The expected value comes from the detector itself, so this checks that the stored
            // flag agrees with it for this preview and source, whichever way it decides.
            EXPECT_EQ(byID[QStringLiteral("T2")].isCode,
                CodeDetector::isCode(byID[QStringLiteral("T2")].preview, QStringLiteral("org.example.code")));
            EXPECT_EQ(ok(store.payload(QStringLiteral("T1")))->text(), QStringLiteral("alpha first text"));
            if (hadExtras) {
                EXPECT_EQ(byID[QStringLiteral("F1")].detail, QStringLiteral("640 \u00d7 480"));
                EXPECT_EQ(byID[QStringLiteral("T1")].linkTitle, QStringLiteral("Page"));
                EXPECT_TRUE(byID[QStringLiteral("T2")].reminder.has_value());
                const QList<Snippet> snippets = ok(store.snippets());
                ASSERT_EQ(snippets.size(), 1);
                EXPECT_EQ(snippets[0].abbreviation, QStringLiteral(";sig"));
                EXPECT_EQ(snippets[0].clipID, QStringLiteral("T3"));
            }
            ClipQuery images;
            images.kind = ClipKind::image;
            // F1 is the row whose image_file flag the back-fill sets, as the test of the failed
            // back-fill shows; the image filter must find it and nothing else.
            const QList<Clip> imageFiles = ok(store.query(images));
            ASSERT_EQ(imageFiles.size(), 1);
            EXPECT_EQ(imageFiles[0].id, QStringLiteral("F1"));
            ClipQuery search;
            search.text = QStringLiteral("searchable");
            EXPECT_EQ(ok(store.query(search)).size(), 4);
            // The item without an index row, and the item with two, both leave the index when deleted.
            ok(store.remove(QStringList { QStringLiteral("T3"), QStringLiteral("T1") }));
        }
        RawDb raw(path);
        EXPECT_EQ(raw.number("PRAGMA user_version"), 4);
        EXPECT_EQ(raw.text("PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clip_search WHERE id IN ('T1','T3')"), 0);
        // Every remaining clip must point at its index row, including those that came from a file
        // without such a link.
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clips WHERE search_rowid IS NULL"), 0);
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM sqlite_master WHERE name='clip_delete'"), 0);
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM sqlite_master WHERE name='clip_details'"), 1);
        EXPECT_TRUE(raw.text("SELECT sql FROM sqlite_master WHERE name='clip_search'").contains(kPrefixes));
        // FTS5 reads an insert into the column named like the table as a command. It adds no row,
        // and it fails when the index does not agree with its content.
        EXPECT_TRUE(raw.exec("INSERT INTO clip_search(clip_search, rank) VALUES('integrity-check', 1)"));
    }

    INSTANTIATE_TEST_SUITE_P(Fixtures, HistoryStoreMigration,
        ::testing::Values("v1-base.sqlite", "v3-shortcuts-by-abbreviation.sqlite", "v4-before-code.sqlite",
            "v4-before-details.sqlite"));

    TEST(HistoryStoreSchema, FailedBackFillIsRetriedAtTheNextOpen)
    {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMO_FIXTURES "/db/v4-before-code.sqlite"), path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        {
            RawDb raw(path);
            // Stops the first update that sets image_file on a row, so the open fails in the
            // back-fill and not before it.
            ASSERT_TRUE(raw.exec("CREATE TRIGGER sabotage BEFORE UPDATE OF image_file ON clips BEGIN "
                                 "SELECT RAISE(ABORT, 'back-fill refused'); END"));
        }
        auto refused = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().message().contains(QStringLiteral("back-fill refused")));
        {
            RawDb raw(path);
            // RAISE(ABORT) undoes just the statement it stops, so a count of 0 shows that the open
            // also took back the columns it had added. Left in place but unfilled, they could pass
            // for finished work at the next open.
            EXPECT_EQ(
                raw.number("SELECT COUNT(*) FROM pragma_table_info('clips') WHERE name IN ('code','image_file')"), 0);
            ASSERT_TRUE(raw.exec("DROP TRIGGER sabotage"));
        }
        auto opened = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_TRUE(opened);
        EXPECT_EQ(RawDb(path).text("SELECT group_concat(id) FROM clips WHERE image_file=1"), QStringLiteral("F1"));
    }

    // A file whose index was made before the prefix indexes: 30,000 items made straight in SQL.
    void makeFileBeforePrefixes(const QString& path, int items)
    {
        {
            // Makes a file with the current schema and closes it at the end of the block; the SQL
            // below then turns its index back into the older form.
            auto opened = HistoryStore::open(path, roomyPolicy()).takeResult();
            ASSERT_TRUE(opened);
        }
        RawDb raw(path);
        ASSERT_TRUE(raw.exec("DROP TABLE clip_search; CREATE VIRTUAL TABLE clip_search USING fts5(id UNINDEXED, body, "
                             "tokenize='unicode61 remove_diacritics 2'); DROP TRIGGER clip_chars_insert; "
                             "DROP TRIGGER clip_chars_update; DROP TRIGGER clip_chars_delete; DROP TABLE clip_chars"));
        // Row 20 becomes K00020, a link (20 % 10 = 0) whose preview ends in 東京+ (20 % 4 = 0). With
        // 30,000 items that makes 3,000 links and 7,500 rows with the symbols. arg() replaces just
        // the lowest marker, %1, and leaves printf's %05d alone; a second arg() would take that
        // for a marker too.
        const QByteArray fill = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
            "INSERT INTO clips(id,fingerprint,kind,title,preview,source,source_id,created,copied,bytes,payload,"
            "thumbnail) SELECT printf('K%05d', i), 'fp' || i, CASE WHEN i % 10 = 0 THEN 'link' ELSE 'text' END, "
            "'kept ' || i, 'kept ' || i || ' charlie delta' || CASE WHEN i % 4 = 0 THEN ' 東京+' ELSE '' END, 'App', "
            "'org.example.app', i, i, 1, x'00', x'' FROM n; "
            "INSERT INTO clip_search(rowid, id, body) SELECT rowid, id, title || ' App ' || preview FROM clips; "
            "UPDATE clips SET search_rowid = rowid;")
                                    .arg(items)
                                    .toUtf8();
        ASSERT_TRUE(raw.exec(fill.constData()));
        // Without this the later test could pass on a file that needed no upgrade.
        ASSERT_FALSE(raw.text("SELECT sql FROM sqlite_master WHERE name='clip_search'").contains(kPrefixes));
    }

    // Holds for a file at any stage of the upgrade. The writer may have added clips of its own, so
    // the totals are compared with each other and `items` is a lower bound for the word search.
    void expectWholeIndex(const QString& path, qint64 items)
    {
        RawDb raw(path);
        EXPECT_EQ(raw.text("PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_TRUE(raw.exec("INSERT INTO clip_search(clip_search, rank) VALUES('integrity-check', 1)"));
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clips"), raw.number("SELECT COUNT(*) FROM clip_search"));
        // The LEFT JOIN gives NULL for a clip without its index row, and IS NOT counts NULL as
        // different. With <> the comparison would itself be NULL and the missing row would go
        // uncounted.
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clips LEFT JOIN clip_search ON clip_search.rowid = "
                             "clips.search_rowid WHERE clip_search.id IS NOT clips.id"),
            0);
        EXPECT_GE(raw.number("SELECT COUNT(*) FROM clip_search WHERE clip_search MATCH 'charlie'"), items);
        // The character index: either not made yet (a kill before the upgrade's end) or whole, with every item.
        if (raw.number("SELECT COUNT(*) FROM sqlite_master WHERE name='clip_chars'") == 1) {
            EXPECT_TRUE(raw.exec("INSERT INTO clip_chars(clip_chars, rank) VALUES('integrity-check', 1)"));
            // The inner quotes make + a string to search for, as a bare + is an operator in FTS5
            // queries. The exact count relies on the writer's own items holding no plus.
            EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clip_chars WHERE clip_chars MATCH '\"+\"'"), items / 4);
            EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clip_chars WHERE clip_chars MATCH '\" \"'"),
                raw.number("SELECT COUNT(*) FROM clips"));
        }
    }

    // The upgrade of the index keeps every row under its rowid, and a process killed in the middle of it
    // leaves a file that opens with its index whole, old or new.
    TEST(HistoryStoreSchema, IndexUpgradeKeepsItsRowsAndSurvivesAKill)
    {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        const int items = 30'000;
        makeFileBeforePrefixes(path, items);
        // A fixed seed repeats the same delays in each run, though where a kill lands still
        // depends on the machine's speed.
        QRandomGenerator random(77);
        for (int round = 0; round < 6; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(VELMO_BINARY_DIR "/tests/store/store_writer"),
                { path, QString::number(1'000'000 + round * 1000) });
            ASSERT_TRUE(writer.waitForStarted(10'000));
            // Between 20 and 419 ms, so that the kills fall at different points of the writer's
            // work.
            QThread::msleep(20 + random.bounded(400));
            writer.kill(); // SIGKILL, at the open's upgrade or among the inserts after it
            writer.waitForFinished(10'000);
            expectWholeIndex(path, items);
        }
        // Completes the upgrade if every kill came before its end, so the checks below can ask for
        // the new index without conditions.
        auto opened = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_TRUE(opened) << opened.error().errorDescription().toStdString();
        EXPECT_TRUE(RawDb(path).text("SELECT sql FROM sqlite_master WHERE name='clip_search'").contains(kPrefixes));
        ClipQuery search;
        // One letter is enough to find every filled row through "kept", and the exact totals show
        // that no item of the writer matches it.
        search.text = QStringLiteral("k");
        const ClipCounts counts = ok((*opened)->counts(search));
        EXPECT_EQ(counts.all, items);
        EXPECT_EQ(counts.links, items / 10);
        // The symbol and the CJK text are found through the character index the upgrade made.
        for (const QString& text : { QStringLiteral("+"), QStringLiteral("京+"), QStringLiteral("東京") }) {
            search.text = text;
            EXPECT_EQ(ok((*opened)->counts(search)).all, items / 4) << text.toStdString();
            const QList<Clip> page = ok((*opened)->query(search));
            ASSERT_FALSE(page.isEmpty());
            // 30000 is divisible by 4, so this row holds the symbols, and its copied time is the
            // highest among the filled rows, which puts it first.
            EXPECT_EQ(page.first().id, QStringLiteral("K30000"));
        }
        search.text = QStringLiteral("kept 29999");
        const QList<Clip> found = ok((*opened)->query(search));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].id, QStringLiteral("K29999"));
        // Closes the store, so the last check reads the file as the store leaves it.
        opened->reset();
        expectWholeIndex(path, items);
    }

    // Openers of one new history that run at the same time (each store opens on a thread of its own) all get it:
    // the one that finds the file made by another between looking and creating opens it as it is.
    TEST(HistoryStoreSchema, OpenersOfOneNewHistoryAtOnceAllGetIt)
    {
        // Whether two openers collide is a matter of timing, so the race is run ten times, each on
        // a new folder.
        for (int round = 0; round < 10; ++round) {
            TempDir dir;
            const QString path = dir.filePath(QStringLiteral("history.sqlite"));
            QList<QFuture<StoreResult<std::unique_ptr<HistoryStore>>>> opening;
            // The futures are collected without waiting, so that the eight opens overlap.
            for (int i = 0; i < 8; ++i)
                opening.append(HistoryStore::open(path, roomyPolicy()));
            for (auto& answer : opening) {
                answer.waitForFinished();
                // The store closes at the end of each pass, so the earlier ones may close while
                // later ones are still opening.
                auto result = answer.takeResult();
                ASSERT_TRUE(result) << "round " << round << ": " << result.error().errorDescription().toStdString();
            }
        }
    }

    // The caller is not held up: the open answers later, on the caller's thread through a context, with a
    // store whose queued work runs after the open; an answer nobody takes closes the store by itself.
    TEST(HistoryStoreSchema, OpenAnswersThroughAFutureWithoutHoldingTheCaller)
    {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        HistoryStore::open(path, roomyPolicy()); // the answer dropped unread
        QObject context;
        std::unique_ptr<HistoryStore> store;
        QString failure;
        bool onCallerThread = false;
        // With a context object the continuation is delivered through the event loop of the
        // context's thread, here the test's own.
        HistoryStore::open(path, roomyPolicy())
            .then(&context, [&](QFuture<StoreResult<std::unique_ptr<HistoryStore>>> answer) {
                onCallerThread = QThread::currentThread() == context.thread();
                auto result = answer.takeResult();
                if (result)
                    store = std::move(*result);
                else
                    failure = result.error().errorDescription();
            });
        // Runs the event loop while it waits; a plain blocking wait would keep the continuation
        // from ever running. It also ends on a failure, so the next line can show the message
        // instead of a timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return store || !failure.isEmpty(); }, 20000));
        ASSERT_TRUE(store) << failure.toStdString();
        EXPECT_TRUE(onCallerThread);
        const QString id = ok(store->insert(textPayload(QStringLiteral("after the open")), QStringLiteral("Editor"),
            QStringLiteral("org.example.Editor"), QDateTime::currentDateTimeUtc()));
        EXPECT_FALSE(id.isEmpty());
    }

} // namespace
} // namespace velmo::test
