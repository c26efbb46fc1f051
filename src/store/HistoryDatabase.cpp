#include "store/HistoryDatabase.h"

#include "model/ClipPresentation.h"
#include "rules/CodeDetector.h"
#include "store/SearchCharacters.h"
#include "store/SqliteTransaction.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

Q_LOGGING_CATEGORY(lcHistory, "app.velmo.history")

namespace {
    bool has(sqlite3* db, const char* probe)
    {
        SqliteStatement statement(db, QString::fromUtf8(probe));
        return statement.step();
    }

    // A failed system call on the history's folder or file, with its own sentence where there is one.
    StoreError historyFileError(const QString& what, const QString& path)
    {
        const int error = errno;
        if (error == ENOSPC || error == EDQUOT)
            return StoreError::diskFull();
        if (error == EACCES || error == EPERM || error == EROFS)
            return StoreError::noPermission();
        if (error == EIO)
            return StoreError::ioError();
        return StoreError::sqlite(
            what + QStringLiteral(" ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    }

    // The folder, created 0700 with its parents; an existing folder of ours loses what others may do with
    // it. The owner's own bits are left as they are: a folder the user made read-only stays so, and the
    // history then fails to open rather than the folder being opened up behind the user's back.
    void prepareFolder(const QString& folder)
    {
        if (!QDir().mkpath(folder))
            throw historyFileError(QStringLiteral("Could not create the folder"), folder);
        const QByteArray native = QFile::encodeName(folder);
        struct stat info { };
        if (::stat(native.constData(), &info) != 0)
            throw historyFileError(QStringLiteral("Could not read the folder"), folder);
        if (info.st_uid == ::getuid() && (info.st_mode & 07077) != 0
            && ::chmod(native.constData(), info.st_mode & 0700) != 0)
            throw historyFileError(QStringLiteral("Could not protect the folder"), folder);
    }

    // The file is made 0600 before SQLite opens it, and SQLite gives its -wal and -shm files the same mode.
    // Existing files of ours are tightened by name: a descriptor of the file opened and closed here would,
    // once closed, drop every POSIX lock the process holds on it, SQLite's included. Anything but a regular
    // file at the path (a folder, a FIFO, a symbolic link, a device) is not a history and is never opened.
    void prepareFile(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat info { };
        if (::lstat(native.constData(), &info) != 0) {
            if (errno != ENOENT)
                throw historyFileError(QStringLiteral("Could not read"), path);
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0 && errno == EEXIST)
                return prepareFile(path); // made meanwhile by another opener: checked as the file it now is
            if (fd < 0)
                throw historyFileError(QStringLiteral("Could not create"), path);
            ::close(fd); // no connection has the new file yet
            return;
        }
        if (!S_ISREG(info.st_mode))
            throw StoreError::damaged(path);
        if (info.st_uid == ::getuid() && (info.st_mode & 07777) != 0600 && ::chmod(native.constData(), 0600) != 0)
            throw historyFileError(QStringLiteral("Could not protect"), path);
        for (const char* suffix : { "-wal", "-shm" }) {
            const QByteArray side = native + suffix;
            struct stat sideInfo { };
            if (::lstat(side.constData(), &sideInfo) == 0 && S_ISREG(sideInfo.st_mode) && sideInfo.st_uid == ::getuid()
                && (sideInfo.st_mode & 07777) != 0600)
                ::chmod(side.constData(), 0600);
        }
    }

    bool historyEntryExists(const QByteArray& native)
    {
        struct stat info { };
        return ::lstat(native.constData(), &info) == 0;
    }

    // How long a connection waits for a lock another connection holds before it says the file is locked.
    constexpr std::chrono::milliseconds kBusyWait { 2000 };

    // A connection to the file prepared above. Until the file is known to be a sound history of ours, closing
    // the connection writes nothing: SQLite would otherwise fold the log into a damaged or foreign file.
    sqlite3* openHistoryConnection(const QString& path)
    {
        // Only the store's own thread uses the connection, one call at a time, so SQLite's lock around every
        // call (each step and each column read) is left out: a search reading 100,000 index rows took it
        // hundreds of thousands of times.
        sqlite3* handle = nullptr;
        const int rc = sqlite3_open_v2(
            QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK || !handle) {
            StoreError error = handle ? SqliteStatement::connectionError(handle)
                                      : StoreError::sqlite(QStringLiteral("Could not open database"));
            sqlite3_close_v2(handle);
            throw error;
        }
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(handle, int(kBusyWait.count()));
        sqlite3_extended_result_codes(handle, 0);
        return handle;
    }

    // The tables that hold what the user keeps; the full-text and character indexes are made from them.
    const char* const kHistoryTables[]
        = { "clips", "boards", "board_items", "link_meta", "reminders", "shortcuts", "clip_details" };
} // namespace

HistoryDatabase::HistoryDatabase(sqlite3* db, const QString& path, const StorePolicy& policy)
    : m_db(db)
    , m_path(path)
    , m_statements(std::make_unique<SqliteStatementCache>(db))
    , m_policy(policy)
{
    holdFiles();
}

HistoryDatabase::~HistoryDatabase()
{
    m_statements.reset(); // every kept statement is finalized before the connection closes
    sqlite3_close_v2(m_db);
    releaseFiles();
}

namespace {
    const char* const kHistorySuffixes[] = { "", "-wal", "-shm" };

    std::optional<HeldFiles::Identity> regularFileAt(const QByteArray& native)
    {
        struct stat info { };
        if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;
        return HeldFiles::Identity { quint64(info.st_dev), quint64(info.st_ino) };
    }
} // namespace

void HistoryDatabase::holdFiles()
{
    releaseFiles();
    const QByteArray native = QFile::encodeName(m_path);
    for (size_t i = 0; i < m_files.size(); ++i) {
        m_files[i] = regularFileAt(native + kHistorySuffixes[i]);
        if (m_files[i])
            HeldFiles::hold(*m_files[i]);
    }
}

void HistoryDatabase::releaseFiles()
{
    for (auto& file : m_files)
        if (file)
            HeldFiles::release(*std::exchange(file, std::nullopt));
}

HistoryDatabase::PathChange HistoryDatabase::pathChange() const
{
    const QByteArray native = QFile::encodeName(m_path);
    auto moved = [&](size_t i) { return m_files[i] && regularFileAt(native + kHistorySuffixes[i]) != m_files[i]; };
    if (moved(0))
        return PathChange::history;
    if (moved(1) || moved(2))
        return PathChange::log;
    return PathChange::none;
}

bool HistoryDatabase::letGo(std::unique_ptr<HistoryDatabase>& database, PathChange change)
{
    // The log goes into the file the connection has open, through the connection's own descriptors.
    const int folded = sqlite3_wal_checkpoint_v2(database->m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (folded != SQLITE_OK && change == PathChange::log)
        return false;
    qCWarning(lcHistory) << (change == PathChange::log
            ? "the history's log files were removed or replaced; the log is folded in and the history opened again"
            : "the history file was deleted, renamed or replaced; a history is opened at its path");
    // SQLite's own close would remove the log files by name, whoever's they are by then.
    database->closeWithoutWriting();
    const QByteArray native = QFile::encodeName(database->m_path);
    const auto files = database->m_files;
    database.reset();
    if (change == PathChange::history) {
        for (size_t i = 1; i < files.size(); ++i) {
            const QByteArray side = native + kHistorySuffixes[i];
            if (files[i] && regularFileAt(side) == files[i])
                ::unlink(side.constData());
        }
    }
    return true;
}

std::unique_ptr<HistoryDatabase> HistoryDatabase::openOrSetAside(
    const QString& path, const StorePolicy& policy, const QDateTime& now, QString& movedTo)
{
    const QByteArray native = QFile::encodeName(path);
    const bool hadLog = historyEntryExists(native + "-wal");
    const bool hadShared = historyEntryExists(native + "-shm");
    try {
        return open(path, policy, true);
    } catch (const StoreError& error) {
        if (error.kind() != StoreError::Kind::damaged)
            throw;
        qCWarning(lcHistory) << "the history file is damaged or foreign; it is moved aside";
        // The empty log files that looking at the file made are not part of it.
        if (!hadLog)
            ::unlink((native + "-wal").constData());
        if (!hadShared)
            ::unlink((native + "-shm").constData());
        movedTo = setAside(path, now);
    }
    return open(path, policy, false);
}

QString HistoryDatabase::setAside(const QString& path, const QDateTime& now)
{
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QStringLiteral("/") + info.completeBaseName()
        + QStringLiteral("-set-aside-") + now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    QString target = stem + suffix;
    for (int n = 2; historyEntryExists(QFile::encodeName(target))
         || historyEntryExists(QFile::encodeName(target + QStringLiteral("-wal")));
         ++n)
        target = stem + QStringLiteral("-") + QString::number(n) + suffix;
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(target);
    // The log goes first: a file without its log would lose what the log holds, a log alone is harmless.
    for (const char* side : { "-wal", "-shm" }) {
        if (historyEntryExists(from + side) && ::rename((from + side).constData(), (to + side).constData()) != 0)
            throw historyFileError(QStringLiteral("Could not move aside"), path);
    }
    if (::rename(from.constData(), to.constData()) != 0)
        throw historyFileError(QStringLiteral("Could not move aside"), path);
    return target;
}

std::unique_ptr<HistoryDatabase> HistoryDatabase::open(const QString& path, const StorePolicy& policy, bool mayRepair)
{
    prepareFolder(QFileInfo(path).absolutePath());
    prepareFile(path);
    std::unique_ptr<HistoryDatabase> store(new HistoryDatabase(openHistoryConnection(path), path, policy));

    // The version is read before anything is written, so a newer (or foreign) file stays untouched.
    const qint64 version = store->single(QStringLiteral("PRAGMA user_version"));
    if (version > schemaVersion)
        throw StoreError::unsupportedVersion();
    if (version < 0)
        throw StoreError::damaged(path);
    // Another program's database at the history's place: tables, none of them the history's.
    if (store->single(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table'")) > 0
        && !has(store->m_db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='clips'"))
        throw StoreError::damaged(path);

    bool searchForgotten = false;
    if (!store->isSound()) {
        // Damage only in what is made from the items (their ordinary indexes, the search indexes) is mended by
        // making that again; damage anywhere else sets the whole file aside.
        if (!mayRepair || !store->forgetDamagedIndexes(searchForgotten))
            throw StoreError::damaged(path);
        store.reset();
        store.reset(new HistoryDatabase(openHistoryConnection(path), path, policy));
        // The pages of the forgotten indexes belong to nothing any more; the copy VACUUM makes leaves them out.
        store->exec("VACUUM");
        if (!store->isSound())
            throw StoreError::damaged(path);
    }

    SearchCharacters::install(store->m_db);
    // A new file turns to the write-ahead log here. When several connections open one new file at once, each
    // holds a read lock while it asks for the write lock that the change needs, and SQLite answers one of them
    // "busy" at once, without waiting, so that the two do not wait for each other for ever. That connection asks
    // again (the others meanwhile finish or give up their locks) within the same time a lock is waited for.
    const char* const settings = "PRAGMA auto_vacuum=INCREMENTAL; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                                 "PRAGMA secure_delete=ON;";
    for (QDeadlineTimer patience(kBusyWait); !store->tryExec(settings); QThread::msleep(10)) {
        if ((sqlite3_errcode(store->m_db) & 0xff) != SQLITE_BUSY || patience.hasExpired()) {
            store->exec(settings); // says why, or finds the way free at last
            break;
        }
    }
    store->migrate();
    // A search index found empty or unlinked is what a repair stopped half-way leaves, whatever stopped it.
    if (searchForgotten || !store->searchIndexHoldsItems())
        store->rebuildSearchIndex();
    store->probeSecureDelete();
    store->installSearchFunctions();
    // A sound history of ours: the last connection to close folds the log into it again.
    sqlite3_db_config(store->m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    store->holdFiles(); // the log files exist from the write-ahead log's first use
    return store;
}

bool HistoryDatabase::isSound(const char* table)
{
    const QString sql = table ? QStringLiteral("PRAGMA quick_check(%1)").arg(QString::fromUtf8(table))
                              : QStringLiteral("PRAGMA quick_check");
    try {
        SqliteStatement check(m_db, sql);
        return check.step() && check.text(0) == QLatin1String("ok") && !check.step();
    } catch (const StoreError& error) {
        if (error.kind() == StoreError::Kind::damaged)
            return false;
        throw;
    }
}

bool HistoryDatabase::tablesAreSound()
{
    for (const char* table : kHistoryTables) {
        const bool exists = single(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?"),
                                { QString::fromUtf8(table) })
            > 0;
        if (exists && !isSound(table))
            return false;
    }
    return true;
}

bool HistoryDatabase::searchTablesAreSound()
{
    QStringList tables;
    {
        SqliteStatement rows(m_db,
            QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type='table' AND (name LIKE 'clip\\_search\\_%' ESCAPE "
                "'\\' OR name LIKE 'clip\\_chars\\_%' ESCAPE '\\')"));
        while (rows.step())
            tables.append(rows.text(0));
    }
    for (const QString& table : tables)
        if (!isSound(table.toUtf8().constData()))
            return false;
    return true;
}

bool HistoryDatabase::forgetDamagedIndexes(bool& searchForgotten)
{
    // A damaged index cannot always be dropped (dropping reads its pages), so its entries are taken out of the
    // schema instead, and made again from the items: the ordinary indexes by the upgrade's steps, the search
    // index and its triggers by a rebuild. The tables that hold what the user keeps are checked again without
    // the forgotten indexes before anything is kept, so a file with damaged items stays as it was. The schema's
    // version moves on so that this connection and every other one read the schema again.
    const bool itemIndexes = !tablesAreSound();
    // Damage the tables' checks do not place (the search tables, or pages of no table) is taken for the search
    // index's, as it is the one large structure beside the items.
    const bool search = !itemIndexes || !searchTablesAreSound();
    const qint64 schemaCookie = single(QStringLiteral("PRAGMA schema_version"));
    SqliteTransaction transaction(m_db);
    exec("PRAGMA writable_schema=ON");
    try {
        if (itemIndexes)
            exec("DELETE FROM sqlite_master WHERE type='index' AND sql IS NOT NULL");
        if (search)
            exec("DELETE FROM sqlite_master WHERE tbl_name IN ('clip_search', 'clip_chars') OR tbl_name LIKE "
                 "'clip\\_search\\_%' ESCAPE '\\' OR tbl_name LIKE 'clip\\_chars\\_%' ESCAPE '\\' OR (type='trigger' "
                 "AND name LIKE 'clip\\_chars\\_%' ESCAPE '\\')");
        exec(QStringLiteral("PRAGMA schema_version=%1").arg(schemaCookie + 1).toUtf8().constData());
        exec("PRAGMA writable_schema=OFF");
    } catch (...) {
        tryExec("PRAGMA writable_schema=OFF");
        throw;
    }
    if (!tablesAreSound())
        return false; // rolled back
    transaction.commit();
    if (itemIndexes)
        qCWarning(lcHistory) << "the indexes of the items are damaged; they are made again";
    if (search)
        qCWarning(lcHistory) << "the search index is damaged; it is made again";
    searchForgotten = search;
    return true;
}

bool HistoryDatabase::searchIndexHoldsItems()
{
    // Through the index of the links: an item's row holds its payload, whose pages would all be read on the way.
    if (has(m_db,
            "SELECT 1 FROM clips INDEXED BY clips_search_row WHERE search_rowid IS NOT NULL AND NOT EXISTS (SELECT 1 "
            "FROM clip_search_content WHERE id = search_rowid) LIMIT 1"))
        return false;
    return !has(m_db, "SELECT 1 WHERE EXISTS (SELECT 1 FROM clips) AND NOT EXISTS (SELECT 1 FROM clip_search_content)");
}

void HistoryDatabase::closeWithoutWriting() { sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

void HistoryDatabase::migrate()
{
    // Every step of the upgrade, back-fills included, is one transaction: a step that fails leaves the file
    // as it was, and the whole upgrade is tried again at the next open.
    SqliteTransaction transaction(m_db);
    exec(R"(CREATE TABLE IF NOT EXISTS clips (
    id TEXT PRIMARY KEY, fingerprint TEXT NOT NULL UNIQUE, kind TEXT NOT NULL,
    title TEXT NOT NULL, preview TEXT NOT NULL, source TEXT NOT NULL, source_id TEXT NOT NULL,
    created REAL NOT NULL, copied REAL NOT NULL, bytes INTEGER NOT NULL,
    saved INTEGER NOT NULL DEFAULT 0, payload BLOB NOT NULL, thumbnail BLOB
);
CREATE INDEX IF NOT EXISTS clips_order ON clips(copied DESC, id DESC);
CREATE INDEX IF NOT EXISTS clips_saved ON clips(saved, copied DESC);)");
    exec(searchTableDefinition(true));
    exec(R"(CREATE TABLE IF NOT EXISTS boards (
    id TEXT PRIMARY KEY, name TEXT NOT NULL, color INTEGER NOT NULL, position REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS board_items (
    board_id TEXT NOT NULL, clip_id TEXT NOT NULL, added REAL NOT NULL, PRIMARY KEY(board_id, clip_id)
);
CREATE INDEX IF NOT EXISTS board_items_clip ON board_items(clip_id);
CREATE TRIGGER IF NOT EXISTS clip_board_delete AFTER DELETE ON clips BEGIN
    DELETE FROM board_items WHERE clip_id = old.id;
END;
CREATE TRIGGER IF NOT EXISTS board_delete AFTER DELETE ON boards BEGIN
    DELETE FROM board_items WHERE board_id = old.id;
END;)");
    if (!has(m_db, "SELECT 1 FROM pragma_table_info('clips') WHERE name='detail'"))
        exec("ALTER TABLE clips ADD COLUMN detail TEXT NOT NULL DEFAULT ''");
    exec(R"(CREATE TABLE IF NOT EXISTS link_meta (
    clip_id TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT '', summary TEXT NOT NULL DEFAULT '', site TEXT NOT NULL DEFAULT '',
    image BLOB, icon BLOB, fetched REAL NOT NULL, ok INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS reminders (clip_id TEXT PRIMARY KEY, due REAL NOT NULL);
CREATE TRIGGER IF NOT EXISTS clip_extras_delete AFTER DELETE ON clips BEGIN
    DELETE FROM link_meta WHERE clip_id = old.id;
    DELETE FROM reminders WHERE clip_id = old.id;
END;
CREATE TABLE IF NOT EXISTS shortcuts (abbreviation TEXT PRIMARY KEY, clip_id TEXT NOT NULL UNIQUE);
CREATE TRIGGER IF NOT EXISTS clip_shortcut_delete AFTER DELETE ON clips BEGIN
    DELETE FROM shortcuts WHERE clip_id = old.id;
END;)");
    if (single(QStringLiteral("PRAGMA user_version")) != schemaVersion)
        exec("PRAGMA user_version=4");
    if (!has(m_db, "SELECT 1 FROM pragma_table_info('shortcuts') WHERE name='position'")) {
        exec(R"(DROP TABLE IF EXISTS temp.shortcuts_old;
CREATE TEMP TABLE shortcuts_old AS SELECT abbreviation, clip_id FROM shortcuts;
DROP TABLE shortcuts;
CREATE TABLE shortcuts (clip_id TEXT PRIMARY KEY, abbreviation TEXT NOT NULL, position REAL NOT NULL DEFAULT 0);
INSERT INTO shortcuts(clip_id,abbreviation) SELECT clip_id, abbreviation FROM shortcuts_old;
DROP TABLE shortcuts_old;)");
    }
    exec("CREATE INDEX IF NOT EXISTS shortcuts_order ON shortcuts(abbreviation, position)");

    if (!has(m_db, "SELECT 1 FROM pragma_table_info('clips') WHERE name='code'")) {
        exec("ALTER TABLE clips ADD COLUMN code INTEGER NOT NULL DEFAULT 0");
        QStringList marked;
        SqliteStatement rows(m_db, QStringLiteral("SELECT id, preview, source_id FROM clips WHERE kind='text'"));
        while (rows.step())
            if (CodeDetector::isCode(rows.text(1), rows.text(2)))
                marked.append(rows.text(0));
        for (const QString& id : marked)
            run(QStringLiteral("UPDATE clips SET code=1 WHERE id=?"), { id });
    }
    if (!has(m_db, "SELECT 1 FROM pragma_table_info('clips') WHERE name='image_file'")) {
        exec("ALTER TABLE clips ADD COLUMN image_file INTEGER NOT NULL DEFAULT 0");
        QStringList marked;
        SqliteStatement rows(m_db, QStringLiteral("SELECT id, preview FROM clips WHERE kind='file'"));
        while (rows.step())
            if (ClipPresentations::classify(ClipKind::file, rows.text(1), false) == ClipPresentation::image)
                marked.append(rows.text(0));
        for (const QString& id : marked)
            run(QStringLiteral("UPDATE clips SET image_file=1 WHERE id=?"), { id });
    }
    if (!has(m_db, "SELECT 1 FROM pragma_table_info('clips') WHERE name='search_rowid'")) {
        exec("ALTER TABLE clips ADD COLUMN search_rowid INTEGER");
        // When one item has several index rows, the last one read wins.
        exec("DROP TABLE IF EXISTS temp.search_link;"
             "CREATE TEMP TABLE search_link (id TEXT PRIMARY KEY, entry INTEGER NOT NULL);"
             "INSERT INTO search_link SELECT id, MAX(rowid) FROM clip_search GROUP BY id;"
             "UPDATE clips SET search_rowid = (SELECT entry FROM search_link WHERE search_link.id = clips.id);"
             "DROP TABLE temp.search_link;"
             // Older files kept superseded bodies and rows of deleted items; no item points at them any more.
             "DELETE FROM clip_search WHERE rowid NOT IN (SELECT search_rowid FROM clips WHERE search_rowid IS NOT "
             "NULL);");
    }
    if (!has(m_db,
            "SELECT 1 FROM sqlite_master WHERE type='table' AND name='clip_search' AND sql LIKE '%prefix=''1 2''%'")) {
        // A file made before the prefix indexes: the table is made again with the same rows under the same
        // rowids, so every item stays linked to its row. It is one step of the upgrade's transaction: a file
        // closed in the middle keeps its old, whole table and is upgraded at the next open.
        exec("DROP TABLE IF EXISTS temp.search_keep;"
             "CREATE TEMP TABLE search_keep AS SELECT id AS entry, c0 AS clip_id, c1 AS body FROM "
             "clip_search_content;"
             "DROP TABLE clip_search;");
        exec(searchTableDefinition(false));
        exec("INSERT INTO clip_search(rowid, id, body) SELECT entry, clip_id, body FROM temp.search_keep;"
             "DROP TABLE temp.search_keep;");
    }
    if (!has(m_db, "SELECT 1 FROM pragma_table_info('clips') WHERE name='released'"))
        exec("ALTER TABLE clips ADD COLUMN released REAL NOT NULL DEFAULT 0");
    exec(R"(CREATE TRIGGER IF NOT EXISTS released_unpin AFTER DELETE ON board_items BEGIN
    UPDATE clips SET released = CAST(strftime('%s','now') AS REAL) WHERE id = old.clip_id;
END;
CREATE TRIGGER IF NOT EXISTS released_reminder AFTER DELETE ON reminders BEGIN
    UPDATE clips SET released = CAST(strftime('%s','now') AS REAL) WHERE id = old.clip_id;
END;
CREATE TRIGGER IF NOT EXISTS released_shortcut AFTER DELETE ON shortcuts BEGIN
    UPDATE clips SET released = CAST(strftime('%s','now') AS REAL) WHERE id = old.clip_id;
END;
CREATE TRIGGER IF NOT EXISTS released_unsave AFTER UPDATE OF saved ON clips WHEN old.saved = 1 AND new.saved = 0 BEGIN
    UPDATE clips SET released = CAST(strftime('%s','now') AS REAL) WHERE id = new.id;
END;
CREATE INDEX IF NOT EXISTS clips_retention ON clips(saved, copied, released, bytes, id);
CREATE INDEX IF NOT EXISTS clips_created ON clips(created DESC, id DESC);
CREATE INDEX IF NOT EXISTS clips_age ON clips(MAX(copied, released), id);
CREATE INDEX IF NOT EXISTS clips_search_row ON clips(search_rowid);
DROP INDEX IF EXISTS clips_kinds;
CREATE INDEX IF NOT EXISTS clips_facets ON clips(kind, image_file, code, search_rowid);)");
    if (!has(m_db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='clip_details'")) {
        exec("CREATE TABLE clip_details (clip_id TEXT PRIMARY KEY, detail TEXT NOT NULL);"
             "INSERT INTO clip_details SELECT id, detail FROM clips WHERE detail <> '';");
    }
    exec(R"(CREATE TRIGGER IF NOT EXISTS clip_details_delete AFTER DELETE ON clips BEGIN
    DELETE FROM clip_details WHERE clip_id = old.id;
END;
DROP TRIGGER IF EXISTS clip_delete;
CREATE TRIGGER IF NOT EXISTS clip_search_delete AFTER DELETE ON clips WHEN old.search_rowid IS NOT NULL BEGIN
    DELETE FROM clip_search WHERE rowid = old.search_rowid;
END;
CREATE TRIGGER IF NOT EXISTS clip_search_delete_legacy AFTER DELETE ON clips WHEN old.search_rowid IS NULL BEGIN
    DELETE FROM clip_search WHERE id = old.id;
END;)");
    // A file made before the character index gains it here, in the upgrade's transaction: a file closed in the
    // middle has none yet and gains it at the next open.
    if (!has(m_db,
            "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('clip_chars', 'clip_chars_insert', 'clip_chars_update', "
            "'clip_chars_delete') HAVING COUNT(*) = 4"))
        createCharacterIndex();
    transaction.commit();
}

void HistoryDatabase::probeSecureDelete()
{
    m_secureSearchDelete = tryExec("INSERT INTO clip_search(clip_search, rank) VALUES('secure-delete', 1)")
        && tryExec("INSERT INTO clip_chars(clip_chars, rank) VALUES('secure-delete', 1)");
}

// --- Helpers -------------------------------------------------------------------------------------------

void HistoryDatabase::exec(const char* script)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, script, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_free(message);
        throw SqliteStatement::resultError(
            sqlite3_extended_errcode(m_db), sqlite3_system_errno(m_db), text, sqlite3_db_filename(m_db, "main"));
    }
}

bool HistoryDatabase::tryExec(const char* script)
{
    return sqlite3_exec(m_db, script, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void HistoryDatabase::run(const QString& sql, const QList<SqlValue>& values)
{
    SqliteStatement(*m_statements, sql, values).run();
}

int HistoryDatabase::runCounting(const QString& sql, const QList<SqlValue>& values)
{
    run(sql, values);
    return sqlite3_changes(m_db);
}

qint64 HistoryDatabase::single(const QString& sql, const QList<SqlValue>& values)
{
    SqliteStatement statement(*m_statements, sql, values);
    if (!statement.step())
        throw SqliteStatement::connectionError(m_db);
    return statement.int64(0);
}

void HistoryDatabase::checkpoint(bool truncate)
{
    sqlite3_wal_checkpoint_v2(
        m_db, nullptr, truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void HistoryDatabase::optimizeSearchIndex()
{
    tryExec("INSERT INTO clip_search(clip_search) VALUES('optimize')");
    tryExec("INSERT INTO clip_chars(clip_chars) VALUES('optimize')");
}

// --- Search index --------------------------------------------------------------------------------------

QString HistoryDatabase::searchText(const ClipboardPayload& payload)
{
    if (payload.kind() == ClipKind::file) {
        QStringList paths;
        for (const QUrl& url : payload.fileURLs())
            paths.append(url.toLocalFile());
        return paths.join(QLatin1Char('\n'));
    }
    return payload.text().value_or(QString());
}

const char* HistoryDatabase::searchTableDefinition(bool ifNotExists)
{
    return ifNotExists ? "CREATE VIRTUAL TABLE IF NOT EXISTS clip_search USING fts5(id UNINDEXED, body, "
                         "tokenize='unicode61 remove_diacritics 2', prefix='1 2')"
                       : "CREATE VIRTUAL TABLE clip_search USING fts5(id UNINDEXED, body, "
                         "tokenize='unicode61 remove_diacritics 2', prefix='1 2')";
}

void HistoryDatabase::dropCharacterIndex()
{
    exec("DROP TRIGGER IF EXISTS clip_chars_insert; DROP TRIGGER IF EXISTS clip_chars_update; "
         "DROP TRIGGER IF EXISTS clip_chars_delete; DROP TABLE IF EXISTS clip_chars;");
}

void HistoryDatabase::createCharacterIndex()
{
    // The table keeps no text: a row is removed by giving its old preview again, which the triggers below take
    // from the item's row, so the table follows every insert, edit and deletion of an item.
    dropCharacterIndex();
    exec(SearchCharacters::tableDefinition());
    exec(
        R"(INSERT INTO clip_chars(rowid, preview) SELECT search_rowid, preview FROM clips WHERE search_rowid IS NOT NULL;
CREATE TRIGGER clip_chars_insert AFTER INSERT ON clips WHEN new.search_rowid IS NOT NULL BEGIN
    INSERT INTO clip_chars(rowid, preview) VALUES(new.search_rowid, new.preview);
END;
CREATE TRIGGER clip_chars_update AFTER UPDATE OF preview, search_rowid ON clips BEGIN
    INSERT INTO clip_chars(clip_chars, rowid, preview) SELECT 'delete', old.search_rowid, old.preview
        WHERE old.search_rowid IS NOT NULL;
    INSERT INTO clip_chars(rowid, preview) SELECT new.search_rowid, new.preview WHERE new.search_rowid IS NOT NULL;
END;
CREATE TRIGGER clip_chars_delete AFTER DELETE ON clips WHEN old.search_rowid IS NOT NULL BEGIN
    INSERT INTO clip_chars(clip_chars, rowid, preview) VALUES('delete', old.search_rowid, old.preview);
END;)");
}

void HistoryDatabase::updateSearch(const QString& body, const QString& id)
{
    m_searchRowsDropped = true;
    run(QStringLiteral("UPDATE clip_search SET body=? WHERE rowid=(SELECT search_rowid FROM clips WHERE id=?)"),
        { body, id });
    if (sqlite3_changes(m_db) == 0)
        run(QStringLiteral("UPDATE clip_search SET body=? WHERE id=?"), { body, id });
}

void HistoryDatabase::rebuildSearchIndex()
{
    {
        SqliteTransaction transaction(m_db);
        // The character index is made again from the previews once every item is linked to its new row.
        dropCharacterIndex();
        run(QStringLiteral("DROP TABLE IF EXISTS temp.search_copy"));
        run(QStringLiteral("CREATE TEMP TABLE search_copy AS SELECT c0 AS clip_id, c1 AS body, id AS entry FROM "
                           "clip_search_content"));
        run(QStringLiteral("CREATE INDEX temp.search_copy_clip ON search_copy(clip_id, entry)"));
        run(QStringLiteral("DROP TABLE clip_search"));
        run(QString::fromUtf8(searchTableDefinition(false)));
        run(QStringLiteral("INSERT INTO clip_search(rowid, id, body) SELECT clips.rowid, clips.id,\n"
                           "    COALESCE((SELECT body FROM search_copy WHERE clip_id = clips.id ORDER BY entry DESC "
                           "LIMIT 1), clips.title || ' ' || clips.source || ' ' || clips.preview)\nFROM clips"));
        run(QStringLiteral("UPDATE clips SET search_rowid = rowid"));
        run(QStringLiteral("DROP TABLE temp.search_copy"));
        createCharacterIndex();
        transaction.commit();
    }
    m_facetsKnown = false;
    m_facets.clear();
    m_staleFacets.clear();
    probeSecureDelete();
}

bool HistoryDatabase::repairSearchIndexIfNeeded()
{
    if (tryExec("INSERT INTO clip_search(clip_search, rank) VALUES('integrity-check', 1)")
        && tryExec("INSERT INTO clip_chars(clip_chars, rank) VALUES('integrity-check', 1)"))
        return false;
    rebuildSearchIndex();
    return true;
}

} // namespace velmo
