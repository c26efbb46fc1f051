/*
 * Wraps SQLite statements so that every failure surfaces as a StoreError and each handle is either
 * finalized or returned to a cache. A constructor prepares the SQL, or takes a ready statement
 * from the cache, and binds the values; step or run then executes it, and the column readers apply
 * to the row step has just reached. On destruction a cached statement is reset and given back
 * under its SQL, so the cache must outlive the statements made from it.
 */
#include "store/SqliteStatement.h"

#include <cerrno>
#include <sqlite3.h>

namespace velmo {

StoreError SqliteStatement::connectionError(sqlite3* db)
{
    if (!db)
        return StoreError::sqlite(QStringLiteral("Database closed"));
    return resultError(sqlite3_extended_errcode(db), sqlite3_system_errno(db), QString::fromUtf8(sqlite3_errmsg(db)),
        sqlite3_db_filename(db, "main"));
}

StoreError SqliteStatement::resultError(int code, int systemError, const QString& message, const char* path)
{
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff = 10, SQLITE_IOERR.
    const int primary = code & 0xff;
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
        // What the system said is the better cause: a full disk or a refused file reach SQLite as either.
        if (systemError == ENOSPC || systemError == EDQUOT)
            return StoreError::diskFull();
        if (systemError == EACCES || systemError == EPERM || systemError == EROFS)
            return StoreError::noPermission();
    }
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreError::locked();
    case SQLITE_FULL:
        return StoreError::diskFull();
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
    // Reached only when errno named neither a full disk nor a refusal.
    case SQLITE_CANTOPEN:
        return StoreError::noPermission();
    case SQLITE_IOERR:
        return StoreError::ioError();
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StoreError::damaged(path ? QString::fromUtf8(path) : QString());
    default:
        return StoreError::sqlite(message);
    }
}

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql, const QList<SqlValue>& values)
    : m_db(db)
{
    if (!db)
        throw connectionError(db);
    const QByteArray utf8 = sql.toUtf8();
    // SQLite answers SQLITE_OK with a null statement when the SQL holds only white space or
    // comments, so the pointer is tested as well.
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK || !m_stmt) {
        StoreError error = m_stmt
            ? connectionError(db)
            : (sqlite3_errcode(db) == SQLITE_OK ? StoreError::sqlite(QStringLiteral("Empty statement"))
                                                : connectionError(db));
        // A constructor that throws gets no destructor call, so the handle is released here. The
        // error is built first, while the connection still holds it.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw error;
    }
    bind(values);
}

SqliteStatement::SqliteStatement(SqliteStatementCache& cache, const QString& sql, const QList<SqlValue>& values)
    : m_db(cache.connection())
    , m_cache(&cache)
    , m_sql(sql.toUtf8())
{
    if (!m_db)
        throw connectionError(m_db);
    // The statement leaves the cache here, so until the destructor gives it back this object is
    // its only owner.
    m_stmt = cache.take(m_sql);
    // Prepared only when the cache had none; the persistent flag tells SQLite that the statement
    // will be kept for long.
    if (!m_stmt
        && (sqlite3_prepare_v3(m_db, m_sql.constData(), int(m_sql.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr)
                != SQLITE_OK
            || !m_stmt)) {
        StoreError error = m_stmt || sqlite3_errcode(m_db) != SQLITE_OK
            ? connectionError(m_db)
            : StoreError::sqlite(QStringLiteral("Empty statement"));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw error;
    }
    bind(values);
}

void SqliteStatement::bind(const QList<SqlValue>& values)
{
    // SQLite numbers placeholders from 1. Those beyond the end of the list stay NULL.
    int index = 1;
    for (const SqlValue& value : values) {
        int rc = SQLITE_OK;
        if (const auto* text = std::get_if<QString>(&value)) {
            const QByteArray bytes = text->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, since these bytes are gone at the end
            // of the block.
            rc = sqlite3_bind_text64(
                m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (const auto* integer = std::get_if<qint64>(&value)) {
            rc = sqlite3_bind_int64(m_stmt, index, *integer);
        } else if (const auto* real = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(m_stmt, index, *real);
        } else if (const auto* blob = std::get_if<QByteArray>(&value)) {
            rc = blob->isEmpty()
                ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                : sqlite3_bind_blob64(m_stmt, index, blob->constData(), sqlite3_uint64(blob->size()), SQLITE_TRANSIENT);
        }
        // bind runs only from the constructors, so it must release the handle itself before
        // throwing. A cached statement has already been taken out, so no stale pointer stays
        // behind.
        if (rc != SQLITE_OK) {
            StoreError error = connectionError(m_db);
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw error;
        }
        ++index;
    }
}

// The source keeps its cache pointer but loses its statement, so its destructor only finalizes
// null, which does nothing.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(other.m_db)
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_cache(other.m_cache)
    , m_sql(std::move(other.m_sql))
{
}

SqliteStatement::~SqliteStatement()
{
    // The reset ends a statement left in the middle of its rows, which would otherwise hold its
    // read open while in the cache. Its result repeats an error step has already thrown. Clearing
    // the bindings keeps old values from reaching the next user.
    if (m_cache && m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_cache->give(m_sql, m_stmt);
    } else {
        sqlite3_finalize(m_stmt);
    }
}

SqliteStatementCache::~SqliteStatementCache()
{
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
}

sqlite3_stmt* SqliteStatementCache::take(const QByteArray& sql)
{
    // Taken out while in use, so a statement running inside another with the same SQL gets its own.
    return m_statements.take(sql);
}

void SqliteStatementCache::give(const QByteArray& sql, sqlite3_stmt* statement)
{
    // When two statements with the same SQL were in use at once, the first to end is kept and the
    // other finalized. A full cache evicts nothing: with 64 kept, a new SQL text is finalized
    // after each use.
    if (m_statements.contains(sql) || m_statements.size() >= capacity)
        sqlite3_finalize(statement);
    else
        m_statements.insert(sql, statement);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Busy and locked results throw too; nothing is retried here.
    throw connectionError(m_db);
}

void SqliteStatement::run()
{
    while (step()) { }
}

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

QString SqliteStatement::text(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return {};
    // The length is asked for after the text, so it counts the UTF-8 form just produced, and text
    // with a zero byte inside is read whole.
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

std::optional<QString> SqliteStatement::optionalText(int column) const
{
    // Tells NULL from empty text, which text() alone cannot.
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::optional<QByteArray> SqliteStatement::bytes(int column) const
{
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    if (!data || size <= 0)
        return std::nullopt;
    return QByteArray(static_cast<const char*>(data), size);
}

qint64 SqliteStatement::int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

double SqliteStatement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

} // namespace velmo
