#include "HistoryStoreProcesses.h"
#include "store/SqliteStatement.h"
#include "support/RequiredTool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtEndian>
#include <cerrno>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::test {
namespace {

    // What stands at a path, for telling whether an entry was moved or changed: its kind and its bytes.
    QByteArray entryPrint(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat info { };
        if (::lstat(native.constData(), &info) != 0)
            return "missing";
        if (S_ISLNK(info.st_mode))
            return "link to " + QFile::symLinkTarget(path).toUtf8();
        if (S_ISDIR(info.st_mode))
            return "folder of " + QDir(path).entryList(QDir::Files).join(QLatin1Char(',')).toUtf8();
        if (S_ISFIFO(info.st_mode))
            return "fifo";
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return "file " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }

    void writeFile(const QString& path, const QByteArray& contents)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // A history of the store's own with a few items, closed.
    void makeHistory(const QString& path, int items = 40)
    {
        auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_TRUE(store);
        for (int n = 0; n < items; ++n)
            ok((*store)->insert(textPayload(QStringLiteral("kept item %1 ").arg(n) + QString(2000, QLatin1Char('k'))),
                QStringLiteral("App"), QStringLiteral("app"), at(1e9 + n)));
    }

    // Overwrites the first page of a table (its root) with bytes that are no b-tree page.
    void damageTable(const QString& path, const char* table)
    {
        qint64 root = 0;
        qint64 pageSize = 0;
        {
            RawDb raw(path);
            root = raw.number((std::string("SELECT rootpage FROM sqlite_master WHERE name='") + table + "'").c_str());
            pageSize = raw.number("PRAGMA page_size");
            ASSERT_TRUE(raw.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        ASSERT_GT(root, 1);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek((root - 1) * pageSize);
        file.write(QByteArray(int(pageSize), '\x5a'));
    }

    // Overwrites every page of a table in the file whose newer copy is not in the log, so that reading the
    // table's older rows meets the damage while the log stays whole.
    void damagePagesOutsideLog(const QString& path, const char* table)
    {
        std::set<quint32> logged;
        QFile log(path + QStringLiteral("-wal"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray frames = log.readAll();
        constexpr int pageSize = 4096;
        for (qsizetype at = 32; at + 24 + pageSize <= frames.size(); at += 24 + pageSize)
            logged.insert(qFromBigEndian<quint32>(frames.constData() + at));
        std::vector<qint64> pages;
        {
            RawDb raw(path);
            ASSERT_EQ(raw.number("PRAGMA page_size"), pageSize);
            const QStringList all
                = raw.text((std::string("SELECT group_concat(pageno) FROM dbstat WHERE name='") + table + "'").c_str())
                      .split(QLatin1Char(','));
            for (const QString& page : all)
                if (!logged.count(page.toUInt()))
                    pages.push_back(page.toLongLong());
        }
        ASSERT_GT(pages.size(), 4u);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        for (qint64 page : pages) {
            file.seek((page - 1) * pageSize);
            file.write(QByteArray(pageSize, '\x5a'));
        }
    }

    QStringList setAsideEntries(const QString& folder)
    {
        return QDir(folder).entryList(
            { QStringLiteral("history-set-aside-*.sqlite") }, QDir::AllEntries | QDir::System);
    }

    // Whatever stands at the history's place that is not a sound history of ours is moved aside whole and never
    // written; a new history starts and takes copies. A newer history and a locked one are refused, each with
    // its own sentence, and stay as they were.
    TEST(HistoryStoreBadFiles, OpenTellsItsFailuresApartAndSetsBadFilesAside)
    {
        struct Case {
            const char* name;
            std::function<void(const QString& path, const QString& folder)> make;
            std::optional<StoreError> refusal; // none: the store opens
            bool setAside;
        };
        TempDir outside;
        const QString elsewhere = outside.filePath(QStringLiteral("x"));
        const Case cases[] = {
            { "newer version",
                [](const QString& path, const QString&) {
                    QFile::copy(QStringLiteral(VELMO_FIXTURES "/db/v5-newer.sqlite"), path);
                },
                StoreError::unsupportedVersion(), false },
            { "zero bytes", [](const QString& path, const QString&) { writeFile(path, {}); }, std::nullopt, false },
            { "text, not a database",
                [](const QString& path, const QString&) {
                    writeFile(path, "just some text that is not SQLite at all, long enough to matter");
                },
                std::nullopt, true },
            { "overwritten header",
                [](const QString& path, const QString&) {
                    makeHistory(path);
                    QFile file(path);
                    file.open(QIODevice::ReadWrite);
                    file.write(QByteArray(100, '\x01'));
                },
                std::nullopt, true },
            { "truncated",
                [](const QString& path, const QString&) {
                    makeHistory(path);
                    QFile(path).resize(QFileInfo(path).size() / 2);
                },
                std::nullopt, true },
            { "damaged item pages",
                [](const QString& path, const QString&) {
                    makeHistory(path);
                    damageTable(path, "clips");
                },
                std::nullopt, true },
            { "another program's database",
                [](const QString& path, const QString&) {
                    writeFile(path, {});
                    RawDb raw(path);
                    raw.exec("CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('mine')");
                },
                std::nullopt, true },
            { "a folder",
                [](const QString& path, const QString&) {
                    QDir().mkpath(path);
                    writeFile(path + QStringLiteral("/inside"), "x");
                },
                std::nullopt, true },
            { "a FIFO",
                [](const QString& path, const QString&) { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
                std::nullopt, true },
            { "a symbolic link to elsewhere",
                [&elsewhere](const QString& path, const QString&) {
                    writeFile(elsewhere, "someone else's file");
                    QFile::link(elsewhere, path);
                },
                std::nullopt, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TempDir dir;
            const QString folder = dir.filePath(QStringLiteral("Velmo"));
            QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("/history.sqlite");
            c.make(path, folder);
            const QByteArray before = entryPrint(path);
            const QByteArray elsewhereBefore = entryPrint(elsewhere);
            auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
            EXPECT_EQ(entryPrint(elsewhere), elsewhereBefore);
            if (c.refusal) {
                ASSERT_FALSE(store);
                EXPECT_EQ(store.error().errorDescription().toStdString(), c.refusal->errorDescription().toStdString());
                EXPECT_EQ(entryPrint(path), before);
                EXPECT_TRUE(setAsideEntries(folder).isEmpty());
                continue;
            }
            ASSERT_TRUE(store) << store.error().errorDescription().toStdString();
            const QStringList aside = setAsideEntries(folder);
            if (c.setAside) {
                ASSERT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();
                EXPECT_EQ((*store)->setAsideAtOpen(), folder + QLatin1Char('/') + aside.first());
                EXPECT_EQ(entryPrint((*store)->setAsideAtOpen()), before);
                EXPECT_TRUE((*store)->setAsideAtOpen().endsWith(QStringLiteral(".sqlite")));
            } else {
                EXPECT_TRUE(aside.isEmpty());
                EXPECT_TRUE((*store)->setAsideAtOpen().isEmpty());
            }
            ok((*store)->insert(
                textPayload(QStringLiteral("new copy")), QStringLiteral("App"), QStringLiteral("app"), at(2e9)));
            EXPECT_EQ(ok((*store)->stats()).first, 1);
        }
    }

    // A history another program holds locked is refused with that cause, and stays as it was.
    TEST(HistoryStoreBadFiles, LockedHistoryIsRefusedWithItsCause)
    {
        VELMO_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(), "the sqlite3 program");
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        makeHistory(path, 3);
        OutsideShell locker(path);
        locker.run("PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE; SELECT COUNT(*) FROM clips;");
        const QByteArray before = entryPrint(path);
        auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_FALSE(store);
        EXPECT_EQ(store.error(), StoreError::locked());
        EXPECT_EQ(entryPrint(path), before);
        EXPECT_TRUE(setAsideEntries(dir.path()).isEmpty());
    }

    // A history damaged under a running program: the log that holds its last items goes aside with it, the
    // set-aside file is never written, and the store answers with where it went and takes the next copy.
    TEST(HistoryStoreBadFiles, DamageFoundWhileRunningSetsTheFileAsideWithItsLog)
    {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        makeHistory(path);
        auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_TRUE(store);
        ok((*store)->insert(
            textPayload(QStringLiteral("in the log")), QStringLiteral("App"), QStringLiteral("app"), at(1.5e9)));
        ASSERT_TRUE(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        damagePagesOutsideLog(path, "clips");
        const QByteArray before = entryPrint(path);
        const QByteArray logBefore = entryPrint(path + QStringLiteral("-wal"));
        ok((*store)->releaseMemory());
        ClipQuery all;
        all.limit = 1000;
        StoreResult<QList<Clip>> listed = (*store)->query(all).result();
        StoreResult<QString> stored;
        // The damaged page may still be in the log's newer copy: the first reads that reach the file find it.
        for (int n = 0; n < 3 && listed; ++n) {
            ok((*store)->maintenance(at(1.6e9)));
            ok((*store)->releaseMemory());
            listed = (*store)->query(all).result();
        }
        ASSERT_FALSE(listed);
        ASSERT_EQ(listed.error().kind(), StoreError::Kind::setAside);
        const QString moved = listed.error().message();
        EXPECT_TRUE(listed.error().errorDescription().contains(moved));
        EXPECT_EQ(entryPrint(moved), before);
        EXPECT_EQ(entryPrint(moved + QStringLiteral("-wal")), logBefore);
        ok((*store)->insert(
            textPayload(QStringLiteral("after the damage")), QStringLiteral("App"), QStringLiteral("app"), at(2e9)));
        EXPECT_EQ(ok((*store)->query(all)).size(), 1);
    }

    // Damage only in the search index is mended in place even where the index cannot be dropped: every item
    // stays and is found again.
    TEST(HistoryStoreBadFiles, DamagedSearchIndexIsMadeAgain)
    {
        for (const char* table : { "clip_search_data", "clip_search_content", "clip_chars_data" }) {
            SCOPED_TRACE(table);
            TempDir dir;
            const QString path = dir.filePath(QStringLiteral("history.sqlite"));
            makeHistory(path, 60);
            damageTable(path, table);
            auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
            ASSERT_TRUE(store) << store.error().errorDescription().toStdString();
            EXPECT_TRUE((*store)->setAsideAtOpen().isEmpty());
            EXPECT_EQ(ok((*store)->stats()).first, 60);
            ClipQuery found;
            found.text = QStringLiteral("item");
            found.limit = 100;
            EXPECT_EQ(ok((*store)->query(found)).size(), 60);
            EXPECT_EQ(RawDb(path).text("PRAGMA integrity_check").toStdString(), "ok");
        }
    }

    // Damage only in the ordinary indexes of the items, alone or beside damage in the search index, is mended by
    // making them again from the items: the history stays where it is, whole, in its order and found by search.
    TEST(HistoryStoreBadFiles, DamagedItemIndexesAreMadeAgain)
    {
        const std::vector<std::vector<const char*>> cases
            = { { "clips_order", "clips_age" }, { "clips_age", "clip_search_data" } };
        for (const auto& damaged : cases) {
            SCOPED_TRACE(damaged.back());
            TempDir dir;
            const QString path = dir.filePath(QStringLiteral("history.sqlite"));
            makeHistory(path, 40);
            for (const char* index : damaged)
                damageTable(path, index);
            ASSERT_NE(RawDb(path).text("PRAGMA quick_check").toStdString(), "ok");
            auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
            ASSERT_TRUE(store) << store.error().errorDescription().toStdString();
            EXPECT_TRUE((*store)->setAsideAtOpen().isEmpty());
            EXPECT_TRUE(setAsideEntries(dir.path()).isEmpty());
            ClipQuery all;
            all.limit = 100;
            const QList<Clip> listed = ok((*store)->query(all));
            ASSERT_EQ(listed.size(), 40);
            EXPECT_TRUE(listed.first().preview.startsWith(QStringLiteral("kept item 39 ")));
            EXPECT_TRUE(listed.last().preview.startsWith(QStringLiteral("kept item 0 ")));
            ClipQuery found;
            found.text = QStringLiteral("item 7");
            EXPECT_FALSE(ok((*store)->query(found)).isEmpty());
            ok((*store)->maintenance(at(1e9 + 100)));
            EXPECT_EQ(ok((*store)->stats()).first, 40);
            EXPECT_EQ(RawDb(path).text("PRAGMA integrity_check").toStdString(), "ok");
        }
    }

    // A repair of the search index stopped after the old index was gone and before the new one was filled
    // leaves the items with an empty index, which every check passes: the next open finds the items unlinked
    // and fills the index again.
    TEST(HistoryStoreBadFiles, AnIndexLeftEmptyByAStoppedRepairIsFilledAtOpen)
    {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        makeHistory(path, 30);
        {
            RawDb raw(path);
            ASSERT_TRUE(raw.exec("BEGIN; DROP TABLE clip_search; CREATE VIRTUAL TABLE clip_search USING fts5(id "
                                 "UNINDEXED, body, tokenize='unicode61 remove_diacritics 2', prefix='1 2'); COMMIT"));
            ASSERT_EQ(raw.number("SELECT COUNT(*) FROM clip_search"), 0);
            ASSERT_EQ(raw.text("PRAGMA integrity_check").toStdString(), "ok");
        }
        auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_TRUE(store) << store.error().errorDescription().toStdString();
        ClipQuery found;
        found.text = QStringLiteral("item 17");
        found.limit = 100;
        const QList<Clip> hits = ok((*store)->query(found));
        ASSERT_FALSE(hits.isEmpty());
        EXPECT_TRUE(hits.first().preview.startsWith(QStringLiteral("kept item 17 ")));
        EXPECT_EQ(ok((*store)->stats()).first, 30);
        EXPECT_EQ(RawDb(path).text("PRAGMA integrity_check").toStdString(), "ok");
    }

    // Damage in the search index found while the program runs: the search that met it is answered from the
    // index made again, and no item is lost or set aside.
    TEST(HistoryStoreBadFiles, SearchIndexDamagedWhileRunningIsMadeAgain)
    {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        makeHistory(path, 60);
        auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_TRUE(store);
        ok((*store)->insert(
            textPayload(QStringLiteral("item in the log")), QStringLiteral("App"), QStringLiteral("app"), at(1.5e9)));
        damagePagesOutsideLog(path, "clip_search_data");
        ok((*store)->releaseMemory());
        ClipQuery found;
        found.text = QStringLiteral("item");
        found.limit = 100;
        EXPECT_EQ(ok((*store)->query(found)).size(), 61);
        EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("*set-aside*") }).isEmpty());
        EXPECT_EQ(RawDb(path).text("PRAGMA integrity_check").toStdString(), "ok");
    }

    // Each way SQLite and the system report a failure reaches the user as its own sentence.
    TEST(HistoryStoreBadFiles, FailuresReadAsTheirCause)
    {
        struct Case {
            int code;
            int systemError;
            StoreError::Kind kind;
        };
        const Case cases[] = {
            { SQLITE_BUSY, 0, StoreError::Kind::locked },
            { SQLITE_FULL, ENOSPC, StoreError::Kind::diskFull },
            { SQLITE_IOERR_WRITE, ENOSPC, StoreError::Kind::diskFull },
            { SQLITE_CANTOPEN, EACCES, StoreError::Kind::noPermission },
            { SQLITE_READONLY, 0, StoreError::Kind::noPermission },
            { SQLITE_IOERR_READ, EIO, StoreError::Kind::ioError },
            { SQLITE_CORRUPT, 0, StoreError::Kind::damaged },
            { SQLITE_NOTADB, 0, StoreError::Kind::damaged },
            { SQLITE_CONSTRAINT, 0, StoreError::Kind::sqlite },
        };
        QSet<QString> sentences;
        for (const Case& c : cases) {
            const StoreError error
                = SqliteStatement::resultError(c.code, c.systemError, QStringLiteral("message"), "/h/history.sqlite");
            EXPECT_EQ(error.kind(), c.kind) << c.code;
            sentences.insert(error.errorDescription());
        }
        EXPECT_EQ(sentences.size(), 6);
        EXPECT_FALSE(sentences.contains(StoreError::unsupportedVersion().errorDescription()));
    }

} // namespace
} // namespace velmo::test
