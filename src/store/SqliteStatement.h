#pragma once

#include "model/StoreError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace velmo {

// A value bound to a "?" placeholder: text (bound with its UTF-8 byte length), integer, real or bytes.
// Empty bytes are bound as a zero-length BLOB, never as NULL.
using SqlValue = std::variant<QString, qint64, double, QByteArray>;

// Stored times are seconds since 1970 as reals.
inline double sqlSeconds(const QDateTime& time) { return double(time.toMSecsSinceEpoch()) / 1000.0; }
inline QDateTime sqlDate(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)));
}
// "?,?,?" for a list of `count` bound values.
inline QString sqlPlaceholders(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

// Prepared statements of one connection kept for reuse, keyed by their SQL: preparing a statement (and
// compiling the triggers a DELETE fires) costs more than running it. Store thread only; finalizes what it
// keeps when destroyed, which must happen before the connection is closed.
class SqliteStatementCache {
public:
    explicit SqliteStatementCache(sqlite3* db)
        : m_db(db)
    {
    }
    ~SqliteStatementCache();
    SqliteStatementCache(const SqliteStatementCache&) = delete;
    SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;

    sqlite3* connection() const { return m_db; }

private:
    friend class SqliteStatement;
    static constexpr qsizetype capacity = 64; // statements built with varying placeholder lists are many
    sqlite3_stmt* take(const QByteArray& sql);
    void give(const QByteArray& sql, sqlite3_stmt* statement);

    sqlite3* m_db;
    QHash<QByteArray, sqlite3_stmt*> m_statements;
};

// One prepared statement, finalized when it goes out of scope, or reset and handed back to the cache it
// came from. Used only on the store's thread. Failures throw the connection's StoreError.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql, const QList<SqlValue>& values = {});
    SqliteStatement(SqliteStatementCache& cache, const QString& sql, const QList<SqlValue>& values = {});
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;

    // True when a row is available, false when the statement has finished.
    bool step();
    // Steps until the statement has finished (a write).
    void run();

    bool isNull(int column) const;
    QString text(int column) const; // NULL reads as empty text
    std::optional<QString> optionalText(int column) const;
    // NULL or a zero-length BLOB reads as absent data.
    std::optional<QByteArray> bytes(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;

    // The connection's last failure as the user reads it: locks, a full disk, permissions, disk errors and
    // damage each have their own case; anything else carries SQLite's message.
    static StoreError connectionError(sqlite3* db);
    // The same for a result code (primary or extended), the system's errno behind it and SQLite's message;
    // `path` names the file when damaged.
    static StoreError resultError(int code, int systemError, const QString& message, const char* path);

private:
    void bind(const QList<SqlValue>& values);

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    SqliteStatementCache* m_cache = nullptr;
    QByteArray m_sql; // the cache's key
};

} // namespace velmo
