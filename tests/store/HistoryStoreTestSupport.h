/*
 * Turns the store's asynchronous answers into plain values, builds one-item payloads and encoded
 * images to feed it, and inspects the database file separately. ok() and failure() block until the
 * future has its result, so a test can call them in sequence. RawDb has its own connection and
 * sees only what has been committed.
 */
#pragma once

#include "store/HistoryStore.h"
#include "store/SearchCharacters.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace velmo::test {

inline StorePolicy roomyPolicy() { return StorePolicy(100'000, qint64(1) << 40, 36'500); }

// The value of a successful store answer; a failure fails the test with the user's sentence.
template <typename T> T ok(QFuture<StoreResult<T>> future)
{
    StoreResult<T> result = future.result();
    if (!result) {
        ADD_FAILURE() << result.error().errorDescription().toStdString();
        // ADD_FAILURE records the failure without ending the test, so the caller goes on with a
        // default-constructed value; T must be default-constructible unless it is void.
        if constexpr (!std::is_void_v<T>)
            return T {};
        else
            return;
    }
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

template <typename T> StoreError failure(QFuture<StoreResult<T>> future)
{
    StoreResult<T> result = future.result();
    EXPECT_FALSE(result.has_value());
    // error() may be read only when there is no value, so an unexpected success yields a
    // placeholder error.
    return result ? StoreError::sqlite(QStringLiteral("<succeeded>")) : result.error();
}

inline ClipboardPayload textPayload(const QString& text)
{
    return ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
}

inline ClipboardPayload typedPayload(const QString& type, const QByteArray& data)
{
    return ClipboardPayload({ { Representation { type, data } } });
}

inline QByteArray encodeImage(const QImage& image, const char* format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return out;
}

// Fractions of a millisecond are cut off: at(1.2345) is 1234 ms after the epoch.
inline QDateTime at(double seconds) { return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000)); }

// A second, independent connection for looking at the file the way SQLite sees it.
class RawDb {
public:
    explicit RawDb(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        // The character index cannot be read or written without its tokenizer, nor can items be changed.
        SearchCharacters::install(m_db);
    }
    ~RawDb() { sqlite3_close_v2(m_db); }
    QString text(const char* sql) const
    {
        sqlite3_stmt* stmt = nullptr;
        QString out;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // The text belongs to the statement, so it is copied before sqlite3_finalize; SQL NULL
            // arrives as a null pointer.
            out = t ? QString::fromUtf8(t, sqlite3_column_bytes(stmt, 0)) : QStringLiteral("<null>");
        } else {
            out = QStringLiteral("<error: ") + QString::fromUtf8(sqlite3_errmsg(m_db)) + QLatin1Char('>');
        }
        sqlite3_finalize(stmt);
        return out;
    }
    // A NULL or a failed query also gives 0, since their marker texts do not parse as integers;
    // text() tells them apart.
    qint64 number(const char* sql) const { return text(sql).toLongLong(); }
    bool exec(const char* sql) const { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* m_db = nullptr;
};

} // namespace velmo::test
