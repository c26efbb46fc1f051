#pragma once

#include "model/StoreError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace velmo {

// A value bound to a "?" placeholder: text (bound with its UTF-8 byte length), integer, real or bytes.
// Empty bytes are bound as a zero-length BLOB, never as NULL.
using SqlValue = std::variant<QString, qint64, double, QByteArray>;

// One prepared statement, finalized when it goes out of scope. Used only on the store's thread.
// Failures throw the connection's StoreError.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql, const QList<SqlValue>& values = {});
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

    static StoreError connectionError(sqlite3* db);

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace velmo
